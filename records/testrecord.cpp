#include "records/testrecord.h"

#include <QUuid>

namespace kvt::records {

namespace {

struct Named {
    Outcome outcome;
    const char *name;
};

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

bool outcomeFromName(const QString &name, Outcome *outcome)
{
    for (const Named &named : kOutcomes) {
        if (name == QLatin1String(named.name)) {
            *outcome = named.outcome;
            return true;
        }
    }
    return false;
}

QString newRecordId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString storedTime(const QDateTime &time)
{
    // A time not known, or a damaged one read back: none, rather than an offset alone.
    if (!time.isValid())
        return {};
    // The offset stays written out (+00:00, not Z), so that a reader sees it is UTC.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("+00:00");
}

QDateTime timeFromStored(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs).toOffsetFromUtc(0);
}

} // namespace kvt::records
