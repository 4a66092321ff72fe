#pragma once

#include "core/parsed.h"
#include "ctl/optiontable.h"
#include "records/databaseurl.h"
#include "records/testrecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace kvt::station {

// The test station's commands: `test` (and `test --print-plan`), `records` and `records sync`.
struct StationOptions : ctl::LineOptions {
    enum class Action { Test, PrintPlan, Records, Sync, Help };
    Action action = Action::Test;
    // test, besides the line's options (--log: every exchange, as the line commands log them)
    QString serial;
    QString operatorName; // empty: the user
    QString station;      // empty: the host name
    QString planFile;     // empty: the built-in plan
    // test and records
    bool json = false;
    QString junitFile;
    std::optional<records::DatabaseUrl> db; // none: the station's own file
    // records
    bool csv = false;
    bool scans = false; // the scan records (scan --db) rather than the tests
    QString serialFilter;
    QDateTime since;
    std::optional<records::Outcome> outcome;
};

// Whether the first argument names one of the station's commands.
bool isStationCommand(const QStringList &arguments);
// The arguments after the program name, the command first.
core::Parsed<StationOptions> parseStationCommandLine(const QStringList &arguments);

// "2026-12-25" (the start of that day here) or a date and time, "2026-12-25T08:00",
// "2026-12-25T08:00:00+01:00"; the error follows the option's name ("needs a date ...", or
// for a local time that the clocks skip, the time and that it does not exist here).
core::Parsed<QDateTime> parseSince(const QString &text);

} // namespace kvt::station
