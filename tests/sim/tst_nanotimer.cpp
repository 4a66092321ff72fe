#include "sim/nanotimer.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

// The simulated line's wake-up: it fires once per start, the latest start counts, and a stopped
// timer stays silent.
class NanoTimerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firesOncePerStart();
    void laterStartReplacesEarlier();
    void stopSilences();
};

void NanoTimerTest::firesOncePerStart()
{
    kvt::sim::NanoTimer timer;
    QSignalSpy fired(&timer, &kvt::sim::NanoTimer::timeout);
    timer.start(0ns); // at once, not never
    QTRY_COMPARE(fired.size(), 1);
    timer.start(200us);
    QTRY_COMPARE(fired.size(), 2);
    QTest::qWait(20);
    QCOMPARE(fired.size(), 2);
}

void NanoTimerTest::laterStartReplacesEarlier()
{
    kvt::sim::NanoTimer timer;
    QSignalSpy fired(&timer, &kvt::sim::NanoTimer::timeout);
    timer.start(1h);
    timer.start(1ms);
    QTRY_COMPARE(fired.size(), 1);
    timer.start(1ms);
    timer.start(1h);
    QTest::qWait(20);
    QCOMPARE(fired.size(), 1);
}

void NanoTimerTest::stopSilences()
{
    kvt::sim::NanoTimer timer;
    QSignalSpy fired(&timer, &kvt::sim::NanoTimer::timeout);
    timer.start(1ms);
    timer.stop();
    QTest::qWait(20);
    QCOMPARE(fired.size(), 0);
    // Expired but not yet handled when stopped: the event loop still sees the descriptor
    // readable, and nothing may fire.
    timer.start(1ms);
    QTest::qSleep(5);
    timer.stop();
    QTest::qWait(20);
    QCOMPARE(fired.size(), 0);
}

QTEST_GUILESS_MAIN(NanoTimerTest)
#include "tst_nanotimer.moc"
