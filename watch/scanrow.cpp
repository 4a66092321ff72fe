#include "watch/scanrow.h"

#include <QDateTime>
#include <QTimeZone>

namespace kvt::watch {

namespace {

// The number that `length` digits at `at` write; -1 where any of them is no digit.
int digits(QByteArrayView text, qsizetype at, qsizetype length)
{
    if (at + length > text.size())
        return -1;
    int result = 0;
    for (qsizetype i = at; i < at + length; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        result = result * 10 + (c - '0');
    }
    return result;
}

// A whole number of 1 to 9 digits, nothing else; -1 for any other text.
int whole(QByteArrayView text)
{
    return !text.isEmpty() && text.size() <= 9 ? digits(text, 0, text.size()) : -1;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (H. Hinnant's algorithm).
qint64 daysFromCivil(int year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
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
        const QDateTime asUtc =
            QDateTime::fromMSecsSinceEpoch(thisHour * 3600000, QTimeZone::utc());
        const QDateTime local(asUtc.date(), asUtc.time(), Qt::LocalTime);
        offset = local.isValid() ? local.offsetFromUtc() : 0;
    }
    return offset;
}

} // namespace

core::Parsed<IsoTime> parseIsoTime(QByteArrayView text)
{
    const auto noTime = [] {
        return core::Parsed<IsoTime>{
            {}, QStringLiteral("no time such as 2026-12-25T19:37:26.123+01:00")};
    };
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' ||
        (text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':')
        return noTime();
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 60)
        return noTime();
    int ms = 0;
    qsizetype at = 19;
    if (at < text.size() && text[at] == '.') {
        ++at;
        int scale = 100;
        const qsizetype first = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ms += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == first)
            return noTime();
    }
    const qint64 localMs =
        ((daysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60000 + second * 1000 + ms;
    IsoTime time;
    if (at == text.size()) {
        time.offsetSeconds = localOffset(localMs);
    } else if (text[at] == 'Z' && at + 1 == text.size()) {
        time.hasOffset = true;
    } else {
        const char sign = text[at];
        const int offsetHours = digits(text, at + 1, 2);
        if ((sign != '+' && sign != '-') || offsetHours < 0)
            return noTime();
        at += 3;
        if (at < text.size() && text[at] == ':')
            ++at;
        const int offsetMinutes = digits(text, at, 2);
        if (offsetMinutes < 0 || at + 2 != text.size() || offsetHours > 23 || offsetMinutes > 59)
            return noTime();
        time.hasOffset = true;
        time.offsetSeconds = (sign == '-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
    }
    time.utcMs = localMs - qint64(time.offsetSeconds) * 1000;
    return {time, {}};
}

core::Parsed<void> ScanColumns::read(const std::vector<QByteArrayView> &header)
{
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
    if (missing.isEmpty())
        return {};
    return {QStringLiteral("no column %1 in the header").arg(missing.join(u", "))};
}

core::Parsed<ScanRow> ScanColumns::parse(const std::vector<QByteArrayView> &fields) const
{
    const auto field = [&](int column) {
        return column < int(fields.size()) ? fields[column] : QByteArrayView();
    };
    // Only a row that cannot be read pays for its text.
    const auto unreadable = [](QString why) {
        return core::Parsed<ScanRow>{{}, std::move(why)};
    };
    ScanRow row;
    const core::Parsed<IsoTime> time = parseIsoTime(field(m_time));
    if (!time.ok())
        return unreadable(QStringLiteral("no time"));
    row.utcMs = time.value.utcMs;
    row.offsetSeconds = time.value.offsetSeconds;
    row.hasOffset = time.value.hasOffset;
    row.unit = whole(field(m_unit));
    if (row.unit < 1)
        return unreadable(QStringLiteral("no unit"));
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
        return unreadable(QStringLiteral("no status"));
    const bool timed =
        row.status == ScanRow::Status::Answered || row.status == ScanRow::Status::Bad;
    if (timed) {
        row.replyMs = whole(field(m_reply));
        if (row.replyMs < 0)
            return unreadable(QStringLiteral("no reply time"));
    }
    if (row.status != ScanRow::Status::Answered)
        return {row, {}};
    for (int channel = 0; channel < core::kChannels; ++channel) {
        const QByteArrayView count = field(m_counts[channel]);
        const QByteArrayView alarm = field(m_alarms[channel]);
        row.counts[channel] = count.size() == 4 ? digits(count, 0, 4) : -1;
        if (row.counts[channel] < 0)
            return unreadable(QStringLiteral("no count %1").arg(channel + 1));
        if (alarm != "0" && alarm != "1")
            return unreadable(QStringLiteral("no alarm flag %1").arg(channel + 1));
        row.alarms[channel] = alarm == "1";
    }
    return {row, {}};
}

} // namespace kvt::watch
