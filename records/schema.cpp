#include "records/schema.h"

namespace kvt::records {

QStringList schemaSteps(int version)
{
    switch (version) {
    case 1:
        return {
            QStringLiteral("CREATE TABLE test_records ("
                           " id TEXT PRIMARY KEY,"
                           " started_at TEXT NOT NULL,"
                           " ended_at TEXT NOT NULL,"
                           " outcome TEXT NOT NULL,"
                           " station TEXT NOT NULL,"
                           " operator TEXT NOT NULL,"
                           " serial TEXT NOT NULL,"
                           " unit TEXT NOT NULL,"
                           " port INTEGER NOT NULL,"
                           " device TEXT NOT NULL,"
                           " program_version TEXT NOT NULL,"
                           " plan_text TEXT NOT NULL,"
                           " plan_hash TEXT NOT NULL,"
                           " problem TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE test_steps ("
                           " record_id TEXT NOT NULL REFERENCES test_records (id),"
                           " position INTEGER NOT NULL,"
                           " name TEXT NOT NULL,"
                           " measured TEXT NOT NULL,"
                           " limit_text TEXT NOT NULL,"
                           " verdict TEXT NOT NULL,"
                           " message TEXT NOT NULL,"
                           " answer TEXT NOT NULL,"
                           " PRIMARY KEY (record_id, position))"),
        };
    case 2:
        // Scans beside the tests, the records that wait to be sent to a central database, and
        // the look-ups a factory makes most.
        return {
            QStringLiteral("CREATE TABLE scan_records ("
                           " id TEXT PRIMARY KEY,"
                           " started_at TEXT NOT NULL,"
                           " ended_at TEXT NOT NULL,"
                           " interrupted INTEGER NOT NULL,"
                           " station TEXT NOT NULL,"
                           " operator TEXT NOT NULL,"
                           " port INTEGER NOT NULL,"
                           " device TEXT NOT NULL,"
                           " program_version TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE scan_units ("
                           " record_id TEXT NOT NULL REFERENCES scan_records (id),"
                           " unit INTEGER NOT NULL,"
                           " polls INTEGER NOT NULL,"
                           " answers INTEGER NOT NULL,"
                           " silences INTEGER NOT NULL,"
                           " bad INTEGER NOT NULL,"
                           " stray BIGINT NOT NULL,"
                           " reply_min_ms DOUBLE PRECISION NOT NULL,"
                           " reply_median_ms DOUBLE PRECISION NOT NULL,"
                           " reply_max_ms DOUBLE PRECISION NOT NULL,"
                           " PRIMARY KEY (record_id, unit))"),
            QStringLiteral("CREATE TABLE outbox ("
                           " record_id TEXT PRIMARY KEY,"
                           " kind TEXT NOT NULL,"
                           " target TEXT NOT NULL,"
                           " kept_at TEXT NOT NULL)"),
            QStringLiteral("CREATE INDEX test_records_serial ON test_records (serial)"),
            QStringLiteral("CREATE INDEX test_records_started ON test_records (started_at)"),
        };
    case 3:
        // What a scan's report is drawn from, kept beside the scan's summary so that the record
        // draws the page its CSV would. Its own table: the summaries stay light to look through.
        return {
            QStringLiteral("CREATE TABLE scan_reports ("
                           " record_id TEXT PRIMARY KEY REFERENCES scan_records (id),"
                           " data BYTEA NOT NULL)"),
        };
    case 4:
        // Which test of its serial a record is, so that a retest is told from a first test; a
        // record kept before it was counted is taken as a first test.
        return {
            QStringLiteral("ALTER TABLE test_records ADD COLUMN attempt INTEGER NOT NULL "
                           "DEFAULT 1"),
        };
    default:
        return {};
    }
}

} // namespace kvt::records
