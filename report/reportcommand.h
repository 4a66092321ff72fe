#pragma once

#include "watch/scanstats.h"

#include <QString>
#include <QStringList>

namespace kvt::report {

struct ReportOptions {
    bool help = false;
    QString scanFile;
    QString recordId;
    QString database;
    QString output;
    QString title;
    double stallSeconds = watch::kDefaultStallSeconds;
};

struct ParsedReport {
    ReportOptions options;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The arguments after "report".
ParsedReport parseReportCommand(const QStringList &arguments);
QString reportHelp();

// Writes the report the options ask for; the exit status, after saying on stderr what failed.
int runReport(const ReportOptions &options);

// Where the text summary of a scan picture goes: beside it, "watch.svg" -> "watch.txt".
QString summaryFileFor(const QString &output);

} // namespace kvt::report
