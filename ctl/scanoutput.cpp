/*
 * Turns verdicts and exchanges into the text of a count or a scan: plain lines, JSON, CSV fields
 * and tables. record and recordLost add each poll to its unit's UnitRecord, which liveTable and
 * summary read later; the other formatters work on one poll at a time and keep nothing. The CSV
 * functions share their field builders, so that headers and rows stay in step by position. Reply
 * times come in as seconds and are shown as whole milliseconds, save in the live table's narrow
 * column.
 */
#include "ctl/scanoutput.h"

#include "core/bytenotation.h"
#include "core/csvwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kvt::ctl {

namespace {

// Rounds to the nearest whole number: 0.0712 gives "71".
QString milliseconds(double seconds)
{
    return QString::number(std::lround(seconds * 1000.0));
}

// A time short enough for a narrow column: "71", "1.2s", "12s" (milliseconds below a second).
QString shortTime(double seconds)
{
    // The limits are tested before rounding, so 0.9996 gives "1000" and 9.96 gives "10.0s"; both
    // still fit the five characters of the live table's ms column.
    if (seconds < 1.0)
        return milliseconds(seconds);
    if (seconds < 10.0)
        return QString::number(seconds, 'f', 1) + u's';
    return QString::number(std::lround(seconds)) + u's';
}

// How long ago: "0.2s", "12s", "5m", "3h".
QString age(double seconds)
{
    // A `now` earlier than the last answer would give a negative age, which is shown as "0.0s".
    // From ten seconds on the age is rounded to whole units, so 100 seconds give "2m".
    if (seconds < 10.0)
        return QString::number(std::max(seconds, 0.0), 'f', 1) + u's';
    if (seconds < 60.0)
        return QString::number(std::lround(seconds)) + u's';
    if (seconds < 3600.0)
        return QString::number(std::lround(seconds / 60.0)) + u'm';
    return QString::number(std::lround(seconds / 3600.0)) + u'h';
}

// Channel 1 comes first, so an alarm on channel 3 alone reads 00100000.
QString alarmFlags(const Verdict &verdict)
{
    QString flags;
    for (const bool alarm : verdict.alarms)
        flags += alarm ? u'1' : u'0';
    return flags;
}

// These words go into both the CSV and the JSON. A fourth status, "lost", is written by lostCsv
// itself, since a poll lost with the port has no verdict. The switch has no default, so that the
// compiler can warn of a kind left out.
QString statusWord(const Verdict &verdict)
{
    switch (verdict.kind) {
    case Verdict::Kind::Good:
        return QStringLiteral("answered");
    case Verdict::Kind::Silent:
        return QStringLiteral("silent");
    case Verdict::Kind::Bad:
        return QStringLiteral("bad");
    }
    return {};
}

// A width of 0 or less means no limit.
QString cut(const QString &line, int width)
{
    return width > 0 && line.size() > width ? line.left(width) : line;
}

// Gives 2 * kChannels fields whatever the verdict, empty ones when the answer was not good, so
// that the columns after them do not shift. An empty alarm field therefore differs from "0", which
// says that a good answer had no alarm on that channel.
QStringList countFields(const Verdict &verdict)
{
    QStringList fields;
    for (int channel = 0; channel < core::kChannels; ++channel)
        fields << (verdict.good() ? verdict.counts[channel] : QString());
    for (int channel = 0; channel < core::kChannels; ++channel)
        fields << (verdict.good() ? QString(verdict.alarms[channel] ? u'1' : u'0') : QString());
    return fields;
}

// The names follow the order of countFields, first every count and then every alarm. A change here
// needs the same change there and in the run of empty fields that lostCsv writes.
QStringList countHeaders()
{
    QStringList names;
    for (int channel = 1; channel <= core::kChannels; ++channel)
        names << QStringLiteral("count%1").arg(channel);
    for (int channel = 1; channel <= core::kChannels; ++channel)
        names << QStringLiteral("alarm%1").arg(channel);
    return names;
}

// What a CSV row says of an answer beyond its counts: the problem of a bad one and its bytes
// in the byte notation, as count --json gives them.
QStringList problemFields(const Verdict &verdict, const Exchanged &exchanged)
{
    // Two empty fields, not none, keep the row as long as its header.
    if (verdict.kind != Verdict::Kind::Bad)
        return {QString(), QString()};
    return {verdict.problem, core::visibleBytes(exchanged.answer)};
}

// Silence leaves the field empty, as there was no reply to time; a bad answer still has its time.
QString replyMs(const Verdict &verdict, const Exchanged &exchanged)
{
    return verdict.kind == Verdict::Kind::Silent ? QString() : milliseconds(exchanged.seconds);
}

} // namespace

