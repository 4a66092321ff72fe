#pragma once

#include "ctl/report.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace kvt::ctl {

// What scan --db keeps of a scan: its summary per unit, beside the test records.
struct ScanRun {
    QString dbText;
    QDateTime startedAt;
    int port = 0;
    QString device;
    bool interrupted = false;
};

// Keeps the summary, saying where on standard error when it waits for a central server; false
// when it could not be kept anywhere (said too).
bool keepScanSummary(const ScanRun &run, const QList<UnitRecord> &units);

} // namespace kvt::ctl
