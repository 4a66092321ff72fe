#include "window/runprogram.h"

#include "core/exitstatus.h"
#include "core/porterror.h"
#include "core/quietruntimedir.h"
#include "core/safetext.h"
#include "link/endsignals.h"
#include "link/fatal.h"
#include "link/portlist.h"
#include "link/serialport.h"
#include "window/commandline.h"
#include "window/console.h"
#include "window/messagebox.h"
#include "window/portbox.h"
#include "window/programwindow.h"

#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace kvt::window {

namespace {

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Whether the whole text reached the stream.
bool print(FILE *stream, const QString &text)
{
    const bool written = std::fputs(qUtf8Printable(text), stream) >= 0;
    return std::fflush(stream) == 0 && written;
}

// What the command line asks for in place of the window.
QString textInstead(StartOptions::Action action, const ProgramName &program)
{
    switch (action) {
    case StartOptions::Action::Help:
        return helpText(program);
    case StartOptions::Action::Version:
        return versionText(program);
    case StartOptions::Action::ListPorts:
        return link::portTable(link::listPorts());
    case StartOptions::Action::ShowWindow:
        break;
    }
    return {};
}

void printError(const QString &program, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(program),
                 qUtf8Printable(core::safeLines(text)));
    std::fflush(stderr);
}

} // namespace

int runProgram(int argc, char *argv[], const Program &program, const AfterShow &afterShow)
{
    attachParentConsole();
    const QString name = QLatin1String(program.name);
    const ProgramName programName{name, QLatin1String(program.description)};
    const core::Parsed<StartOptions> read = readCommandLine(argumentsOf(argc, argv), programName);
    if (!read.ok()) {
        print(stderr, core::safeLines(usageError(programName, read.error)));
        return core::kExitUsage;
    }
    const StartOptions &options = read.value;
    if (options.action != StartOptions::Action::ShowWindow) {
        errno = 0;
        if (print(stdout, textInstead(options.action, programName)))
            return core::kExitOk;
        const int error = errno;
        printError(name, QStringLiteral("cannot write the standard output: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(error))));
        return core::kExitWindowFailure;
    }
    // Qt would abort with a hint to reinstall the program.
    if (const QString missing = missingDisplay(name, options.platform); !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(missing));
        return core::kExitWindowFailure;
    }
    // Before any port is opened: a record asked for and not kept is no start at all.
    std::unique_ptr<link::ExchangeLog> log;
    if (!options.logPath.isEmpty()) {
        try {
            log = std::make_unique<link::ExchangeLog>(options.logPath, name, program.logHeader());
        } catch (const std::runtime_error &error) {
            printError(name, QString::fromStdString(error.what()));
            return core::kExitWindowFailure;
        }
    }

    std::optional<core::QuietRuntimeDirWarning> quiet(std::in_place);
    QApplication app(argc, argv);
    quiet.reset();
    // Lets a Wayland desktop match the window to its desktop entry and icon.
    QGuiApplication::setDesktopFileName(QLatin1String(program.desktopFileName));
    if (!link::hasFatalPresenter())
        link::setFatalPresenter(showErrorBox);

    link::endOnSignals();

    // A device that goes away while the program is idle is only closed; the next port
    // operation reports it, or a reopen finds it back.
    link::SerialPort port;
    port.setExchangeLog(log.get());
    const std::unique_ptr<ProgramWindow> window = program.makeWindow(port);
    if (log)
        log->setColumns(program.logColumns(*window));
    if (options.portText) {
        if (auto *box = window->findChild<PortBox *>())
            box->setText(*options.portText);
    }
    if (program.load) {
        // A port at load that names nothing is the first thing a new user meets: the numbers
        // that do name a device, and how to start on one, come with the message.
        link::setFatalAdvice([name](const core::PortError &error) {
            return error.kind() == core::PortError::Kind::NoSuchPort
                       ? link::portsInBrief(link::listPorts(), name)
                       : QString();
        });
        program.load(*window);
        link::setFatalAdvice({});
    }
    window->showAsProgramWindow();
    return afterShow ? afterShow(*window) : QApplication::exec();
}

} // namespace kvt::window
