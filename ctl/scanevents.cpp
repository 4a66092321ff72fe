/*
 * Turns the poll rows of a running scan into events, one JSON object per line, and keeps what is
 * open per unit for the live table. Each row given to add is parsed and handed to m_stats, which
 * calls back into told; told updates m_states and writes the line, and states reads the same map.
 * The columns are those of pollCsvHeader, so rows must be laid out as it says. The caller writes
 * start first, and calls finish before end, so that events still brought out by finish stand ahead
 * of the closing line.
 */
#include "ctl/scanevents.h"

#include "core/recordtime.h"
#include "ctl/output.h"
#include "ctl/scanoutput.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace kvt::ctl {

namespace {

using watch::ScanEvent;

QString eventTime(qint64 utcMs)
{
    return core::recordTime(QDateTime::fromMSecsSinceEpoch(utcMs).toLocalTime());
}

QString clockTime(qint64 utcMs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMs).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

// Milliseconds become seconds with three decimals: 1234 gives 1.234.
double seconds(qint64 ms)
{
    return std::round(double(ms)) / 1000.0;
}

// Views on the UTF-8 of each field, as the CSV reader gives them; `utf8` holds the bytes.
std::vector<QByteArrayView> fieldViews(const QStringList &fields, QByteArrayList &utf8)
{
    utf8.clear();
    for (const QString &field : fields)
        utf8.append(field.toUtf8());
    return std::vector<QByteArrayView>(utf8.cbegin(), utf8.cend());
}

} // namespace

ScanEvents::ScanEvents(double stallSeconds, int silentAfter, Output *out)
    : m_stats(stallSeconds, silentAfter)
    , m_out(out)
    , m_silentAfter(silentAfter)
{
    // The views made from it point into its bytes, so it must outlive the read.
    QByteArrayList utf8;
    // The header is kvtctl's own: it names every column the judge reads.
    const QString problem = m_columns.read(fieldViews(pollCsvHeader(), utf8));
    Q_ASSERT(problem.isEmpty());
    // Looked up by name, so that add still finds both fields if the header's columns change order.
    m_status = pollCsvHeader().indexOf(QStringLiteral("status"));
    m_problem = pollCsvHeader().indexOf(QStringLiteral("problem"));
    // The observer holds this object's address: a copied or moved ScanEvents would still report to
    // the old one.
    m_stats.setObserver([this](const ScanEvent &event) { told(event); });
}

void ScanEvents::start(const QJsonObject &fields)
{
    write(QStringLiteral("watch-start"), QDateTime::currentMSecsSinceEpoch(), fields);
}

void ScanEvents::end(const QJsonObject &fields)
{
    write(QStringLiteral("watch-end"), QDateTime::currentMSecsSinceEpoch(), fields);
}

void ScanEvents::add(const QStringList &csvFields)
{
    // Kept before the row is judged, because told may need the text for port-lost while
    // m_stats.add is still running.
    if (csvFields.value(m_status) == u"lost")
        m_error = csvFields.value(m_problem);
    QByteArrayList utf8;
    // A row that does not parse is left out of the statistics without a message.
    if (m_columns.parse(fieldViews(csvFields, utf8), m_row).isEmpty())
        m_stats.add(m_row);
}

void ScanEvents::finish()
{
    m_stats.finish();
}

