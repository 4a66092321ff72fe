// The numbers of a scan report from small hand-made records with known answers: availability,
// reply times, rates, and the events (a stall, a count gone back by a reset or by a wrap, one
// answer out of line, an alarm raised and cleared), with a silent unit and unreadable rows.
#include "report/scansummary.h"
#include "watch/scanreport.h"

#include <QBuffer>
#include <QTest>
#include <QTimeZone>

using namespace kvt::watch;
using kvt::core::Parsed;
using kvt::report::summaryLines;
using namespace Qt::Literals::StringLiterals;

namespace {

// The column order that the row makers below follow: five leading fields at index 0 to 4, the
// counts at 5 to 12, the alarm flags at 13 to 20 and the problem at 21.
const QString kHeader = QStringLiteral(
    "time,unit,status,reply_ms,stray,count1,count2,count3,count4,count5,count6,count7,count8,"
    "alarm1,alarm2,alarm3,alarm4,alarm5,alarm6,alarm7,alarm8,problem");

// The offset is fixed at +01:00, so that no result depends on the machine's time zone. Second 10
// gives 10:00:10.000+01:00.
QString at(int second)
{
    return QDateTime(QDate(2026, 12, 25), QTime(10, 0), QTimeZone(3600))
        .addSecs(second)
        .toString(Qt::ISODateWithMs);
}

// An answer at `second` of the watch: channel 1 at `count`, channel k > 1 counting k a second,
// the alarm flag of channel 1 as given.
QString answered(int second, int unit, int count, bool alarm = false, int replyMs = 50)
{
    QStringList fields{at(second),
                       QString::number(unit),
                       QStringLiteral("answered"),
                       QString::number(replyMs),
                       QStringLiteral("0"),
                       QString::number(count).rightJustified(4, u'0')};
    // The modulo keeps a count at four digits: channel 8 at second 1250 would be 10000 and reads
    // 0000.
    for (int k = 2; k <= 8; ++k)
        fields << QString::number(second * k % 10000).rightJustified(4, u'0');
    fields << QString(alarm ? u'1' : u'0');
    for (int k = 2; k <= 8; ++k)
        fields << QStringLiteral("0");
    // The last comma leaves the problem field empty but present, as field 22.
    return fields.join(u',') + u',';
}

QString silent(int second, int unit)
{
    return at(second) + QStringLiteral(",%1,silent,,0,,,,,,,,,,,,,,,,,").arg(unit);
}

// Unlike a silent poll, this one has a reply time and fills the problem column; the counts and
// flags are empty in both.
QString bad(int second, int unit)
{
    return at(second) + QStringLiteral(",%1,bad,120,0,,,,,,,,,,,,,,,,,answer too short").arg(unit);
}

// Channel 1 counting from `first` a count a second, one answer every `step` seconds.
QStringList steady(int unit, int first, int answers, int step = 1, int from = 0)
{
    // from moves only the time, not the count: steady(1, 0, 6, 1, 10) gives the counts 0 to 5 at
    // seconds 10 to 15. A count past 9999 goes on from 0.
    QStringList rows;
    for (int i = 0; i < answers; ++i)
        rows << answered(from + i * step, unit, (first + i * step) % 10000);
    return rows;
}

// index counts from 0. Splitting at each comma is enough only for rows without quoted fields.
QString withField(const QString &row, int index, const QString &value)
{
    QStringList fields = row.split(u',');
    fields[index] = value;
    return fields.join(u',');
}

QString record(const QStringList &rows)
{
    return kHeader + u'\n' + rows.join(u'\n') + u'\n';
}

// The report is held by pointer, so that returning a Read moves the pointer and not the report.
struct Read {
    bool ok = false;
    QString error;
    std::unique_ptr<ScanReport> report;
};

Read read(const QString &text, double stallSeconds = 60)
{
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Read result;
    result.report = std::make_unique<ScanReport>(stallSeconds);
    const Parsed<void> read = readScan(buffer, *result.report);
    result.ok = read.ok();
    result.error = read.error;
    return result;
}

QString kindName(ScanEvent::Kind kind)
{
    switch (kind) {
    case ScanEvent::Kind::Stall:
        return QStringLiteral("stall");
    case ScanEvent::Kind::Reset:
        return QStringLiteral("reset");
    case ScanEvent::Kind::Wrap:
        return QStringLiteral("wrap");
    case ScanEvent::Kind::OutOfLine:
        return QStringLiteral("outofline");
    case ScanEvent::Kind::AlarmRaised:
        return QStringLiteral("raised");
    case ScanEvent::Kind::AlarmCleared:
        return QStringLiteral("cleared");
    case ScanEvent::Kind::AlarmOnce:
        return QStringLiteral("once");
    case ScanEvent::Kind::Outage:
        return QStringLiteral("outage");
    case ScanEvent::Kind::PortLost:
        return QStringLiteral("portlost");
    case ScanEvent::Kind::UnitSilent:
        return QStringLiteral("silent");
    case ScanEvent::Kind::UnitBack:
        return QStringLiteral("back");
    case ScanEvent::Kind::UnitBad:
        return QStringLiteral("bad");
    case ScanEvent::Kind::UnitGood:
        return QStringLiteral("good");
    case ScanEvent::Kind::Stalling:
        return QStringLiteral("stalling");
    }
    return {};
}

// A poll that the port's loss cut, or a poll time that passed while it was lost.
QString lost(int second, int unit)
{
    return at(second) +
           QStringLiteral(",%1,lost,,0,,,,,,,,,,,,,,,,,the device went away").arg(unit);
}

// The seconds of the watch from its first row.
int secondOf(qint64 ms)
{
    return int(
        (ms - QDateTime(QDate(2026, 12, 25), QTime(10, 0), QTimeZone(3600)).toMSecsSinceEpoch()) /
        1000);
}

} // namespace

class ScanStatsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numbers_data();
    void numbers();
    void summaryColumns_data();
    void summaryColumns();
    void unreadableRows_data();
    void unreadableRows();
    void notAScanRecord_data();
    void notAScanRecord();
    void isoTime_data();
    void isoTime();
    void boundedDrawing();
    void toldAsJudged_data();
    void toldAsJudged();
    void outages();
};

void ScanStatsTest::numbers_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QList<qint64>>("polls"); // polls, answers, silences, bad
    QTest::addColumn<double>("rate");         // channel 1, counts a second
    QTest::addColumn<QString>("marks");       // channel 1: wraps/resets/stalls/out of line
    QTest::addColumn<QStringList>("events");  // "<kind> <channel> <from>><to>"

    QTest::newRow("steady") << record(steady(1, 100, 11)) << 1 << QList<qint64>{11, 11, 0, 0} << 1.0
                            << u"0/0/0/0"_s << QStringList();
    {
        // Unchanged from second 10 to second 80: longer than the 60 s limit.
        QStringList rows = steady(1, 100, 11);
        for (int second = 20; second <= 80; second += 10)
            rows << answered(second, 1, 110);
        rows << answered(81, 1, 111);
        QTest::newRow("stall") << record(rows) << 1 << QList<qint64>{19, 19, 0, 0} << 11.0 / 81.0
                               << u"0/0/1/0"_s << QStringList{u"stall 1 110>110"_s};
    }
    {
        QStringList rows = steady(1, 100, 11);
        for (int second = 20; second <= 70; second += 10)
            rows << answered(second, 1, 110);
        rows << answered(71, 1, 111);
        QTest::newRow("still-under-the-limit") << record(rows) << 1 << QList<qint64>{18, 18, 0, 0}
                                               << 11.0 / 71.0 << u"0/0/0/0"_s << QStringList();
    }
    {
        // Back to 0 at second 10, then counting on: 9 forward, then 0 to 5.
        QStringList rows = steady(1, 5000, 10);
        rows << steady(1, 0, 6, 1, 10);
        QTest::newRow("reset") << record(rows) << 1 << QList<qint64>{16, 16, 0, 0}
                               << (9.0 + 5.0) / 15.0 << u"0/1/0/0"_s
                               << QStringList{u"reset 1 5009>0"_s};
    }
    QTest::newRow("wrap-at-the-limit")
        << record(steady(1, 9990, 20)) << 1 << QList<qint64>{20, 20, 0, 0} << 1.0 << u"1/0/0/0"_s
        << QStringList{u"wrap 1 9999>0"_s};
    QTest::newRow("wrap-between-sparse-answers")
        << record(steady(1, 9000, 8, 300)) << 1 << QList<qint64>{8, 8, 0, 0} << 1.0 << u"1/0/0/0"_s
        << QStringList{u"wrap 1 9900>200"_s};
    {
        // 1856 read as 1056: one bit of a digit flipped on the line.
        QStringList rows = steady(1, 1850, 6);
        rows << answered(6, 1, 1056) << steady(1, 1857, 5, 1, 7);
        QTest::newRow("one-answer-out-of-line")
            << record(rows) << 1 << QList<qint64>{12, 12, 0, 0} << 1.0 << u"0/0/0/1"_s
            << QStringList{u"outofline 1 1855>1857"_s};
    }
    {
        // 4020 read as 4036, an answer every 4 s: it fits the answer before it, and the one
        // before fits it; the good 4016 before it is not named.
        QStringList rows = steady(1, 4000, 5, 4);
        rows << answered(20, 1, 4036) << steady(1, 4024, 3, 4, 24);
        QTest::newRow("garbled-up-after-a-good-answer")
            << record(rows) << 1 << QList<qint64>{9, 9, 0, 0} << 1.0 << u"0/0/0/1"_s
            << QStringList{u"outofline 1 4016>4024"_s};
        // 1856 read as 1850: a little back, and as little behind the next as a count may be.
        rows = steady(1, 1850, 6);
        rows << answered(6, 1, 1850) << steady(1, 1857, 5, 1, 7);
        QTest::newRow("garbled-a-little-down")
            << record(rows) << 1 << QList<qint64>{12, 12, 0, 0} << 1.0 << u"0/0/0/1"_s
            << QStringList{u"outofline 1 1855>1857"_s};
        // 1856 read as 1860: in line with the one before, but the next goes back from it.
        rows = steady(1, 1850, 6);
        rows << answered(6, 1, 1860) << steady(1, 1857, 5, 1, 7);
        QTest::newRow("garbled-a-little-up")
            << record(rows) << 1 << QList<qint64>{12, 12, 0, 0} << 1.0 << u"0/0/0/1"_s
            << QStringList{u"outofline 1 1855>1857"_s};
    }
    {
        // The watch's first answer garbled: 1850 read as 2850, then counting on from 1851.
        QStringList rows{answered(0, 1, 2850)};
        rows << steady(1, 1851, 10, 1, 1);
        QTest::newRow("first-answer-out-of-line")
            << record(rows) << 1 << QList<qint64>{11, 11, 0, 0} << 1.0 << u"0/0/0/1"_s
            << QStringList{u"outofline 1 -1>1851"_s};
        // A reset between the first two answers: counted from 0 after it.
        QStringList reset{answered(0, 1, 5000)};
        reset << steady(1, 0, 10, 1, 1);
        QTest::newRow("reset-before-the-second-answer")
            << record(reset) << 1 << QList<qint64>{11, 11, 0, 0} << 0.9 << u"0/1/0/0"_s
            << QStringList{u"reset 1 5000>0"_s};
    }
    QTest::newRow("wrap-at-the-second-answer")
        << record(steady(1, 9999, 6)) << 1 << QList<qint64>{6, 6, 0, 0} << 1.0 << u"1/0/0/0"_s
        << QStringList{u"wrap 1 9999>0"_s};
    {
        QStringList rows;
        for (int second = 0; second < 8; ++second)
            rows << answered(second, 1, 100 + second, second >= 3 && second < 6);
        QTest::newRow("alarm-raised-and-cleared")
            << record(rows) << 1 << QList<qint64>{8, 8, 0, 0} << 1.0 << u"0/0/0/0"_s
            << QStringList{u"raised 1 0>0"_s, u"cleared 1 0>0"_s};
    }
    {
        QStringList rows;
        for (int second = 0; second < 8; ++second)
            rows << answered(second, 1, 100 + second, second == 4);
        QTest::newRow("alarm-in-one-answer-only")
            << record(rows) << 1 << QList<qint64>{8, 8, 0, 0} << 1.0 << u"0/0/0/0"_s
            << QStringList{u"once 1 0>0"_s};
    }
    {
        // Nothing after it tells a garbled digit from a reset: it is left out.
        QStringList rows = steady(1, 1850, 6);
        rows << answered(6, 1, 1056);
        QTest::newRow("last-answer-out-of-line")
            << record(rows) << 1 << QList<qint64>{7, 7, 0, 0} << 1.0 << u"0/0/0/1"_s
            << QStringList{u"outofline 1 1855>-1"_s};
    }
    {
        QStringList rows;
        for (int second = 0; second < 10; ++second)
            rows << answered(second, 1, 100 + second) << silent(second, 2);
        QTest::newRow("silent-unit") << record(rows) << 2 << QList<qint64>{10, 0, 10, 0} << 0.0
                                     << u"0/0/0/0"_s << QStringList();
        QTest::newRow("answering-unit-beside-a-silent-one")
            << record(rows) << 1 << QList<qint64>{10, 10, 0, 0} << 1.0 << u"0/0/0/0"_s
            << QStringList();
    }
    {
        QStringList rows{answered(0, 1, 100), silent(1, 1), bad(2, 1), answered(3, 1, 103)};
        QTest::newRow("silences-and-bad-answers-are-polls")
            << record(rows) << 1 << QList<qint64>{4, 2, 1, 1} << 1.0 << u"0/0/0/0"_s
            << QStringList();
    }
    {
        // As a scan writes it with the offset in its times and the bytes of a bad answer.
        QString text = record({answered(0, 1, 100), bad(1, 1), answered(2, 1, 102)});
        text.replace(u",problem"_s, u",problem,answer"_s);
        text.replace(u"answer too short"_s, u"answer too short,\"<STX>(P12/01C,,\"\"\""_s);
        QTest::newRow("columns-added-later")
            << text << 1 << QList<qint64>{3, 2, 0, 1} << 1.0 << u"0/0/0/0"_s << QStringList();
    }
    {
        // The port lost from second 3 to 6: three polls that count against availability, and
        // a count that went on meanwhile, neither reset nor out of line.
        QStringList rows = steady(1, 100, 3);
        rows << lost(3, 1) << lost(4, 1) << lost(5, 1) << steady(1, 106, 4, 1, 6);
        QTest::newRow("polls-lost-with-the-port") << record(rows) << 1 << QList<qint64>{10, 7, 0, 0}
                                                  << 1.0 << u"0/0/0/0"_s << QStringList();
    }
}

