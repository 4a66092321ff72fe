#pragma once

#include "core/parsed.h"
#include "linescreen/serialcheck.h"
#include "station/commandline.h"

#include <QString>
#include <QStringList>

namespace kvt::linescreen {

// What a station is: the line's options as kvtctl test reads them (port, unit, plan, db,
// station, operator), and the pattern of its serials.
struct StationSettings {
    station::StationOptions line;
    SerialPattern serialPattern;
};

struct StationStart {
    // Help, the version and the port list are printed in place of the window.
    enum class Action { ShowWindow, Help, Version, ListPorts };
    Action action = Action::ShowWindow;
    StationSettings settings;
    QString platform; // the one -platform asks for
};

// The keys of the settings file, which are the options' names.
QStringList stationKeys();

// Where the station's settings are kept: $XDG_CONFIG_HOME/kvt/station.conf (on Windows the
// user's AppData), read with QSettings in its INI form.
QString stationSettingsFile();

// The command line (the program's name first) over the settings file: an option wins over its
// key. Each value is read by kvtctl test's own readers; a bad one, or an unknown option or key,
// is an error that names it, and where it came from.
core::Parsed<StationStart> readStationStart(const QStringList &arguments,
                                            const QString &settingsFile);

QString stationHelp(const QString &settingsFile);
QString stationUsage();

} // namespace kvt::linescreen
