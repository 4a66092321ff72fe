/*
 * Tests the two waits of the link layer, CollectReply and HoldPause: when they end, in which order
 * they process events, count bytes and read the clock, and what happens when one runs inside
 * another. A scripted clock makes limits exact and shows the number of tests by its readings,
 * while a counting clock keeps real time. The remaining tests use real timers and measure elapsed
 * time. A clock helper has to be made before the wait it observes and stay alive until the wait
 * has returned.
 */
#include "link/clock.h"
#include "link/link.h"
#include "tests/support/fakeport.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Hands out the scripted clock readings in order; past the script every reading is one second
// later than the one before, beyond any limit. `order`, when given, gets "clock" per reading.
class ScriptedClock {
public:
    explicit ScriptedClock(QList<double> readings, QStringList *order = nullptr)
        : m_readings(std::move(readings))
        , m_order(order)
        , m_override([this] { return read(); })
    {
    }

    int reads() const { return m_reads; }

private:
    double read()
    {
        if (m_order)
            m_order->append(u"clock"_s);
        // After the script {10.0, 10.5, 10.6} a fourth reading gives 11.6. A wait that reads too
        // often thus still ends, and the count of readings gives it away.
        m_last = m_reads < m_readings.size() ? m_readings.at(m_reads) : m_last + 1.0;
        ++m_reads;
        return m_last;
    }

    QList<double> m_readings;
    QStringList *m_order;
    int m_reads = 0;
    double m_last = 0.0;
    // Declared last, so it is built after the members its callback uses and destroyed before them.
    // The callback holds this object's address, so the object must stay where it is.
    kvt::link::ClockOverride m_override;
};

// Counts the readings of the real clock.
class CountingClock {
public:
    CountingClock()
        : m_override([this] {
            // Time still runs as usual, in seconds like the limits, so real timers and holds work
            // alongside the count.
            ++m_reads;
            return std::chrono::duration<double>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        })
    {
    }
    int reads() const { return m_reads; }

private:
    int m_reads = 0;
    kvt::link::ClockOverride m_override;
};

// The fake, with each byte count also entered into a shared order of events.
class OrderedPort : public kvt::test::FakePort {
public:
    explicit OrderedPort(QStringList &order)
        : m_order(order)
    {
    }
    qint64 bytesWaiting() override
    {
        m_order.append(u"count"_s);
        return FakePort::bytesWaiting();
    }

private:
    QStringList &m_order;
};

// The smallest step past a value, which checks the limit at its very edge.
double justAbove(double value)
{
    return std::nextafter(value, std::numeric_limits<double>::infinity());
}

} // namespace

class WaitsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void byteThreshold_data();
    void byteThreshold();
    void strictLimit_data();
    void strictLimit();
    void turnOrder_data();
    void turnOrder();
    void bytesSeenAsTheyArrive();
    void clickDuringWaitRunsInside();
    void holdInsideWaitEndsItAtNextTest();
    void holdProcessesNothing();
    void nestingBound_data();
    void nestingBound();
    void deepNestingStillProcessesEvents();
};

void WaitsTest::byteThreshold_data()
{
    QTest::addColumn<int>("moreThan");
    QTest::addColumn<int>("waiting");
    QTest::addColumn<bool>("endsAtFirstTest");

    // The pairs sit on both sides of each threshold: a count equal to moreThan goes on waiting,
    // one byte more ends it.
    QTest::newRow("kvt1-64-ends") << 63 << 64 << true;
    QTest::newRow("kvt1-63-waits-out-limit") << 63 << 63 << false;
    QTest::newRow("kvtnet-count-79-ends") << 78 << 79 << true;
    QTest::newRow("kvtnet-count-78-waits-out-limit") << 78 << 78 << false;
    QTest::newRow("kvtnet-service-35-ends") << 34 << 35 << true;
    QTest::newRow("kvtnet-service-34-waits-out-limit") << 34 << 34 << false;
    QTest::newRow("nothing-waiting") << 34 << 0 << false;
}

