#pragma once

#include <QtGlobal>

class QPainter;

namespace kvt::watch {
struct ScanReport;
}

namespace kvt::report {

// The scan on one page, kPageWidth points wide: a row per unit (availability; reply times as a
// min-max band and a median line, silences and bad answers marked beneath; each channel's count
// with its rate, alarms shaded, resets and stalls marked), the events beneath. Up to four units
// fit an A4 landscape page; more make it taller.
qreal scanPageHeight(const watch::ScanReport &report);
void paintScanPage(QPainter &painter, const watch::ScanReport &report);

} // namespace kvt::report
