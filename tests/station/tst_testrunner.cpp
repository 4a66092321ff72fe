// The test runner's judgement of a unit's counts: a reset read at its limit and above it, the
// limit a channel's rate raises on a slow bench, an answer two steps share taken as one
// reading, a reading too old to share, and the rates a watch writes beside its verdict.
#include "station/testrunner.h"
#include "tests/support/fakeport.h"

#include <QTest>

#include <optional>

using namespace kvt::ctl;
using namespace kvt::station;

Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// A unit 1 that acknowledges every reset and answers the Return Counts with `counts` in turn,
// the last over and over: the same count on every channel.
void answerAsUnit1(kvt::test::FakePort &port, const QStringList &counts)
{
    port.onWrite([&port, counts, n = qsizetype(0)](const QByteArray &frame) mutable {
        if (frame.contains("C001")) {
            QByteArray answer = "\x02(P12/01C";
            for (int channel = 0; channel < 8; ++channel)
                answer += counts.at(std::min(n, counts.size() - 1)).toLatin1() + ',';
            ++n;
            port.arrive(answer + "A00000000/06)\r\n", 5);
        } else if (frame.contains("R000")) {
            port.arrive("\x02(P12/01R000/COUNT RESET DONE/06)\r\n", 5);
        }
    });
}

} // namespace

class TestRunnerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resetAllReadAtItsLimit_data();
    void resetAllReadAtItsLimit();
    void sharedOnlyWhileFresh_data();
    void sharedOnlyWhileFresh();
    void resetLimitFollowsTheRate_data();
    void resetLimitFollowsTheRate();
    void rateTextOnTheVerdictsSide_data();
    void rateTextOnTheVerdictsSide();
};

void TestRunnerTest::resetAllReadAtItsLimit_data()
{
    QTest::addColumn<QStringList>("before"); // what count steps before the reset read
    QTest::addColumn<bool>("alarms");        // an alarms step after them, sharing the last
    QTest::addColumn<QString>("after");      // every channel's count, after the reset
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("message"); // its start

    QTest::newRow("at-the-limit") << QStringList() << false << QStringLiteral("0005")
                                  << QStringLiteral("pass") << QString();
    QTest::newRow("above-the-limit")
        << QStringList() << false << QStringLiteral("0006") << QStringLiteral("fail")
        << QStringLiteral("after Reset all, channels 1 (0006), 2 (0006), 3 (0006), 4 (0006), "
                          "5 (0006), 6 (0006), 7 (0006), 8 (0006) read above 5");
    // "1348" read as "9348", a bit flipped that leaves a digit, would give a rate that lets a
    // unit that never reset pass.
    QTest::newRow("garbled-digit-before-no-reset")
        << QStringList{QStringLiteral("1348"), QStringLiteral("1348"), QStringLiteral("9348")}
        << false << QStringLiteral("1348") << QStringLiteral("fail")
        << QStringLiteral("after Reset all, channels 1 (1348 > ");
    // The answer the alarms step shares is one reading: taken twice, its span of no time would
    // leave the garbled span alone to give the rate.
    QTest::newRow("garbled-digit-shared-no-reset")
        << QStringList{QStringLiteral("1348"), QStringLiteral("9348")} << true
        << QStringLiteral("1348") << QStringLiteral("fail")
        << QStringLiteral("after Reset all, channels 1 (1348), 2 (1348), 3 (1348), 4 (1348), "
                          "5 (1348), 6 (1348), 7 (1348), 8 (1348) read above 5");
}

