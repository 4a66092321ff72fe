/*
 * Turns the text fields of a scan's CSV into typed rows. ScanColumns::read finds each column's
 * place by its name in the header, and parse then uses those places for every record, so read must
 * have succeeded first. Times go through parseIsoTime, which does its own calendar arithmetic and
 * asks the system's time zone only when the text carries no offset. Failures come back as short
 * reasons, and a row whose parsing failed may be partly filled.
 */
#include "watch/scanrow.h"

#include <QDateTime>
#include <QTimeZone>

namespace kvt::watch {

namespace {

// Reads exactly length digits, with no sign or space allowed, and refuses a range that runs past
// the end, so callers need not test the length first. *value is written on success alone.
bool digits(QByteArrayView text, qsizetype at, qsizetype length, int *value)
{
    if (at + length > text.size())
        return false;
    int result = 0;
    for (qsizetype i = at; i < at + length; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    *value = result;
    return true;
}

// A whole number of 1 to 9 digits, nothing else.
bool whole(QByteArrayView text, int *value)
{
    // Nine digits are at most 999,999,999, which fits an int, so the sum in digits() cannot
    // overflow.
    return !text.isEmpty() && text.size() <= 9 && digits(text, 0, text.size(), value);
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (H. Hinnant's algorithm).
qint64 daysFromCivil(int year, int month, int day)
{
    // January and February count as the end of the year before, which puts a leap day last in its
    // year.
    year -= month <= 2 ? 1 : 0;
    // Division rounds towards zero, so 399 is taken off first to round negative years down: year
    // -1 belongs to era -1, not 0.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    // Months count from March as 0. For 25 December, month 9 gives (153 * 9 + 2) / 5 = 275 days
    // before it, plus 24.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days. For 2026-12-25 this is 5 * 146097 + 9795 - 719468 =
    // 20812.
    return qint64(era) * 146097 + dayOfEra - 719468;
}

// This machine's offset for a local time, asked of the zone once per local hour.
int localOffset(qint64 localMs)
{
    static thread_local qint64 hour = -1;
    static thread_local int offset = 0;
    const qint64 thisHour = localMs / 3600000;
    if (thisHour != hour) {
        hour = thisHour;
        // The local clock reading is first taken as if it were UTC, only to split it into date and
        // time; these are then read again as local time to get the offset.
        const QDateTime asUtc =
            QDateTime::fromMSecsSinceEpoch(thisHour * 3600000, QTimeZone::utc());
        const QDateTime local(asUtc.date(), asUtc.time(), Qt::LocalTime);
        offset = local.isValid() ? local.offsetFromUtc() : 0;
    }
    return offset;
}

} // namespace

// The outputs are written only once the whole text has been accepted.
bool parseIsoTime(QByteArrayView text, qint64 *utcMs, int *offsetSeconds, bool *hasOffset)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    // The length is tested first, so the fixed positions up to 18 exist when they are read.
    if (text.size() < 19 || !digits(text, 0, 4, &year) || text[4] != '-' ||
        !digits(text, 5, 2, &month) || text[7] != '-' || !digits(text, 8, 2, &day) ||
        (text[10] != 'T' && text[10] != ' ') || !digits(text, 11, 2, &hour) || text[13] != ':' ||
        !digits(text, 14, 2, &minute) || text[16] != ':' || !digits(text, 17, 2, &second))
        return false;
    // A second of 60, a leap second, is let through and counts as the first second of the next
    // minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    qsizetype at = 19;
    if (at < text.size() && text[at] == '.') {
        ++at;
        // Digits weigh 100, 10, 1 and then 0: ".5" is 500 ms, and ".1239" is 123 ms, its fourth
        // digit adding nothing.
        int scale = 100;
        const qsizetype first = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ms += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == first)
            return false;
    }
    const qint64 localMs =
        ((daysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60000 + second * 1000 + ms;
    if (at == text.size()) {
        *hasOffset = false;
        *offsetSeconds = localOffset(localMs);
    } else if (text[at] == 'Z' && at + 1 == text.size()) {
        *hasOffset = true;
        *offsetSeconds = 0;
    } else {
        // Both "+01:00" and "+0100" are read, as 3600 seconds; 19:37:26 with that offset is
        // 18:37:26 UTC.
        int offsetHours = 0;
        int offsetMinutes = 0;
        const char sign = text[at];
        if ((sign != '+' && sign != '-') || !digits(text, at + 1, 2, &offsetHours))
            return false;
        at += 3;
        if (at < text.size() && text[at] == ':')
            ++at;
        if (!digits(text, at, 2, &offsetMinutes) || at + 2 != text.size() || offsetHours > 23 ||
            offsetMinutes > 59)
            return false;
        *hasOffset = true;
        *offsetSeconds = (sign == '-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
    }
    *utcMs = localMs - qint64(*offsetSeconds) * 1000;
    return true;
}

QString ScanColumns::read(const std::vector<QByteArrayView> &header)
{
    // Spaces around a name are ignored, and the first of two columns with the same name is taken.
    const auto find = [&](QByteArrayView name) {
        for (size_t i = 0; i < header.size(); ++i) {
            if (header[i].trimmed() == name)
                return int(i);
        }
        return -1;
    };
    m_time = find("time");
    m_unit = find("unit");
    m_status = find("status");
    m_reply = find("reply_ms");
    // All missing names are gathered, so that one error lists them together.
    QStringList missing;
    for (const auto &[column, name] :
         {std::pair{m_time, "time"}, std::pair{m_unit, "unit"}, std::pair{m_status, "status"},
          std::pair{m_reply, "reply_ms"}}) {
        if (column < 0)
            missing << QLatin1String(name);
    }
    for (int channel = 0; channel < core::kChannels; ++channel) {
        const QByteArray count = "count" + QByteArray::number(channel + 1);
        const QByteArray alarm = "alarm" + QByteArray::number(channel + 1);
        m_counts[channel] = find(count);
        m_alarms[channel] = find(alarm);
        if (m_counts[channel] < 0)
            missing << QString::fromLatin1(count);
        if (m_alarms[channel] < 0)
            missing << QString::fromLatin1(alarm);
    }
    return missing.isEmpty()
               ? QString()
               : QStringLiteral("no column %1 in the header").arg(missing.join(u", "));
}

QString ScanColumns::parse(const std::vector<QByteArrayView> &fields, ScanRow &row) const
{
    // A row shorter than the header gives empty fields, which the tests below refuse where the
    // field is needed.
    const auto field = [&](int column) {
        return column < int(fields.size()) ? fields[column] : QByteArrayView();
    };
    if (!parseIsoTime(field(m_time), &row.utcMs, &row.offsetSeconds, &row.hasOffset))
        return QStringLiteral("no time");
    if (!whole(field(m_unit), &row.unit) || row.unit < 1)
        return QStringLiteral("no unit");
    const QByteArrayView status = field(m_status);
    if (status == "answered")
        row.status = ScanRow::Status::Answered;
    else if (status == "silent")
        row.status = ScanRow::Status::Silent;
    else if (status == "bad")
        row.status = ScanRow::Status::Bad;
    else if (status == "lost")
        row.status = ScanRow::Status::Lost;
    else
        return QStringLiteral("no status");
    // Reset here because a silent or lost poll never reads the column.
    row.replyMs = -1;
    const bool timed =
        row.status == ScanRow::Status::Answered || row.status == ScanRow::Status::Bad;
    if (timed && !whole(field(m_reply), &row.replyMs))
        return QStringLiteral("no reply time");
    // The counts and alarms of other polls are not looked at and stay as they were in the row.
    if (row.status != ScanRow::Status::Answered)
        return {};
    for (int channel = 0; channel < core::kChannels; ++channel) {
        const QByteArrayView count = field(m_counts[channel]);
        const QByteArrayView alarm = field(m_alarms[channel]);
        // Counts have exactly four digits: "0042" is 42, while "42" is refused as cut.
        if (count.size() != 4 || !digits(count, 0, 4, &row.counts[channel]))
            return QStringLiteral("no count %1").arg(channel + 1);
        if (alarm != "0" && alarm != "1")
            return QStringLiteral("no alarm flag %1").arg(channel + 1);
        row.alarms[channel] = alarm == "1";
    }
    return {};
}

} // namespace kvt::watch
