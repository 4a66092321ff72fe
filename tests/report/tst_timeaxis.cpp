// The time axis of a scan's page: round steps on local time at the record's offset, never more
// ticks than asked for, however long the watch, and labels that tell the ticks apart.
#include "report/timeaxis.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

using namespace kvt::report;
using namespace Qt::Literals::StringLiterals;

class TimeAxisTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ticks_data();
    void ticks();
};

void TimeAxisTest::ticks_data()
{
    QTest::addColumn<qint64>("spanMs");
    QTest::addColumn<int>("offsetSeconds");
    QTest::addColumn<QString>("labels");

    const qint64 minute = 60000;
    const qint64 day = 1440 * minute;
    QTest::newRow("a minute") << minute << 3600 << u"10:00:00 10:00:10 10:00:20"_s;
    QTest::newRow("a day, on local hours") << day << 3600 << u"12:00 18:00 00:00"_s;
    QTest::newRow("half an hour behind UTC") << 90 * minute << -1800 << u"08:30 08:45 09:00"_s;
    QTest::newRow("a fortnight, by date") << 14 * day << 3600 << u"12-27 12-29 12-31"_s;
    // A bench PC whose clock was 56 years behind until it was set mid-watch.
    QTest::newRow("a clock set forward by years") << 56 * 365 * day << 0 << u""_s;
}

void TimeAxisTest::ticks()
{
    QFETCH(qint64, spanMs);
    QFETCH(int, offsetSeconds);
    QFETCH(QString, labels);
    const qint64 from =
        QDateTime(QDate(2026, 12, 25), QTime(9, 0), QTimeZone::utc()).toMSecsSinceEpoch() -
        (labels.isEmpty() ? spanMs : 0);
    const int most = 8;
    const QList<TimeTick> ticks = timeTicks(from, from + spanMs, offsetSeconds, most);
    QVERIFY2(ticks.size() >= 2 && ticks.size() <= most, qPrintable(QString::number(ticks.size())));
    for (qsizetype i = 1; i < ticks.size(); ++i)
        QCOMPARE(ticks[i].utcMs - ticks[i - 1].utcMs, ticks[1].utcMs - ticks[0].utcMs);
    QVERIFY(ticks.first().utcMs >= from && ticks.last().utcMs <= from + spanMs);
    if (labels.isEmpty())
        return;
    QStringList shown;
    for (qsizetype i = 0; i < 3; ++i)
        shown << ticks[i].label;
    QCOMPARE(shown.join(u' '), labels);
}

QTEST_GUILESS_MAIN(TimeAxisTest)
#include "tst_timeaxis.moc"
