#include "link/fatal.h"

#include "core/exitstatus.h"
#include "core/porterror.h"
#include "link/exchangelog.h"
#include "link/serialport.h"

#include <cstdio>
#include <cstdlib>

namespace kvt::link {

namespace {

FatalPresenter &presenter()
{
    static FatalPresenter show;
    return show;
}

FatalAdvice &advice()
{
    static FatalAdvice advise;
    return advise;
}

bool g_reporting = false;

} // namespace

void fatal(const core::PortError &error)
{
    // A second failure while the first one's message is shown.
    if (g_reporting)
        endProgram(core::kExitWindowFailure);
    g_reporting = true;
    // The message may wait long for its reader; an RS-485 line must be free meanwhile.
    SerialPort::dropRtsEverywhere();
    QString message = error.message();
    if (advice()) {
        if (const QString advise = advice()(error); !advise.isEmpty())
            message += u'\n' + advise;
    }
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    std::fflush(stderr);
    if (presenter())
        presenter()(message);
    endProgram(core::kExitWindowFailure);
}

bool failing()
{
    return g_reporting;
}

void endProgram(int status)
{
    // Left open, a port would keep its lock file, and the next program to open it would have
    // to clear that stale lock first.
    SerialPort::dropRtsEverywhere();
    SerialPort::closeAll();
    // The log's last rows may still be on their way to the disk.
    ExchangeLog::flushAll();
    std::fflush(nullptr);
    std::_Exit(status);
}

void setFatalPresenter(FatalPresenter show)
{
    presenter() = std::move(show);
}

bool hasFatalPresenter()
{
    return bool(presenter());
}

void setFatalAdvice(FatalAdvice advise)
{
    advice() = std::move(advise);
}

} // namespace kvt::link
