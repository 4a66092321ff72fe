// kvtctl's scan report in-process: the summary's reply times, and the live table at every
// terminal width.
#include "ctl/scanoutput.h"

#include <QRegularExpression>
#include <QTest>

using kvt::ctl::UnitRecord;
using kvt::ctl::Verdict;

namespace {

UnitRecord seenUnit(int id, const QList<double> &replySeconds)
{
    UnitRecord unit;
    unit.unit = id;
    Verdict good;
    good.kind = Verdict::Kind::Good;
    for (int channel = 0; channel < kvt::core::kChannels; ++channel)
        good.counts[channel] = QString::number(1000 + channel * 111);
    kvt::ctl::Exchanged exchanged;
    for (const double seconds : replySeconds) {
        exchanged.seconds = seconds;
        kvt::ctl::record(unit, good, exchanged, 10.0);
    }
    Verdict silent;
    kvt::ctl::record(unit, silent, {}, 11.0);
    Verdict bad;
    bad.kind = Verdict::Kind::Bad;
    bad.strayInFront = 2;
    kvt::ctl::record(unit, bad, {}, 12.0);
    return unit;
}

} // namespace

class ScanOutputTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void summaryReplyTimes_data();
    void summaryReplyTimes();
    void liveTableFitsTheWidth_data();
    void liveTableFitsTheWidth();
    void summaryOfAWatchThatLostItsPort();
    void liveTableNotesFitTheHeight_data();
    void liveTableNotesFitTheHeight();
};

void ScanOutputTest::summaryReplyTimes_data()
{
    QTest::addColumn<QList<double>>("seconds");
    QTest::addColumn<QString>("row"); // polls answers silent bad stray min median max

    QTest::newRow("odd-count") << QList<double>{0.200, 0.050, 0.090}
                               << QStringLiteral("5 3 1 1 2 50 90 200");
    QTest::newRow("even-count-median-between")
        << QList<double>{0.040, 0.100, 0.060, 0.300} << QStringLiteral("6 4 1 1 2 40 80 300");
    QTest::newRow("one-answer") << QList<double>{0.071} << QStringLiteral("3 1 1 1 2 71 71 71");
    QTest::newRow("no-answer") << QList<double>{} << QStringLiteral("2 0 1 1 2 - - -");
}

void ScanOutputTest::summaryReplyTimes()
{
    QFETCH(QList<double>, seconds);
    QFETCH(QString, row);

    const QStringList lines = kvt::ctl::summary({seenUnit(7, seconds)}, 12.0, QString());
    QVERIFY2(lines.size() >= 3, qPrintable(lines.join(u'\n')));
    QCOMPARE(lines.at(2).simplified(), QStringLiteral("7 ") + row);
}

void ScanOutputTest::liveTableFitsTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("columns"); // the header's, in order

    const QStringList all{QStringLiteral("unit"), QStringLiteral("age"),    QStringLiteral("ch1"),
                          QStringLiteral("ch2"),  QStringLiteral("ch3"),    QStringLiteral("ch4"),
                          QStringLiteral("ch5"),  QStringLiteral("ch6"),    QStringLiteral("ch7"),
                          QStringLiteral("ch8"),  QStringLiteral("alarms"), QStringLiteral("ok"),
                          QStringLiteral("none"), QStringLiteral("bad"),    QStringLiteral("ms")};
    const QStringList watch{QStringLiteral("ok"), QStringLiteral("none"), QStringLiteral("bad"),
                            QStringLiteral("ms")};
    QTest::newRow("79-everything") << 79 << all;
    QTest::newRow("60-counts-from-8-down")
        << 60
        << QStringList{QStringLiteral("unit"),  QStringLiteral("age"), QStringLiteral("ch1"),
                       QStringLiteral("ch2"),   QStringLiteral("ch3"), QStringLiteral("ch4"),
                       QStringLiteral("alarms")} +
               watch;
    QTest::newRow("40-no-counts") << 40
                                  << QStringList{QStringLiteral("unit"), QStringLiteral("age"),
                                                 QStringLiteral("alarms")} +
                                         watch;
    QTest::newRow("30-alarms-before-age")
        << 30 << QStringList{QStringLiteral("unit"), QStringLiteral("age")} + watch;
    QTest::newRow("25-just-the-watch") << 25 << QStringList{QStringLiteral("unit")} + watch;
    QTest::newRow("20-ms-goes-first-of-the-watch")
        << 20
        << QStringList{QStringLiteral("unit"), QStringLiteral("ok"), QStringLiteral("none"),
                       QStringLiteral("bad")};
    QTest::newRow("11-ok-last") << 11 << QStringList{QStringLiteral("unit"), QStringLiteral("ok")};
}