// The judge's events as the watch tells them; wraps, counts left out and flags in one answer
// only are the report's to list, not news.
void ScanEvents::told(const ScanEvent &event)
{
    // Makes the entry on first use, for whatever unit number the event carries, port events
    // included.
    UnitState &state = m_states[event.unit];
    switch (event.kind) {
    case ScanEvent::Kind::PortLost:
        write(QStringLiteral("port-lost"), event.atMs, {{QStringLiteral("error"), m_error}});
        break;
    case ScanEvent::Kind::Outage:
        // One that lasted to the end never came back; the end of the watch says so.
        if (!event.toTheEnd)
            write(QStringLiteral("port-back"), event.untilMs,
                  {{QStringLiteral("since"), eventTime(event.atMs)},
                   {QStringLiteral("lostSeconds"), seconds(event.untilMs - event.atMs)}});
        break;
    // For the silent and bad kinds atMs is the time of the telling and untilMs the start of the
    // condition, the reverse of Outage. A unit silent from 10000 that is back at 14500 gives
    // silentSeconds 4.5.
    case ScanEvent::Kind::UnitSilent:
        state.silentSinceMs = event.untilMs;
        write(QStringLiteral("unit-silent"), event.atMs,
              {{QStringLiteral("unit"), event.unit},
               {QStringLiteral("since"), eventTime(event.untilMs)},
               {QStringLiteral("polls"), m_silentAfter}});
        break;
    case ScanEvent::Kind::UnitBack:
        state.silentSinceMs = -1;
        write(QStringLiteral("unit-back"), event.atMs,
              {{QStringLiteral("unit"), event.unit},
               {QStringLiteral("silentSince"), eventTime(event.untilMs)},
               {QStringLiteral("silentSeconds"), seconds(event.atMs - event.untilMs)}});
        break;
    case ScanEvent::Kind::UnitBad:
        state.badSinceMs = event.untilMs;
        write(QStringLiteral("unit-bad"), event.atMs,
              {{QStringLiteral("unit"), event.unit},
               {QStringLiteral("since"), eventTime(event.untilMs)},
               {QStringLiteral("polls"), m_silentAfter}});
        break;
    case ScanEvent::Kind::UnitGood:
        state.badSinceMs = -1;
        write(QStringLiteral("unit-good"), event.atMs,
              {{QStringLiteral("unit"), event.unit},
               {QStringLiteral("badSince"), eventTime(event.untilMs)}});
        break;
    // Alarms are held per channel, so clearing one leaves the unit's others standing.
    case ScanEvent::Kind::AlarmRaised:
        state.alarmSinceMs.insert(event.channel, event.atMs);
        write(QStringLiteral("alarm-raised"), event.atMs,
              {{QStringLiteral("unit"), event.unit}, {QStringLiteral("channel"), event.channel}});
        break;
    case ScanEvent::Kind::AlarmCleared:
        state.alarmSinceMs.remove(event.channel);
        write(QStringLiteral("alarm-cleared"), event.atMs,
              {{QStringLiteral("unit"), event.unit}, {QStringLiteral("channel"), event.channel}});
        break;
    case ScanEvent::Kind::Reset:
        write(QStringLiteral("count-reset"), event.atMs,
              {{QStringLiteral("unit"), event.unit},
               {QStringLiteral("channel"), event.channel},
               {QStringLiteral("from"), event.from},
               {QStringLiteral("to"), event.to}});
        break;
    // Here atMs is the start again and untilMs the time of the telling, so the line is stamped
    // with untilMs.
    case ScanEvent::Kind::Stalling:
        write(QStringLiteral("stall"), event.untilMs,
              {{QStringLiteral("unit"), event.unit},
               {QStringLiteral("channel"), event.channel},
               {QStringLiteral("count"), event.from},
               {QStringLiteral("since"), eventTime(event.atMs)},
               {QStringLiteral("seconds"), seconds(event.untilMs - event.atMs)}});
        break;
    case ScanEvent::Kind::Stall:
    case ScanEvent::Kind::Wrap:
    case ScanEvent::Kind::OutOfLine:
    case ScanEvent::Kind::AlarmOnce:
        break;
    }
}

void ScanEvents::write(const QString &event, qint64 atMs, QJsonObject fields)
{
    // Without an output only the line is dropped: told has already updated m_states, so the live
    // table works without an events file.
    if (m_out == nullptr)
        return;
    // The time and the event lead, for a person reading the lines; the rest as JSON sorts it.
    const QByteArray lead = QJsonDocument(QJsonArray{eventTime(atMs), event})
                                .toJson(QJsonDocument::Compact); // ["time","event"]
    // Index of the comma between the two strings. For ["T","E"] it is 4: the three characters from
    // 1 are "T" and the three from 5 are "E", both with the quotes and escapes JSON gave them.
    const qsizetype comma = lead.indexOf("\",\"") + 1;
    QByteArray line = "{\"time\":" + lead.sliced(1, comma - 1) +
                      ",\"event\":" + lead.sliced(comma + 1, lead.size() - comma - 2);
    const QByteArray rest = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    // An empty object is just {}, two characters, and must add no comma; otherwise its outer
    // braces are cut off and its members join the line.
    if (rest.size() > 2)
        line += ',' + rest.sliced(1, rest.size() - 2);
    m_out->write(line + "}\n");
}

// One line for each condition still open, so a unit may give several or none; a time of -1 means
// not open.
QStringList ScanEvents::states() const
{
    QStringList lines;
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it) {
        // Whatever was entered under unit 0 is not shown as a unit.
        if (it.key() == 0)
            continue;
        if (it->silentSinceMs >= 0)
            lines << QStringLiteral("unit %1 silent since %2")
                         .arg(it.key())
                         .arg(clockTime(it->silentSinceMs));
        if (it->badSinceMs >= 0)
            lines << QStringLiteral("unit %1 answering badly since %2")
                         .arg(it.key())
                         .arg(clockTime(it->badSinceMs));
        for (auto alarm = it->alarmSinceMs.cbegin(); alarm != it->alarmSinceMs.cend(); ++alarm)
            lines << QStringLiteral("unit %1 channel %2 in alarm since %3")
                         .arg(it.key())
                         .arg(alarm.key())
                         .arg(clockTime(alarm.value()));
    }
    return lines;
}

} // namespace kvt::ctl