void ScanStatsTest::numbers()
{
    QFETCH(QString, csv);
    QFETCH(int, unit);
    QFETCH(QList<qint64>, polls);
    QFETCH(double, rate);
    QFETCH(QString, marks);
    QFETCH(QStringList, events);

    const Read result = read(csv);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.report->unreadable, 0);
    const QList<UnitStats> units = result.report->stats.units();
    // found points into units, which is why the list is kept in a local variable.
    const auto found = std::find_if(units.begin(), units.end(),
                                    [&](const UnitStats &stats) { return stats.unit == unit; });
    // Ends the test before found is dereferenced when the unit is not in the report.
    QVERIFY(found != units.end());
    QCOMPARE((QList<qint64>{found->polls, found->answers, found->silences, found->bad}), polls);
    // Silent and bad polls lower the availability alike: 2 answers in 4 polls give 0.5. No row of
    // the table has 0 polls, so the division is defined.
    QCOMPARE(found->availability(), double(polls[1]) / double(polls[0]));
    const ChannelStats &channel = found->channels[0];
    // An absolute tolerance allows for rounding in rates such as 11 / 81 and also works for the
    // expected 0.0 of the silent unit.
    QVERIFY2(qAbs(channel.rate() - rate) < 1e-9,
             qPrintable(QStringLiteral("rate %1, not %2").arg(channel.rate()).arg(rate)));
    QCOMPARE(QStringLiteral("%1/%2/%3/%4")
                 .arg(channel.wraps)
                 .arg(channel.resets)
                 .arg(channel.stalls)
                 .arg(channel.outOfLine),
             marks);
    QStringList seen;
    for (const ScanEvent &event : result.report->stats.events()) {
        // The other channels can have events of their own: in the record with sparse answers,
        // channel 5 reaches 2100 * 5 = 10500 and wraps too.
        if (event.unit != unit || event.channel != 1)
            continue;
        seen << QStringLiteral("%1 %2 %3>%4")
                    .arg(kindName(event.kind))
                    .arg(event.channel)
                    .arg(event.from)
                    .arg(event.to);
    }
    // The lists are compared in order, so raised has to come before cleared.
    QCOMPARE(seen, events);
}

