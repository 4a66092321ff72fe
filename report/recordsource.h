#pragma once

#include "records/databaseurl.h"
#include "records/testrecord.h"
#include "report/certificate.h"
#include "watch/scanreport.h"

#include <QString>

#include <optional>

namespace kvt::report {

Certificate certificateOf(const records::TestRecord &record);

// "record 0194..., bench-3, port 2, from 2026-12-25 09:30:00 +01:00": a kept scan's title.
QString scanRecordTitle(const records::ScanRecord &record);

// A record loaded by its id from the database --db names (none: the station's own): a
// test's certificate, or a scan's report as its record keeps it.
struct LoadedRecord {
    enum class Kind { Test, Scan, Missing, Unreadable, Failed };
    Kind kind = Kind::Missing;
    std::optional<Certificate> certificate;
    std::optional<watch::ScanReport> scan;
    QString error; // Missing, Unreadable (a scan kept without its report, or damaged), Failed
};
LoadedRecord loadRecord(const std::optional<records::DatabaseUrl> &database, const QString &id);

} // namespace kvt::report
