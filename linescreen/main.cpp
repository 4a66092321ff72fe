// kvtstation: the test line's operator screen.
#include "core/exitstatus.h"
#include "core/quietruntimedir.h"
#include "core/safetext.h"
#include "core/version.h"
#include "linescreen/stationsettings.h"
#include "linescreen/stationwindow.h"
#include "link/portlist.h"
#include "station/testcommand.h"
#include "window/commandline.h"
#include "window/console.h"

#include <QApplication>

#include <cstdio>
#include <optional>

namespace {

using kvt::linescreen::StationStart;

// Whether the whole text reached the stream.
bool print(FILE *stream, const QString &text)
{
    // fputs() may only fill the buffer, so a full disk or closed pipe can first show at the flush.
    // The flush therefore runs even after a failed fputs(), and both must succeed.
    const bool written = std::fputs(qUtf8Printable(text), stream) >= 0;
    return std::fflush(stream) == 0 && written;
}

int refuse(const QString &error)
{
    // Only the error passes through safeLines(); the usage text follows as it is. Whether the
    // print succeeded changes nothing, as the status is kExitUsage either way.
    print(stderr, QStringLiteral("kvtstation: %1\n").arg(kvt::core::safeLines(error)) +
                      kvt::linescreen::stationUsage());
    return kvt::core::kExitUsage;
}

} // namespace

int main(int argc, char *argv[])
{
    // Comes ahead of every print below, refusals included.
    kvt::window::attachParentConsole();
    // Gathered by hand, program name first, because QCoreApplication::arguments() needs an
    // application object and none exists yet. Help, version and the port list thus return without
    // one.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString settingsFile = kvt::linescreen::stationSettingsFile();
    const kvt::core::Parsed<StationStart> read =
        kvt::linescreen::readStationStart(arguments, settingsFile);
    if (!read.ok())
        return refuse(read.error);
    const StationStart &start = read.value;
    switch (start.action) {
    case StationStart::Action::Help:
        return print(stdout, kvt::linescreen::stationHelp(settingsFile))
                   ? kvt::core::kExitOk
                   : kvt::core::kExitWindowFailure;
    case StationStart::Action::Version:
        return print(stdout, QStringLiteral("kvtstation %1\n").arg(QLatin1String(kvt::kVersion)))
                   ? kvt::core::kExitOk
                   : kvt::core::kExitWindowFailure;
    case StationStart::Action::ListPorts:
        return print(stdout, kvt::link::portTable(kvt::link::listPorts()))
                   ? kvt::core::kExitOk
                   : kvt::core::kExitWindowFailure;
    case StationStart::Action::ShowWindow:
        break;
    }
    // Loaded before any window exists, so that a bad plan ends on stderr with the usage status.
    const kvt::core::Parsed<kvt::station::LoadedPlan> loaded =
        kvt::station::loadPlan(start.settings.line.planFile);
    if (!loaded.ok())
        return refuse(loaded.error);
    const kvt::station::LoadedPlan &plan = loaded.value;
    // Asked before QApplication is constructed, since its constructor aborts the process when no
    // platform plugin can start; here the operator gets a message and an exit status instead.
    if (const QString missing =
            kvt::window::missingDisplay(QStringLiteral("kvtstation"), start.platform);
        !missing.isEmpty()) {
        print(stderr, missing + u'\n');
        return kvt::core::kExitWindowFailure;
    }

    // An optional, so that reset() can end the object's life right after QApplication's
    // constructor rather than at the end of main().
    std::optional<kvt::core::QuietRuntimeDirWarning> quiet(std::in_place);
    QApplication app(argc, argv);
    quiet.reset();
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kvttools.kvtstation"));
    // Declared after app and so destroyed before it: a widget must not outlive its QApplication.
    kvt::linescreen::StationWindow window(start.settings, {plan.plan, plan.text}, plan.plan.name);
    window.showMaximized();
    return QApplication::exec();
}