// The summary's text shows each number in its own column: a unit's longest time without a
// good answer, and channel 1's wraps/resets/stalls/answers out of line.
void ScanStatsTest::summaryColumns_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("longest");

    QTest::newRow("a-wrap") << record(steady(1, 9990, 20)) << 1 << u"1/0/0/0"_s << u"1.0 s"_s;
    QStringList rows = steady(1, 5000, 10);
    rows << steady(1, 0, 6, 1, 10);
    QTest::newRow("a-reset") << record(rows) << 1 << u"0/1/0/0"_s << u"1.0 s"_s;
    rows = steady(1, 100, 11);
    for (int second = 11; second <= 100; ++second)
        rows << silent(second, 1);
    QTest::newRow("silent-to-the-end") << record(rows) << 1 << u"0/0/0/0"_s << u"1 min 30 s"_s;
    rows = steady(1, 100, 11);
    for (int second = 11; second < 40; ++second)
        rows << silent(second, 1);
    rows << steady(1, 140, 11, 1, 40);
    QTest::newRow("silent-in-between") << record(rows) << 1 << u"0/0/0/0"_s << u"30 s"_s;
    rows.clear();
    for (int second = 0; second <= 15; ++second)
        rows << answered(second, 1, 100 + second) << silent(second, 2);
    QTest::newRow("never-answered") << record(rows) << 2 << u"-"_s << u"15 s"_s;
}