// Adds one finished exchange to the unit's tallies. Each poll raises just one of answers,
// silences, bad and, in recordLost, lost, so these four add up to polls. Only a good answer
// touches replySeconds, last and lastAnswerAt: after a silence the live table goes on showing the
// last good counts, with an age that grows.
void record(UnitRecord &unit, const Verdict &verdict, const Exchanged &exchanged, double now)
{
    ++unit.polls;
    unit.stray += strayBytes(verdict, exchanged);
    switch (verdict.kind) {
    case Verdict::Kind::Good:
        ++unit.answers;
        unit.replySeconds.append(exchanged.seconds);
        unit.last = verdict;
        unit.lastAnswerAt = now;
        break;
    case Verdict::Kind::Silent:
        ++unit.silences;
        break;
    case Verdict::Kind::Bad:
        ++unit.bad;
        break;
    }
}

// No verdict exists for such a poll, so it counts in polls and lost alone: it lowers the
// availability that summary shows but leaves the reply times as they were.
void recordLost(UnitRecord &unit)
{
    ++unit.polls;
    ++unit.lost;
}

qint64 strayBytes(const Verdict &verdict, const Exchanged &exchanged)
{
    return exchanged.strayBefore + verdict.strayInFront;
}

// Takes the list by value because it sorts it: in the caller's own list, the longest reply would
// end up last, where liveTable reads the latest one. An even number of values gives the mean of
// the middle two, so 60, 70, 80 and 100 give 75. An empty list gives 0.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 == 1 ? values.at(middle)
                                  : (values.at(middle - 1) + values.at(middle)) / 2.0;
}

QString countsText(const Verdict &verdict)
{
    QStringList counts(verdict.counts.begin(), verdict.counts.end());
    return counts.join(u' ') + u' ' + alarmFlags(verdict);
}

// Reads the counts without looking at the verdict's kind, so the caller checks good() first, as
// runSingle does. The three labels are padded to seven characters, and each cell is seven wide,
// which keeps the columns in line.
QStringList countTable(const Request &request, const Verdict &verdict, const Exchanged &exchanged)
{
    QString channels = QStringLiteral("channel");
    QString counts = QStringLiteral("count  ");
    QString alarms = QStringLiteral("alarm  ");
    for (int channel = 1; channel <= core::kChannels; ++channel) {
        channels += QString::number(channel).rightJustified(7);
        counts += verdict.counts[channel - 1].rightJustified(7);
        alarms += (verdict.alarms[channel - 1] ? QStringLiteral("ALARM") : QStringLiteral("-"))
                      .rightJustified(7);
    }
    return {QStringLiteral("unit %1 (address %2): Return Count answered in %3 ms")
                .arg(request.unitText, address(request), milliseconds(exchanged.seconds)),
            channels, counts, alarms};
}