void ScanOutputTest::liveTableFitsTheWidth()
{
    QFETCH(int, width);
    QFETCH(QStringList, columns);

    const QStringList lines = kvt::ctl::liveTable(
        {seenUnit(1, {0.07}), seenUnit(999, {0.2, 1.5})},
        QStringLiteral("kvtctl scan: port 3, units 1,999, round 1; Ctrl-C to stop"), 13.0, width);
    QCOMPARE(lines.size(), 4);
    for (const QString &line : lines)
        QVERIFY2(line.size() <= width,
                 qPrintable(u"%1 > %2: "_qs.arg(line.size()).arg(width) + line));
    QCOMPARE(lines.at(1).split(u' ', Qt::SkipEmptyParts), columns);
    // Each unit's row lines up under the header: as many fields.
    for (const QString &line : lines.sliced(2))
        QCOMPARE(line.split(u' ', Qt::SkipEmptyParts).size(), columns.size());
}

// The polls lost with the port count against availability, in columns of their own.
void ScanOutputTest::summaryOfAWatchThatLostItsPort()
{
    UnitRecord unit = seenUnit(7, {0.05, 0.06});
    kvt::ctl::recordLost(unit);
    kvt::ctl::recordLost(unit);
    const QString outages = QStringLiteral("Port lost 1 time, 1.0 s in all, the longest 1.0 s");
    const QStringList lines = kvt::ctl::summary({unit}, 12.0, QString(), outages);
    QCOMPARE(lines.at(1), outages);
    QCOMPARE(lines.at(2).split(u' ', Qt::SkipEmptyParts).mid(4, 2),
             (QStringList{QStringLiteral("bad"), QStringLiteral("lost")}));
    // 6 polls: 2 answers, a silence, a bad answer and 2 lost.
    QCOMPARE(lines.at(3).simplified(), QStringLiteral("7 6 2 1 1 2 33% 2 50 55 60"));
    QCOMPARE(kvt::ctl::summary({unit}, 12.0, QString()).at(1),
             QStringLiteral("unit  polls answers silent   bad  stray  min ms  median ms  max ms"));
}

void ScanOutputTest::liveTableNotesFitTheHeight_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QStringList>("notes"); // the lines under the units' rows

    const QStringList notes{QStringLiteral("unit 1 silent since 10:00:03"),
                            QStringLiteral("unit 999 channel 3 in alarm since 10:00:07"),
                            QStringLiteral("unit 999 channel 4 in alarm since 10:00:09")};
    QTest::newRow("room-for-all") << 10 << notes;
    QTest::newRow("room-for-two") << 6
                                  << QStringList{notes.at(0), QStringLiteral("... and 2 more")};
    QTest::newRow("no-room") << 4 << QStringList();
}

void ScanOutputTest::liveTableNotesFitTheHeight()
{
    QFETCH(int, height);
    QFETCH(QStringList, notes);
    const QStringList lines = kvt::ctl::liveTable(
        {seenUnit(1, {0.07}), seenUnit(999, {0.2})},
        QStringLiteral("kvtctl scan: port 3, units 1,999, round 1; Ctrl-C to stop"), 13.0, 79,
        height,
        {QStringLiteral("unit 1 silent since 10:00:03"),
         QStringLiteral("unit 999 channel 3 in alarm since 10:00:07"),
         QStringLiteral("unit 999 channel 4 in alarm since 10:00:09")});
    QVERIFY(lines.size() <= height);
    QCOMPARE(lines.mid(4), notes);
}

QTEST_GUILESS_MAIN(ScanOutputTest)
#include "tst_scanoutput.moc"