void ScanStatsTest::summaryColumns()
{
    QFETCH(QString, csv);
    QFETCH(int, unit);
    QFETCH(QString, marks);
    QFETCH(QString, longest);

    const QStringList lines = summaryLines(*read(csv).report);
    const QString start = QString::number(unit).rightJustified(4);
    // The unit's first row is its polls, ending in the longest time after the max ms column;
    // its last two are its channels' rates and, beneath them, their marks.
    const auto first = std::find_if(lines.begin(), lines.end(), [&](const QString &line) {
        return line.startsWith(start + u' ');
    });
    QVERIFY(first != lines.end());
    QCOMPARE(first->mid(80), longest);
    const auto rates = std::find_if(
        first + 1, lines.end(), [&](const QString &line) { return line.startsWith(start + u' '); });
    QVERIFY(rates != lines.end() && rates + 1 != lines.end());
    QCOMPARE((rates + 1)->mid(4, 13).trimmed(), marks);
}

void ScanStatsTest::unreadableRows_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<qint64>("polls");
    QTest::addColumn<qint64>("unreadable");
    QTest::addColumn<QString>("first"); // "line: why"

    const QString good = answered(0, 1, 100);
    QString letter = answered(1, 1, 101);
    letter.replace(u",0101,"_s, u",01x1,"_s);
    QTest::newRow("letter-in-a-count") << record({good, letter, answered(2, 1, 102)}) << qint64(2)
                                       << qint64(1) << u"3: no count 1"_s;
    // Cut after channel 1's count.
    const QString cut = answered(1, 1, 101).left(50);
    QTest::newRow("cut-off-last-line")
        << record({good, cut}) << qint64(1) << qint64(1) << u"3: no alarm flag 1"_s;
    QTest::newRow("no-time") << record({good, u"yesterday,1,silent,,0"_s}) << qint64(1) << qint64(1)
                             << u"3: no time"_s;
    QTest::newRow("unknown-status")
        << record({good, at(1) + u",1,asleep,,0"_s}) << qint64(1) << qint64(1) << u"3: no status"_s;
    QTest::newRow("alarm-flag-not-a-bit") << record({withField(good, 5 + 8 + 3, u"2"_s)})
                                          << qint64(0) << qint64(1) << u"2: no alarm flag 4"_s;
    QTest::newRow("garbage-bytes")
        << record({good, u"\x01\x02\xff\xfe"_s}) << qint64(1) << qint64(1) << u"3: no time"_s;
    // A scan cut inside a quoted problem (a crash, a full disk), then appended to by the next:
    // the open quote ends with its line, and every row after it is read.
    const QStringList appended = steady(1, 102, 40, 1, 2);
    QTest::newRow("cut-inside-quotes")
        << record(QStringList{good, bad(1, 1).replace(u"answer too short"_s, u"\"the answer"_s)} +
                  appended)
        << qint64(41) << qint64(1) << u"3: cut inside quotes"_s;
    // A row over the reader's limit, its quote closed only past it: the rest of its line is
    // passed over, and the rows after it are read.
    const QString huge =
        bad(1, 1).replace(u"answer too short"_s, u"\""_s + QString(1 << 20, u'x') + u"\""_s);
    QTest::newRow("row-over-the-limit") << record(QStringList{good, huge} + appended) << qint64(41)
                                        << qint64(1) << u"3: longer than 1 MiB"_s;
}

