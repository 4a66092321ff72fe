#pragma once

#include "core/countreply.h"

#include <QByteArrayView>
#include <QString>

#include <array>
#include <vector>

namespace kvt::watch {

// One poll of a `kvtctl scan --csv` record.
struct ScanRow {
    // Lost: a poll the port's loss cut, or a poll time that passed while the port was lost.
    enum class Status { Answered, Silent, Bad, Lost };

    qint64 utcMs = 0;       // when the poll was logged
    int offsetSeconds = 0;  // the offset from UTC its time was written with
    bool hasOffset = false; // false: a local time without offset, read in this machine's zone
    int unit = 0;
    Status status = Status::Silent;
    int replyMs = -1; // -1: none (a silence, a lost poll)
    std::array<int, core::kChannels> counts{};
    std::array<bool, core::kChannels> alarms{};
};

// Where each column of a scan record is, from its header line. Columns are found by name, so
// that columns added later (or in another order) are read alike.
class ScanColumns {
public:
    // An empty text when the header names every column a report needs, else what is missing.
    QString read(const std::vector<QByteArrayView> &header);

    // Reads one record into the row; an empty text, or why the record is unreadable.
    QString parse(const std::vector<QByteArrayView> &fields, ScanRow &row) const;

private:
    int m_time = -1;
    int m_unit = -1;
    int m_status = -1;
    int m_reply = -1;
    std::array<int, core::kChannels> m_counts{};
    std::array<int, core::kChannels> m_alarms{};
};

// "2026-12-25T19:37:26.123+01:00", "...Z" or without offset (then this machine's local time),
// milliseconds optional: the UTC time in ms since the epoch; false for any other text.
bool parseIsoTime(QByteArrayView text, qint64 *utcMs, int *offsetSeconds, bool *hasOffset);

} // namespace kvt::watch
