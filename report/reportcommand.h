#pragma once

#include "core/parsed.h"
#include "records/databaseurl.h"
#include "watch/scanstats.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kvt::report {

// Exit statuses of `kvtctl report`, as its --help lists them.
inline constexpr int kReportOk = 0;
inline constexpr int kReportDatabaseError = 1; // the test records cannot be read
inline constexpr int kReportUsage = 2;         // also an input that is missing or no record
inline constexpr int kReportOutputError = 5;   // kvtctl's status for an output not written

struct ReportOptions {
    bool help = false;
    QString scanFile;
    QString recordId;
    std::optional<records::DatabaseUrl> database; // --db; none: the station's own file
    QString output;
    QString title;
    double stallSeconds = watch::kDefaultStallSeconds;
};

// The arguments after "report".
core::Parsed<ReportOptions> parseReportCommand(const QStringList &arguments);
QString reportHelp();

// Writes the report the options ask for; the exit status, after saying on stderr what failed.
int runReport(const ReportOptions &options);

// Where the text summary of a scan picture goes: beside it, "watch.svg" -> "watch.txt".
QString summaryFileFor(const QString &output);

} // namespace kvt::report