void ScanStatsTest::unreadableRows()
{
    QFETCH(QString, csv);
    QFETCH(qint64, polls);
    QFETCH(qint64, unreadable);
    QFETCH(QString, first);

    const Read result = read(csv);
    // An unreadable row does not fail the whole read; the rows around it still count.
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.report->stats.rows(), polls);
    QCOMPARE(result.report->unreadable, unreadable);
    QCOMPARE(QStringLiteral("%1: %2")
                 .arg(result.report->firstUnreadable.first().line)
                 .arg(result.report->firstUnreadable.first().why),
             first);
    // The number has to reach the text a user sees as well, not just the report's field.
    QVERIFY(summaryLines(*result.report)
                .join(u'\n')
                .contains(u"Unreadable rows, left out: "_s + QString::number(unreadable)));
}

// Unlike an unreadable row, these texts fail as a whole, because no header says where the fields
// are.
void ScanStatsTest::notAScanRecord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty") << QString() << u"no scan record in it"_s;
    // Both headers share names with a scan record: this one has time but no unit, the next one
    // unit but no time. The message has to name the one that is absent.
    QTest::newRow("exchange-log") << u"time,direction,port,device,bytes\n"_s
                                  << u"line 1 is no scan record's header: no column unit"_s;
    QTest::newRow("count-csv") << u"unit,address,status,reply_ms,stray\n"_s
                               << u"line 1 is no scan record's header: no column time"_s;
}

void ScanStatsTest::notAScanRecord()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    const Read result = read(text);
    QVERIFY(!result.ok);
    // Only the start is compared, so the message may go on after the column's name.
    QVERIFY2(result.error.startsWith(error), qPrintable(result.error));
}

void ScanStatsTest::isoTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("utcMs");
    QTest::addColumn<int>("offset");

    // Apart from the leap day, the accepted texts are this one instant written with different
    // offsets, plus 250 or 500 ms where there is a fraction.
    const qint64 noon =
        QDateTime(QDate(2026, 12, 25), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    QTest::newRow("utc-z") << u"2026-12-25T12:00:00.000Z"_s << true << noon << 0;
    QTest::newRow("ahead") << u"2026-12-25T13:00:00.250+01:00"_s << true << noon + 250 << 3600;
    // UTC is the local time minus the offset: 08:30 + 3:30 = 12:00. The offset is -(3 * 3600 + 30
    // * 60) = -12600 s.
    QTest::newRow("behind-half-hour") << u"2026-12-25T08:30:00-03:30"_s << true << noon << -12600;
    QTest::newRow("offset-without-colon") << u"2026-12-25T13:00:00+0100"_s << true << noon << 3600;
    // The digits are a decimal fraction and not a number of milliseconds: .5 is 500 ms, not 5.
    QTest::newRow("tenths") << u"2026-12-25T12:00:00.5Z"_s << true << noon + 500 << 0;
    QTest::newRow("leap-day")
        << u"2028-02-29T00:00:00Z"_s << true
        << QDateTime(QDate(2028, 2, 29), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch() << 0;
    QTest::newRow("month-13") << u"2026-13-25T12:00:00Z"_s << false << qint64(0) << 0;
    QTest::newRow("no-seconds") << u"2026-12-25T12:00Z"_s << false << qint64(0) << 0;
    // It starts with a valid time, so it is refused only if the text has to end after the Z.
    QTest::newRow("trailing-text") << u"2026-12-25T12:00:00Zulu"_s << false << qint64(0) << 0;
    QTest::newRow("empty-fraction") << u"2026-12-25T12:00:00.Z"_s << false << qint64(0) << 0;
}

void ScanStatsTest::isoTime()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, utcMs);
    QFETCH(int, offset);
    const QByteArray bytes = text.toLatin1();
    const Parsed<IsoTime> time = parseIsoTime(bytes);
    QCOMPARE(time.ok(), ok);
    if (!ok)
        return;
    QCOMPARE(time.value.utcMs, utcMs);
    QCOMPARE(time.value.offsetSeconds, offset);
    QVERIFY(time.value.hasOffset);
}