// Which keys are present depends on the status: replyMs is left out for silence, counts and alarms
// come with a good answer alone, problem and answer with a bad one. A program reading this should
// look at the status first.
QString countJson(const Request &request, const Verdict &verdict, const Exchanged &exchanged)
{
    QJsonObject object{
        {QStringLiteral("unit"), request.unitText.toInt()},
        {QStringLiteral("address"), address(request)},
        {QStringLiteral("status"), statusWord(verdict)},
        {QStringLiteral("strayBytes"), double(strayBytes(verdict, exchanged))},
    };
    if (verdict.kind != Verdict::Kind::Silent)
        object.insert(QStringLiteral("replyMs"), int(std::lround(exchanged.seconds * 1000.0)));
    if (verdict.good()) {
        QJsonArray counts;
        QJsonArray alarms;
        for (int channel = 0; channel < core::kChannels; ++channel) {
            // The counts become numbers here, so leading zeros go; the CSV writes them as the
            // verdict holds them.
            counts.append(verdict.counts[channel].toInt());
            alarms.append(verdict.alarms[channel]);
        }
        object.insert(QStringLiteral("counts"), counts);
        object.insert(QStringLiteral("alarms"), alarms);
    }
    if (verdict.kind == Verdict::Kind::Bad) {
        object.insert(QStringLiteral("problem"), verdict.problem);
        object.insert(QStringLiteral("answer"), core::visibleBytes(exchanged.answer));
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Returns two finished lines, the header and the row, already joined by csvRecord. pollCsv differs
// in that it leaves its fields apart, and has a time in front where this has an address after the
// unit.
QStringList countCsv(const Request &request, const Verdict &verdict, const Exchanged &exchanged)
{
    const QStringList header =
        QStringList{QStringLiteral("unit"), QStringLiteral("address"), QStringLiteral("status"),
                    QStringLiteral("reply_ms"), QStringLiteral("stray")} +
        countHeaders() + QStringList{QStringLiteral("problem"), QStringLiteral("answer")};
    const QStringList row =
        QStringList{request.unitText, address(request), statusWord(verdict),
                    replyMs(verdict, exchanged), QString::number(strayBytes(verdict, exchanged))} +
        countFields(verdict) + problemFields(verdict, exchanged);
    return {core::csvRecord(header), core::csvRecord(row)};
}

// Builds the whole table anew on each call. Columns are dropped until the width suffices, then
// units' rows are held to the height, and the notes take the lines left over. `now` must come from
// the same clock as the readings given to record, since the age is the difference of the two.
QStringList liveTable(const QList<UnitRecord> &units, const QString &heading, double now, int width,
                      int height, const QStringList &notes)
{
    // The columns in the order shown, each with its width and the cell of a unit. A narrow
    // terminal loses the least needed first: the counts from channel 8 down, the alarm flags,
    // the age; what a watch needs most (ok, none, bad, ms) goes last of all, beside the unit.
    struct Column {
        QString header;
        int width;
        int keep; // the higher, the longer it stays
        // `seen` is false until the unit's first good answer. A cell that reads `last` or
        // replySeconds must test it, because replySeconds.last() needs a list that is not empty.
        std::function<QString(const UnitRecord &, bool seen)> cell;
    };
    QList<Column> columns;
    columns.append({QStringLiteral("unit"), 4, 100, [](const UnitRecord &unit, bool) {
                        return QString::number(unit.unit);
                    }});
    columns.append({QStringLiteral("age"), 5, 20, [now](const UnitRecord &unit, bool seen) {
                        return seen ? age(now - unit.lastAnswerAt) : QStringLiteral("-");
                    }});
    // With eight channels, keep runs from 8 for channel 1 down to 1 for channel 8, all below the
    // 10 of the alarm flags, so the counts go first and from the right.
    for (int channel = 0; channel < core::kChannels; ++channel)
        columns.append({QStringLiteral("ch%1").arg(channel + 1), 5, core::kChannels - channel,
                        [channel](const UnitRecord &unit, bool seen) {
                            return seen ? unit.last.counts[channel] : QStringLiteral("-");
                        }});
    // The space that opens this header is also a mark: `row` below left-justifies a column whose
    // header starts with one, and right-justifies the others.
    columns.append(
        {QStringLiteral(" alarms"), 9, 10, [](const UnitRecord &unit, bool seen) {
             return (u' ' + (seen ? alarmFlags(unit.last) : QStringLiteral("-"))).leftJustified(9);
         }});
    columns.append({QStringLiteral("ok"), 6, 90, [](const UnitRecord &unit, bool) {
                        return QString::number(unit.answers);
                    }});
    columns.append({QStringLiteral("none"), 5, 80, [](const UnitRecord &unit, bool) {
                        return QString::number(unit.silences);
                    }});
    columns.append({QStringLiteral("bad"), 5, 70, [](const UnitRecord &unit, bool) {
                        return QString::number(unit.bad);
                    }});
    // The latest good reply, as record appends them in order of arrival.
    columns.append({QStringLiteral("ms"), 5, 60, [](const UnitRecord &unit, bool seen) {
                        return seen ? shortTime(unit.replySeconds.last()) : QStringLiteral("-");
                    }});
    const auto total = [&columns] {
        int sum = 0;
        for (const Column &column : columns)
            sum += column.width;
        return sum;
    };
    // With eight channels the widths add up to 79, so a terminal of 80 characters shows every
    // column. At a width of 70, channel 8 and then channel 7 go, leaving 74 and then 69. The unit
    // column has the highest keep and stays at any width.
    while (columns.size() > 1 && total() > width) {
        const auto least =
            std::min_element(columns.begin(), columns.end(),
                             [](const Column &a, const Column &b) { return a.keep < b.keep; });
        columns.erase(least);
    }

    const auto row = [&columns](const auto &text) {
        QString line;
        for (const Column &column : columns) {
            const QString cell = text(column);
            line += column.header.startsWith(u' ') ? cell.leftJustified(column.width)
                                                   : cell.rightJustified(column.width);
        }
        return line;
    };
    QStringList lines{cut(heading, width),
                      cut(row([](const Column &column) { return column.header; }), width)};
    // Two lines are taken by the heading and the column names. If the units do not all fit, a
    // third is set aside for the line that counts the rest: 10 units at a height of 8 give 5 rows
    // and "... and 5 more units".
    const qsizetype shown =
        units.size() + 2 <= height ? units.size() : std::max<qsizetype>(height - 3, 0);
    for (const UnitRecord &unit : units.first(shown)) {
        // lastAnswerAt starts at -1, and record sets it together with `last` and replySeconds, so
        // this one test covers all three.
        const bool seen = unit.lastAnswerAt >= 0;
        lines << cut(row([&](const Column &column) { return column.cell(unit, seen); }), width);
    }
    if (shown < units.size())
        lines << cut(
            QStringLiteral("... and %1 more units, all in the summary").arg(units.size() - shown),
            width);
    const qsizetype room = std::max<qsizetype>(height - lines.size(), 0);
    // When the notes outnumber the room, the last free line counts the notes not shown, including
    // the one whose place it takes: 5 notes in 3 lines give two notes and "... and 3 more".
    for (qsizetype i = 0; i < notes.size() && i < room; ++i) {
        lines << cut(i + 1 == room && room < notes.size()
                         ? QStringLiteral("... and %1 more").arg(notes.size() - i)
                         : notes.at(i),
                     width);
    }
    return lines;
}

QString pollLine(const QString &time, const Request &request, const Verdict &verdict,
                 const Exchanged &exchanged)
{
    QString line = QStringLiteral("%1 unit %2 ").arg(time, request.unitText);
    switch (verdict.kind) {
    case Verdict::Kind::Good:
        line += QStringLiteral("answered in %1 ms: %2")
                    .arg(milliseconds(exchanged.seconds), countsText(verdict));
        break;
    case Verdict::Kind::Silent:
        line += QStringLiteral("silent");
        break;
    case Verdict::Kind::Bad:
        line += QStringLiteral("bad: %1").arg(verdict.problem);
        break;
    }
    // Only the bytes discarded before the frame are told here. The stray field of the CSV adds
    // those in front of the answer, so its number can be higher.
    if (exchanged.strayBefore > 0)
        line += QStringLiteral(" (%1 stray bytes discarded before the frame)")
                    .arg(exchanged.strayBefore);
    return line;
}

// ScanWatch has its report read this header before any row, so pollCsv and lostCsv must keep to
// its order and length.
QStringList pollCsvHeader()
{
    return QStringList{QStringLiteral("time"), QStringLiteral("unit"), QStringLiteral("status"),
                       QStringLiteral("reply_ms"), QStringLiteral("stray")} +
           countHeaders() + QStringList{QStringLiteral("problem"), QStringLiteral("answer")};
}

QStringList pollCsv(const QString &time, const Request &request, const Verdict &verdict,
                    const Exchanged &exchanged)
{
    return QStringList{time, request.unitText, statusWord(verdict), replyMs(verdict, exchanged),
                       QString::number(strayBytes(verdict, exchanged))} +
           countFields(verdict) + problemFields(verdict, exchanged);
}

// Five fields, then 2 * kChannels empty ones, then two more: 23 with eight channels, as many as
// pollCsvHeader names. The error stands in the problem column, and the answer stays empty.
QStringList lostCsv(const QString &time, int unit, const QString &error)
{
    QStringList row{time, QString::number(unit), QStringLiteral("lost"), QString(),
                    QStringLiteral("0")};
    for (int field = 0; field < 2 * core::kChannels; ++field)
        row << QString();
    return row + QStringList{error, QString()};
}

// The error goes in last: each chained arg searches the text built so far, so a "%2" inside an
// error put in earlier would be taken for a place to fill.
QString lostLine(const QString &time, int unit, const QString &error)
{
    return QStringLiteral("%1 unit %2 lost: %3").arg(time).arg(unit).arg(error);
}

// The lost and avail columns depend on the text of `outages`, not on the units' own lost counts.
// The heading and the rows test the same flag, which keeps them in line.
QStringList summary(const QList<UnitRecord> &units, double seconds, const QString &endedBy,
                    const QString &outages)
{
    int polls = 0;
    for (const UnitRecord &unit : units)
        polls += unit.polls;
    const bool lost = !outages.isEmpty();
    QStringList lines;
    // A run of no length shows a rate of 0.0 instead of dividing by zero.
    lines << QStringLiteral("Summary: %1 polls in %2 s (%3 polls/s)%4")
                 .arg(polls)
                 .arg(seconds, 0, 'f', 1)
                 .arg(seconds > 0 ? polls / seconds : 0.0, 0, 'f', 1)
                 .arg(endedBy.isEmpty() ? QString() : QStringLiteral(", ended by %1").arg(endedBy));
    if (lost)
        lines << outages;
    lines << (lost ? QStringLiteral("unit  polls answers silent   bad  lost  avail  stray  min ms  "
                                    "median ms  max ms")
                   : QStringLiteral("unit  polls answers silent   bad  stray  min ms  median ms  "
                                    "max ms"));
    for (const UnitRecord &unit : units) {
        const bool timed = !unit.replySeconds.isEmpty();
        // median gives 0 for a unit without good answers, which would read as a real time; the
        // dash replaces it. The same flag keeps the minimum and maximum below from being read out
        // of an empty list.
        const auto ms = [&](double value) {
            return timed ? milliseconds(value) : QStringLiteral("-");
        };
        // Each width is that of its heading with the spaces before it, so a new column must be
        // changed in both places. Availability is taken over all polls, lost ones too: 90 answers
        // in 120 polls give 75%.
        lines << QString::number(unit.unit).rightJustified(4) +
                     QString::number(unit.polls).rightJustified(7) +
                     QString::number(unit.answers).rightJustified(8) +
                     QString::number(unit.silences).rightJustified(7) +
                     QString::number(unit.bad).rightJustified(6) +
                     (lost ? QString::number(unit.lost).rightJustified(6) +
                                 (QString::number(unit.polls > 0 ? 100.0 * unit.answers / unit.polls
                                                                 : 0.0,
                                                  'f', 0) +
                                  u'%')
                                     .rightJustified(7)
                           : QString()) +
                     QString::number(unit.stray).rightJustified(7) +
                     ms(timed
                            ? *std::min_element(unit.replySeconds.begin(), unit.replySeconds.end())
                            : 0)
                         .rightJustified(8) +
                     ms(median(unit.replySeconds)).rightJustified(11) +
                     ms(timed
                            ? *std::max_element(unit.replySeconds.begin(), unit.replySeconds.end())
                            : 0)
                         .rightJustified(8);
    }
    lines << QStringLiteral("unit  last counts, channels 1-8            alarms");
    // A unit that has since fallen silent still shows its last good counts here.
    for (const UnitRecord &unit : units) {
        lines << QString::number(unit.unit).rightJustified(4) + QStringLiteral("  ") +
                     (unit.lastAnswerAt >= 0 ? countsText(unit.last)
                                             : QStringLiteral("no good answer"));
    }
    return lines;
}

} // namespace kvt::ctl
