// Every command of the unit's command table, as the programs frame it, as a unit answers it and
// as kvtctl judges the answer: a row each, taken from the table, so a command added to it is
// tested here without a row written by hand.
#include "core/commandtable.h"
#include "core/frames.h"
#include "ctl/answerjudge.h"
#include "sim/frameparser.h"
#include "sim/unitnetwork.h"

#include <QTest>

using kvt::core::Command;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(kvt::core::Command)

class CommandTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framedAnsweredAndJudgedAlike_data();
    void framedAnsweredAndJudgedAlike();
};

void CommandTableTest::framedAnsweredAndJudgedAlike_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("unit");

    for (const Command command : kvt::core::kCommands) {
        const QString name = kvt::ctl::commandName(command).toLower().replace(u' ', u'-');
        // The addresses of one, two and three digits, whose acknowledgements differ in length.
        for (const QString &unit : {u"1"_s, u"10"_s, u"999"_s})
            QTest::addRow("%s-unit-%s", qPrintable(name), qPrintable(unit)) << command << unit;
    }
}

void CommandTableTest::framedAnsweredAndJudgedAlike()
{
    QFETCH(Command, command);
    QFETCH(QString, unit);

    // A channel text is read only by a command whose argument is a channel.
    const kvt::ctl::Request request{command, unit, u"003"_s};
    const QByteArray frame = kvt::ctl::frame(request);
    QCOMPARE(kvt::core::frameUnit(frame), unit);

    kvt::sim::FrameParser parser;
    const QByteArrayList bodies = parser.feed(frame);
    QCOMPARE(bodies.size(), 1);
    kvt::sim::UnitNetwork units({1, 10, 999});
    const QByteArray answer = units.answer(bodies.first(), 0ms);
    QCOMPARE(answer.size(), kvt::ctl::answerBytes(request));

    const kvt::ctl::Verdict verdict = kvt::ctl::judgeAnswer(request, answer);
    QCOMPARE(verdict.problem, QString());
    QVERIFY(verdict.good());
}

QTEST_GUILESS_MAIN(CommandTableTest)
#include "tst_commandtable.moc"
