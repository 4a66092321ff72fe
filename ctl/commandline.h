#pragma once

#include "core/parsed.h"
#include "ctl/optiontable.h"
#include "records/databaseurl.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kvt::ctl {

// kvtnet's hold between two polls of its auto scan.
inline constexpr double kDefaultIntervalSeconds = 2.0;

enum class Action { Help, Version, Ports, Count, Calibrate, Reset, Scan, Report };
enum class Format { Table, Json, Csv };

struct Options : LineOptions {
    Action action = Action::Help;
    Format format = Format::Table;
    // reset: "001" to "008", or "000" for every channel.
    QString channelText;
    // scan
    QList<int> units;
    double intervalSeconds = kDefaultIntervalSeconds;
    int rounds = 0;        // 0: no limit
    double forSeconds = 0; // 0: no limit
    QString csvFile;
    std::optional<records::DatabaseUrl> db; // scan --db: where the scan's summary is recorded
    QString eventsFile;                     // scan --events: "-" for standard output
    int silentAfter = 3; // polls in a row that make a unit silent, or bad, for --events
    double stallSeconds = 60;
    bool reconnect = true; // scan rides out a lost port; --no-reconnect ends the scan
    // report: its arguments, read by the helper that draws it
    QStringList reportArguments;
};

// The arguments after the program name.
core::Parsed<Options> parseCommandLine(const QStringList &arguments);

QString helpText();

} // namespace kvt::ctl
