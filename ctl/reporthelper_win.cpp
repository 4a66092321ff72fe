#include "ctl/reporthelper.h"

#include "core/exitstatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <cstdio>

namespace kvt::ctl {

// Windows has no exec: kvtreport runs as a child on this console, with this process's standard
// input, output and error, and its exit status is passed on. Ctrl-C reaches both; kvtreport
// writes each file whole or not at all.
int runReportHelper(const QStringList &arguments)
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QString helper = reportHelperPath(folder, QStringLiteral("kvtreport.exe"));
    if (helper.isEmpty()) {
        std::fprintf(stderr,
                     "kvtctl: report needs its helper kvtreport.exe beside kvtctl.exe (%s); it "
                     "is not there\n",
                     qUtf8Printable(QDir::toNativeSeparators(folder)));
        return core::kExitUnavailable;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    std::fflush(stdout);
    process.start(helper, arguments);
    if (!process.waitForStarted(-1)) {
        std::fprintf(stderr, "kvtctl: cannot start %s: %s\n",
                     qUtf8Printable(QDir::toNativeSeparators(helper)),
                     qUtf8Printable(process.errorString()));
        return core::kExitUnavailable;
    }
    process.waitForFinished(-1);
    return process.exitCode();
}

} // namespace kvt::ctl