// A day of answers every 2 s goes into the same stretches as a minute, and the numbers stay
// exact.
void ScanStatsTest::boundedDrawing()
{
    QStringList rows;
    // 43200 answers, the last at second 86398. Channel 1 passes 9999 at seconds 10000, 20000 and
    // so on to 80000, which makes the 8 wraps expected below.
    for (int second = 0; second < 86400; second += 2)
        rows << answered(second, 1, second % 10000, false, 40 + second % 7);
    const Read result = read(record(rows));
    QVERIFY(result.ok);
    const TimeBuckets &buckets = result.report->buckets;
    QVERIFY(buckets.used() <= TimeBuckets::kBuckets);
    // Together the stretches have to cover the day's 86400000 ms, or the last answers would have
    // no place.
    QVERIFY(buckets.widthMs() * TimeBuckets::kBuckets >= 86400 * 1000);
    quint64 polls = 0;
    for (const TimeBuckets::Bucket &bucket : buckets.unit(1))
        polls += bucket.polls;
    // The sum over the stretches is 86400 / 2, so no poll is lost or counted twice as they widen.
    QCOMPARE(polls, quint64(43200));
    const UnitStats unit = result.report->stats.units().first();
    QCOMPARE(unit.answers, qint64(43200));
    QCOMPARE(unit.replyMin(), 40);
    QCOMPARE(unit.replyMax(), 46);
    // 40 + second % 7 takes the seven values 40 to 46 about equally often, as steps of 2 reach
    // every remainder of 7; the middle one is 43.
    QCOMPARE(unit.replyMedian(), 43.0);
    QCOMPARE(unit.channels[0].wraps, 8);
    QCOMPARE(unit.channels[0].rate(), 1.0);
}

// What a watch is told as the rows come, by the judge of the report's events: the port lost and
// back, a unit silent or answering badly for a run of polls and well again, an alarm flag that
// changed and stayed, a reset, a stall while it lasts. A lost poll asks no unit anything.
void ScanStatsTest::toldAsJudged_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("silentAfter");
    QTest::addColumn<QStringList>("told"); // "<second> <kind> <unit>/<channel>"

    {
        QStringList rows{answered(0, 1, 100), silent(0, 2), lost(1, 1), lost(2, 2), lost(3, 1)};
        rows << answered(4, 2, 104) << answered(5, 1, 105);
        QTest::newRow("port-lost-and-back")
            << rows << 3 << QStringList{u"1 portlost 0/0"_s, u"1 outage 0/0 until 4"_s};
        QTest::newRow("port-lost-to-the-end")
            << rows.first(5) << 3 << QStringList{u"1 portlost 0/0"_s, u"1 outage 0/0 until 3"_s};
    }
    {
        QStringList rows;
        for (int second = 0; second < 6; ++second)
            rows << silent(second, 2);
        rows << answered(6, 2, 106);
        QTest::newRow("unit-silent-after-three")
            << rows << 3 << QStringList{u"2 silent 2/0 since 0"_s, u"6 back 2/0 since 0"_s};
        QTest::newRow("unit-silent-after-one")
            << rows << 1 << QStringList{u"0 silent 2/0 since 0"_s, u"6 back 2/0 since 0"_s};
        QTest::newRow("two-silences-are-no-silent-unit")
            << QStringList{silent(0, 2), silent(1, 2), answered(2, 2, 102), silent(3, 2)} << 3
            << QStringList();
        QTest::newRow("lost-polls-neither-make-nor-end-a-run")
            << QStringList{silent(0, 2), lost(1, 2), silent(2, 2), lost(3, 2), silent(4, 2)} << 3
            << QStringList{u"1 portlost 0/0"_s, u"1 outage 0/0 until 2"_s, u"3 portlost 0/0"_s,
                           u"3 outage 0/0 until 4"_s, u"4 silent 2/0 since 0"_s};
    }
    QTest::newRow("unit-bad-then-good")
        << QStringList{bad(0, 1), bad(1, 1), bad(2, 1), silent(3, 1), answered(4, 1, 104)} << 3
        << QStringList{u"2 bad 1/0 since 0"_s, u"4 good 1/0 since 3"_s};
    {
        // Judged one answer late, as the report judges it: raised at 3, told when 4 agrees.
        QStringList rows;
        for (int second = 0; second < 8; ++second)
            rows << answered(second, 1, 100 + second, second >= 3 && second < 6);
        QTest::newRow("alarm-raised-and-cleared")
            << rows << 3 << QStringList{u"3 raised 1/1"_s, u"6 cleared 1/1"_s};
    }
    {
        QStringList rows = steady(1, 5000, 3);
        rows << steady(1, 0, 3, 1, 3);
        QTest::newRow("reset") << rows << 3 << QStringList{u"3 reset 1/1"_s};
    }
    {
        // Unchanged from second 10: told once past 60 s, kept as a stall when it ends.
        QStringList rows = steady(1, 100, 11);
        for (int second = 20; second <= 90; second += 10)
            rows << answered(second, 1, 110);
        rows << answered(91, 1, 111) << answered(92, 1, 112);
        QTest::newRow("stall-told-while-it-lasts")
            << rows << 3 << QStringList{u"10 stalling 1/1 until 80"_s, u"10 stall 1/1 until 90"_s};
    }
}

