#include "link/link.h"
#include "tests/support/fakeport.h"
#include "tests/support/formcontrols.h"
#include "tests/support/privateruntimedir.h"

#include "network/form1.h"
#include "single/form1.h"

#include <QAbstractButton>
#include <QTest>
#include <QTimer>
#include <functional>

using kvt::test::box;
using kvt::test::click;
using kvt::test::FakePort;

namespace {

constexpr int kClicks = 64;

// Clicks the controls in turn, each from a timer that fires inside the reply wait of the one
// before, so that the n-th click runs n levels deep; returns when the first click's handler
// has returned. Records the deepest reply wait. The clicks are the program's own
// (QAbstractButton::click), which no bound refuses; a user's are refused past the bound.
// `then`, when given, runs inside the innermost wait.
int clickNested(QWidget &form, const QStringList &controls, std::function<void()> then = {})
{
    int deepest = 0;
    std::function<void(int)> click = [&](int index) {
        if (index + 1 < controls.size()) {
            QTimer::singleShot(2, &form, [&click, index] { click(index + 1); });
        } else if (then) {
            QTimer::singleShot(5, &form, then);
        }
        QTimer::singleShot(
            1, &form, [&deepest] { deepest = std::max(deepest, kvt::link::replyWaitDepth()); });
        form.findChild<QAbstractButton *>(controls.at(index))->click();
    };
    click(0);
    return deepest;
}

// The port operations in the order they came, "write" and "read" only.
QStringList writesAndReads(const FakePort &port)
{
    QStringList order;
    for (const QString &entry : port.log()) {
        if (entry.startsWith(u"write") || entry.startsWith(u"read"))
            order << entry.section(u' ', 0, 0);
    }
    return order;
}

} // namespace

// Sixty-four commands, each clicked while the one before waits for its reply, on a line where
// no unit answers: every one runs to its end inside the wait it interrupted, and the nesting
// unwinds without a crash, a lost command or a wait left behind. A user's click past the bound
// on the nesting: only a command is refused, the Auto Scan toggle ends the scan.
class NestedClicksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nestedSixtyFourDeep_data();
    void nestedSixtyFourDeep();
    void userClicksAboveTheBound();

private:
    kvt::test::PrivateRuntimeDir m_runtime;
};

void NestedClicksTest::nestedSixtyFourDeep_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("commands");

    // The same three frames from both: kvtnet's unit number box starts at "1".
    QTest::newRow("kvt1-return-count-calibrate-reset")
        << "kvt1" << QStringList{"Command1", "Command4", "Command5"};
    QTest::newRow("kvtnet-return-count-calibrate-reset")
        << "kvtnet" << QStringList{"Command1", "Command2", "Command3"};
}

void NestedClicksTest::nestedSixtyFourDeep()
{
    QFETCH(QString, program);
    QFETCH(QStringList, commands);

    FakePort port;
    std::unique_ptr<QWidget> form;
    if (program == QLatin1String("kvt1")) {
        auto single = std::make_unique<kvt::single::Form1>(port);
        single->Form_Load();
        form = std::move(single);
    } else {
        form = std::make_unique<kvt::network::Form1>(port);
    }
    form->show();

    const QList<QByteArray> frames = {"\x02(P12/01C001/06)\r\n", "\x02(P12/01T001/06)\r\n",
                                      "\x02(P12/01R000/06)\r\n"};
    QStringList clicks;
    QList<QByteArray> sent;
    for (int i = 0; i < kClicks; ++i) {
        clicks << commands.at(i % commands.size());
        sent << frames.at(i % frames.size());
    }
    const int deepest = clickNested(*form, clicks);

    QCOMPARE(deepest, kClicks);
    QCOMPARE(kvt::link::replyWaitDepth(), 0);
    // All 64 frames went out before the innermost wait ended, and each wait then read once.
    QCOMPARE(writesAndReads(port), QStringList(kClicks, QStringLiteral("write")) +
                                       QStringList(kClicks, QStringLiteral("read")));
    QCOMPARE(port.writes(), sent);
}

// An auto scan of four units with Return Count clicked again in each reply wait, until the
// innermost wait runs above the bound. There the user clicks Return Count (refused: it would
// nest deeper) and Auto Scan (delivered): the flag reads "Off", every scan ends after its
// poll, and no frame goes out beyond one poll per level.
void NestedClicksTest::userClicksAboveTheBound()
{
    FakePort port;
    kvt::network::Form1 form(port);
    form.show();
    box(form, "Text5")->setText(QStringLiteral("4"));
    box(form, "Text1")->setText(QStringLiteral("On"));

    const int levels = kvt::link::kMaxReplyWaitNesting + 1;
    int depthOfUserClicks = 0;
    const int deepest = clickNested(form, QStringList(levels, QStringLiteral("Command1")), [&] {
        depthOfUserClicks = kvt::link::replyWaitDepth();
        click(form.findChild<QWidget *>(QStringLiteral("Command1")));
        click(form.findChild<QWidget *>(QStringLiteral("Command4")));
    });

    QCOMPARE(deepest, levels);
    QVERIFY(kvt::link::refusesDeeperCommands(depthOfUserClicks));
    QCOMPARE(box(form, "Text1")->text(), QStringLiteral("Off"));
    QCOMPARE(port.writes().size(), levels);
    QCOMPARE(kvt::link::replyWaitDepth(), 0);
}

QTEST_MAIN(NestedClicksTest)
#include "tst_nestedclicks.moc"
