#pragma once

#include "ctl/scanoutput.h"
#include "records/databaseurl.h"
#include "watch/scanreport.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kvt::ctl {

// What scan --db keeps of a scan: its summary per unit, beside the test records, and what its
// report is drawn from.
struct ScanRun {
    std::optional<records::DatabaseUrl> db;
    QDateTime startedAt;
    int port = 0;
    QString device;
    bool interrupted = false;
    int signalsSeen = 0; // by the scan's end: they do not stop its record's write

    QByteArray reportData;
};

// The scan's report, made as the scan goes: each poll is read from the fields of its CSV row,
// as kvtctl report reads the CSV, so that the record draws the very page its CSV would. Its
// memory is bounded (watch/timebuckets.h), however long the scan.
class ScanWatch {
public:
    ScanWatch();
    void add(const QStringList &csvFields);
    // The report's data, once the scan has ended.
    QByteArray finish();

private:
    watch::ScanReport m_report;
    qint64 m_line = 1;
};

// Keeps the summary, saying where on standard error when it waits for a central server; false
// when it could not be kept anywhere (said too).
bool keepScanSummary(const ScanRun &run, const QList<UnitRecord> &units);

} // namespace kvt::ctl
