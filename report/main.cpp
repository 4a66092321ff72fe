// kvtreport: the pictures of `kvtctl report`, kept out of kvtctl so that its other commands
// need no Qt Gui. kvtctl starts it with the arguments after "report".
#include "core/exitstatus.h"
#include "core/quietruntimedir.h"
#include "core/safetext.h"
#include "report/reportcommand.h"

#include <QGuiApplication>

#include <cstdio>
#include <optional>

int main(int argc, char *argv[])
{
    // A report is drawn off screen: it needs no display, over ssh or in CI. Windows's own
    // platform opens no window either, and only it finds the system's fonts there.
#ifndef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // Over ssh, from cron or a root shell there may be no XDG_RUNTIME_DIR: Qt's warning of it
    // is no news to the one who asked for a report.
    std::optional<kvt::core::QuietRuntimeDirWarning> quiet(std::in_place);
    QGuiApplication app(argc, argv);
    quiet.reset();
    QStringList arguments = QGuiApplication::arguments();
    arguments.removeFirst();
    const kvt::core::Parsed<kvt::report::ReportOptions> parsed =
        kvt::report::parseReportCommand(arguments);
    if (!parsed.ok()) {
        std::fputs(
            qUtf8Printable(QStringLiteral("kvtctl: ") + kvt::core::safeLines(parsed.error) + u'\n'),
            stderr);
        std::fputs("Try 'kvtctl report --help'.\n", stderr);
        return kvt::core::kExitUsage;
    }
    return kvt::report::runReport(parsed.value);
}