void ScanStatsTest::toldAsJudged()
{
    QFETCH(QStringList, rows);
    QFETCH(int, silentAfter);
    QFETCH(QStringList, told);

    ScanReport report;
    report.stats = ScanStats(60, silentAfter);
    QStringList seen;
    report.stats.setObserver([&](const ScanEvent &event) {
        // Channel 1 alone, and no wraps: the fixture counts the others on.
        if (event.channel > 1 || event.kind == ScanEvent::Kind::Wrap)
            return;
        QString line = QStringLiteral("%1 %2 %3/%4")
                           .arg(secondOf(event.atMs))
                           .arg(kindName(event.kind))
                           .arg(event.unit)
                           .arg(event.channel);
        if (event.kind == ScanEvent::Kind::Outage || event.kind == ScanEvent::Kind::Stall ||
            event.kind == ScanEvent::Kind::Stalling)
            line += QStringLiteral(" until %1").arg(secondOf(event.untilMs));
        if (event.unit > 0 && event.channel == 0)
            line += QStringLiteral(" since %1").arg(secondOf(event.untilMs));
        seen << line;
    });
    QBuffer buffer;
    buffer.setData(record(rows).toUtf8());
    buffer.open(QIODevice::ReadOnly);
    QVERIFY(readScan(buffer, report).ok());
    QCOMPARE(seen, told);
}

// The outages in the numbers, the summary and the events kept: how many, how long in all, the
// longest, and the polls each unit lost.
void ScanStatsTest::outages()
{
    QStringList rows;
    for (int second = 0; second < 20; ++second) {
        const bool gone = (second >= 4 && second < 7) || (second >= 12 && second < 17);
        rows << (gone ? lost(second, 1 + second % 2) : answered(second, 1 + second % 2, second));
    }
    const Read result = read(record(rows));
    QVERIFY(result.ok);
    const ScanStats &stats = result.report->stats;
    QCOMPARE(stats.outages(), 2);
    QCOMPARE(stats.outageMs(), 8000);
    QCOMPARE(stats.longestOutageMs(), 5000);
    const QList<UnitStats> units = stats.units();
    QCOMPARE(units.at(0).lost, 5); // seconds 4, 6, 12, 14 and 16
    QCOMPARE(units.at(1).lost, 3); // 5, 13 and 15
    QCOMPARE(units.at(0).availability(), 5.0 / 10.0);
    const QString summary = summaryLines(*result.report).join(u'\n');
    QVERIFY2(summary.contains(u"Port lost 2 times, 8.0 s in all, the longest 5.0 s"_s),
             qPrintable(summary));
    QVERIFY2(summary.contains(u"10:00:04 +01:00  port lost for 3.0 s"_s), qPrintable(summary));
    QVERIFY2(summary.contains(u"lost  available"_s), qPrintable(summary));
}

// This main needs no display. The moc output is included after it because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ScanStatsTest)
#include "tst_scanstats.moc"