void TestRunnerTest::resetAllReadAtItsLimit()
{
    QFETCH(QStringList, before);
    QFETCH(bool, alarms);
    QFETCH(QString, after);
    QFETCH(QString, verdict);
    QFETCH(QString, message);

    kvt::test::FakePort port;
    port.open();
    answerAsUnit1(port, before + QStringList{after});
    StrictExchange line(port, false);
    kvt::station::TestRunner runner(line, QStringLiteral("1"), 0.5);
    kvt::station::TestPlan plan;
    plan.steps = QList<kvt::station::PlanStep>(before.size(), kvt::station::PlanStep{});
    if (alarms)
        plan.steps.append(kvt::station::PlanStep{PlanStep::Kind::Alarms});
    kvt::station::PlanStep resetAll;
    resetAll.kind = PlanStep::Kind::ResetAll;
    resetAll.maxCount = 5;
    plan.steps.append(resetAll);
    runner.run(plan);
    QCOMPARE(runner.steps().size(), plan.steps.size());
    QCOMPARE(port.writes().size(), before.size() + 2);
    const kvt::records::StepRecord &step = runner.steps().last();
    QCOMPARE(step.verdict, verdict);
    QVERIFY2(step.message.startsWith(message) && message.isEmpty() == step.message.isEmpty(),
             qPrintable(step.message));
    if (before.isEmpty())
        QCOMPARE(step.limit, QStringLiteral("acknowledged, then each count <= 5"));
}

// An answer is shared while it shows the unit as it is: not once longer than a reading's wait
// has passed since it came (a step begun late, as a window that held the test up between steps
// would begin it).
void TestRunnerTest::sharedOnlyWhileFresh_data()
{
    QTest::addColumn<int>("delayMs"); // from the count step's end to the alarms step's start
    QTest::addColumn<int>("frames");

    QTest::newRow("at-once") << 0 << 1;
    QTest::newRow("later-than-the-wait") << 300 << 2;
}

void TestRunnerTest::sharedOnlyWhileFresh()
{
    QFETCH(int, delayMs);
    QFETCH(int, frames);

    kvt::test::FakePort port;
    port.open();
    answerAsUnit1(port, {QStringLiteral("1348")});
    StrictExchange line(port, false);
    kvt::station::TestRunner runner(line, QStringLiteral("1"), 0.2);
    runner.setProgress(
        [delayMs](const QString &name) {
            if (name == u"alarms")
                QTest::qSleep(delayMs);
        },
        {});
    kvt::station::TestPlan plan;
    plan.steps = {kvt::station::PlanStep{PlanStep::Kind::Count},
                  kvt::station::PlanStep{PlanStep::Kind::Alarms}};
    runner.run(plan);
    QCOMPARE(port.writes().size(), frames);
    QCOMPARE(runner.failedSteps(), QStringList());
}

void TestRunnerTest::resetLimitFollowsTheRate_data()
{
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<std::optional<double>>("perSecond");
    QTest::addColumn<double>("seconds"); // since the reset went out
    QTest::addColumn<int>("limit");

    QTest::newRow("rate-unknown") << 5 << std::optional<double>() << 30.0 << 5;
    QTest::newRow("rate-under-the-floor") << 5 << std::optional<double>(8.0) << 0.5 << 5;
    QTest::newRow("slow-bench") << 5 << std::optional<double>(8.09) << 1.75 << 15;
    QTest::newRow("never-beyond-a-wrap") << 5 << std::optional<double>(1e6) << 100.0 << 10000;
}

void TestRunnerTest::resetLimitFollowsTheRate()
{
    QFETCH(int, maxCount);
    QFETCH(std::optional<double>, perSecond);
    QFETCH(double, seconds);
    QFETCH(int, limit);
    QCOMPARE(kvt::station::resetLimit(maxCount, perSecond, seconds), limit);
}

void TestRunnerTest::rateTextOnTheVerdictsSide_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QString>("text");

    QTest::newRow("inside") << 2.345678 << 1.0 << 5.0 << QStringLiteral("2.35");
    QTest::newRow("well-below") << 0.5 << 1.0 << 5.0 << QStringLiteral("0.50");
    QTest::newRow("just-below") << 0.998 << 1.0 << 100.0 << QStringLiteral("0.998");
    QTest::newRow("just-above") << 100.004 << 0.0 << 100.0 << QStringLiteral("100.004");
    QTest::newRow("at-the-floor") << 0.995 << 0.995 << 1.0 << QStringLiteral("0.995");
    QTest::newRow("a-hair-below") << 0.99999999 << 1.0 << 2.0 << QStringLiteral("0.99999999");
}

void TestRunnerTest::rateTextOnTheVerdictsSide()
{
    QFETCH(double, rate);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QString, text);
    QCOMPARE(kvt::station::rateText(rate, low, high), text);
}

QTEST_GUILESS_MAIN(TestRunnerTest)
#include "tst_testrunner.moc"
