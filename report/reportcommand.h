#pragma once

#include "core/parsed.h"
#include "records/databaseurl.h"
#include "watch/scanstats.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kvt::report {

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