void WaitsTest::byteThreshold()
{
    QFETCH(int, moreThan);
    QFETCH(int, waiting);
    QFETCH(bool, endsAtFirstTest);

    kvt::test::FakePort port;
    port.open();
    port.arrive(QByteArray(waiting, 'x'));
    // start, then a reading equal to the limit, then one past it
    const ScriptedClock clock({10.0, 10.5, 10.6});
    const QString reply = kvt::link::CollectReply(port, 0.5, qint16(moreThan));
    // A wait that runs out still hands over what has come: 63 bytes in the 63 row.
    QCOMPARE(reply.size(), waiting);
    // One reading starts the wait and each test takes one more. With enough bytes the test at 10.5
    // ends it, making 2. With too few, 10.5 is exactly the limit and goes on, and 10.6 ends it,
    // making 3.
    QCOMPARE(clock.reads(), endsAtFirstTest ? 2 : 3);
    QCOMPARE(port.bytesWaiting(), 0);
}

void WaitsTest::strictLimit_data()
{
    QTest::addColumn<bool>("hold");
    QTest::addColumn<QList<double>>("readings");
    QTest::addColumn<int>("reads");

    // 100.0, 0.25 and their sum are exact in binary, so "equal to the limit" holds without
    // rounding.
    const double end = 100.25;
    // Four readings: the start, two at the limit that go on, and one just above it that ends the
    // wait.
    QTest::newRow("reply-reading-equal-to-limit-goes-on")
        << false << QList<double>{100.0, end, end, justAbove(end)} << 4;
    QTest::newRow("reply-first-reading-past-limit-ends")
        << false << QList<double>{100.0, justAbove(end)} << 2;
    QTest::newRow("hold-reading-equal-to-limit-goes-on")
        << true << QList<double>{100.0, end, end, justAbove(end)} << 4;
    QTest::newRow("hold-first-reading-past-limit-ends")
        << true << QList<double>{100.0, justAbove(end)} << 2;
}

void WaitsTest::strictLimit()
{
    QFETCH(bool, hold);
    QFETCH(QList<double>, readings);
    QFETCH(int, reads);

    kvt::test::FakePort port;
    port.open();
    const ScriptedClock clock(readings);
    if (hold)
        kvt::link::HoldPause(0.25);
    else
        QCOMPARE(kvt::link::CollectReply(port, 0.25, 63), QString());
    QCOMPARE(clock.reads(), reads);
}

void WaitsTest::turnOrder_data()
{
    QTest::addColumn<int>("waiting");
    QTest::addColumn<QStringList>("expected");

    // The pending event runs before the first test, even when enough bytes wait already,
    // and each test counts the bytes before it reads the clock.
    QTest::newRow("enough-bytes-waiting-at-start")
        << 64 << QStringList{u"clock"_s, u"event"_s, u"count"_s, u"clock"_s};
    // The reading of 10.5 equals the limit, so a second count and reading follow. The event was
    // posted once and shows up once.
    QTest::newRow("too-few-bytes-waiting") << 63 << QStringList{u"clock"_s, u"event"_s, u"count"_s,
                                                                u"clock"_s, u"count"_s, u"clock"_s};
}

void WaitsTest::turnOrder()
{
    QFETCH(int, waiting);
    QFETCH(QStringList, expected);

    QStringList order;
    OrderedPort port(order);
    port.open();
    port.arrive(QByteArray(waiting, 'x'));
    // A queued call runs when the wait processes events, so its place in the list shows where that
    // happens.
    QMetaObject::invokeMethod(
        &port, [&order] { order.append(u"event"_s); }, Qt::QueuedConnection);
    // The clock writes to the same list as the port and the event, which puts all three in one
    // order.
    const ScriptedClock clock({10.0, 10.5, 10.6}, &order);
    QCOMPARE(kvt::link::CollectReply(port, 0.5, 63).size(), waiting);
    QCOMPARE(order, expected);
}

void WaitsTest::bytesSeenAsTheyArrive()
{
    kvt::test::FakePort port;
    port.open();
    port.arrive(QByteArray(64, 'x'), 50);
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(kvt::link::CollectReply(port, 10.0, 63).size(), 64);
    // Far below the limit: the sleeping wait woke for the arrival.
    QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
}

