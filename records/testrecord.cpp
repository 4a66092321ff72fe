#include "records/testrecord.h"

#include <QUuid>

namespace kvt::records {

namespace {

struct Named {
    Outcome outcome;
    const char *name;
};

// Both look-ups read this table, so a new Outcome needs a row here; without one its name comes out
// as a null string.
constexpr Named kOutcomes[] = {
    {Outcome::Pass, "pass"},
    {Outcome::Fail, "fail"},
    {Outcome::Error, "error"},
    {Outcome::Aborted, "aborted"},
};

} // namespace

QString outcomeName(Outcome outcome)
{
    for (const Named &named : kOutcomes) {
        if (named.outcome == outcome)
            return QString::fromLatin1(named.name);
    }
    return {};
}

core::Parsed<Outcome> outcomeFromName(const QString &name)
{
    for (const Named &named : kOutcomes) {
        if (name == QLatin1String(named.name))
            return {named.outcome, {}};
    }
    return {{}, QStringLiteral("needs pass, fail, error or aborted, not \"%1\"").arg(name)};
}

QString newRecordId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

namespace {

// The digits of text[from, from + count), or -1: the stored form read without the general
// parser, which a listing of a million records would spend most of its time in.
int digitsAt(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

QString storedTime(const QDateTime &time)
{
    // A time not known, or a damaged one read back: none, rather than an offset alone.
    if (!time.isValid())
        return {};
    const QDateTime utc = time.toUTC();
    const QDate date = utc.date();
    const QTime clock = utc.time();
    // The offset stays written out (+00:00, not Z), so that a reader sees it is UTC.
    if (date.year() >= 1000 && date.year() <= 9999)
        return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d+00:00", date.year(),
                                 date.month(), date.day(), clock.hour(), clock.minute(),
                                 clock.second(), clock.msec());
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("+00:00");
}

QDateTime timeFromStored(const QString &text)
{
    // What storedTime writes: 2026-12-25T19:40:01.250+00:00.
    static const QString kForm = QStringLiteral("0000-00-00T00:00:00.000+00:00");
    if (text.size() == kForm.size() && text.endsWith(QLatin1String("+00:00")) && text[4] == u'-' &&
        text[7] == u'-' && text[10] == u'T' && text[13] == u':' && text[16] == u':' &&
        text[19] == u'.') {
        const QDate date(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
        const QTime clock(digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2),
                          digitsAt(text, 20, 3));
        if (date.isValid() && clock.isValid())
            return QDateTime(date, clock, Qt::OffsetFromUTC, 0);
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs).toOffsetFromUtc(0);
}

} // namespace kvt::records