void WaitsTest::clickDuringWaitRunsInside()
{
    kvt::test::FakePort port;
    port.open();
    QStringList order;
    QTimer::singleShot(50, &port, [&] {
        order << u"click at depth %1"_s.arg(kvt::link::replyWaitDepth());
        port.arrive("inner");
        // The inner wait asks for more than 34 bytes and has 5, so it lasts its 50 ms and then
        // takes them. The outer wait, still running to its own limit of 300 ms, finds nothing left
        // and returns empty text.
        order << u"inner reply %1"_s.arg(kvt::link::CollectReply(port, 0.05, 34));
    });
    QElapsedTimer elapsed;
    elapsed.start();
    const QString outer = kvt::link::CollectReply(port, 0.3, 63);
    order << u"outer reply %1"_s.arg(outer);

    // The extra parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(order,
             (QStringList{u"click at depth 1"_s, u"inner reply inner"_s, u"outer reply "_s}));
    QVERIFY(elapsed.elapsed() >= 300);
    QCOMPARE(kvt::link::replyWaitDepth(), 0);
}

void WaitsTest::holdInsideWaitEndsItAtNextTest()
{
    kvt::test::FakePort port;
    port.open();
    const CountingClock clock;
    int readsAfterHold = -1;
    QTimer::singleShot(20, &port, [&] {
        // The hold starts about 20 ms into the wait and lasts 300 ms, well past the outer limit of
        // 100 ms.
        kvt::link::HoldPause(0.3);
        // Includes the hold's own readings, so that the difference taken below leaves just those
        // of the outer wait.
        readsAfterHold = clock.reads();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(kvt::link::CollectReply(port, 0.1, 63), QString());
    QVERIFY(readsAfterHold > 0);
    QVERIFY(elapsed.elapsed() >= 300);
    // The limit passed during the hold: one more test ends the wait.
    QCOMPARE(clock.reads() - readsAfterHold, 1);
}

void WaitsTest::holdProcessesNothing()
{
    kvt::test::FakePort port;
    port.open();
    bool posted = false;
    bool timer = false;
    // A posted call, a timer and arriving bytes all fall due during the hold; none may be handled
    // before it returns.
    QMetaObject::invokeMethod(
        &port, [&posted] { posted = true; }, Qt::QueuedConnection);
    QTimer::singleShot(0, &port, [&timer] { timer = true; });
    port.arrive(QByteArray(64, 'x'), 10);

    QElapsedTimer elapsed;
    elapsed.start();
    kvt::link::HoldPause(0.3);
    QVERIFY(elapsed.elapsed() >= 300);
    QVERIFY(!posted);
    QVERIFY(!timer);
    QStringList operations = port.log();
    QCOMPARE(operations, QStringList{u"open"_s});

    // Input made during the hold is handled afterwards, none of it lost.
    QTRY_VERIFY(posted && timer);
    QTRY_COMPARE(port.bytesWaiting(), 64);
}

void WaitsTest::nestingBound_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("refuses");

    QTest::newRow("outermost") << 1 << false;
    QTest::newRow("a-few-nested-commands") << 4 << false;
    // The bound itself is still allowed; refusal starts one above it.
    QTest::newRow("at-the-bound") << kvt::link::kMaxReplyWaitNesting << false;
    QTest::newRow("one-past-the-bound") << kvt::link::kMaxReplyWaitNesting + 1 << true;
}

void WaitsTest::nestingBound()
{
    QFETCH(int, depth);
    QFETCH(bool, refuses);
    QCOMPARE(kvt::link::refusesDeeperCommands(depth), refuses);
}

void WaitsTest::deepNestingStillProcessesEvents()
{
    // Timers are no user input: past the bound they still run, so a wait deep in the nesting
    // sees its bytes and its limit as any other.
    kvt::test::FakePort port;
    port.open();
    const int target = kvt::link::kMaxReplyWaitNesting + 8;
    int deepest = 0;
    std::function<void()> nest;
    // Each call starts a timer and then waits, so the timer fires inside that wait and nests the
    // next call. It is a std::function because the lambda has to name itself, and it must outlive
    // the timers that refer to it.
    nest = [&] {
        // The depth counts the waits already running, so 1 is added for the one about to start:
        // the outermost call sees 0 and records 1.
        deepest = std::max(deepest, kvt::link::replyWaitDepth() + 1);
        if (kvt::link::replyWaitDepth() + 1 < target)
            QTimer::singleShot(0, &port, [&nest] { nest(); });
        kvt::link::CollectReply(port, 0.01, 63);
    };
    nest();
    // Timers held back at the bound would have stopped the chain there, 8 levels short of the
    // target.
    QCOMPARE(deepest, target);
    QCOMPARE(kvt::link::replyWaitDepth(), 0);
}

QTEST_GUILESS_MAIN(WaitsTest)
#include "tst_waits.moc"
