// kvtctl's strict exchange on a recording port: RTS keyed only around the frame on RS-485,
// bytes waiting beforehand never taken for the answer, the answer's end, and a flood bounded.
#include "ctl/exchange.h"
#include "tests/support/fakeport.h"

#include <QTest>

using kvt::ctl::Exchanged;
using kvt::ctl::StrictExchange;

namespace {

// Plays the unit through a FakePort: its write handler supplies the reply once exchange() has sent
// the frame, so a reply cannot be there early. Each test opens the port and installs the handler
// before the exchange, then compares the returned Exchanged with the bytes fed in. The last test
// makes two calls on one StrictExchange, to see what carries over.
const QByteArray kFrame = "\x02(P12/01C001/06)\r\n";
// 64 bytes with STX, CR and LF; the table-driven tests pass this length as the third argument to
// exchange().
const QByteArray kAnswer = "\x02(P12/01C1348,1459,1570,1681,1792,1903,2014,2125,A00000000/06)\r\n";

} // namespace

class StrictExchangeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keying_data();
    void keying();
    void answers_data();
    void answers();
    void bytesAfterTheAnswerAreStrayNextTime();
    void shortAnswerReadToItsEnd_data();
    void shortAnswerReadToItsEnd();
};

void StrictExchangeTest::keying_data()
{
    QTest::addColumn<bool>("rs485");
    QTest::addColumn<QStringList>("operations");

    // The log shows control bytes by name, so this text has to change together with kFrame.
    const QString write = QStringLiteral("write <STX>(P12/01C001/06)<CR><LF>");
    QTest::newRow("rs485-raised-for-the-frame-only")
        << true << QStringList{QStringLiteral("rts on"), write, QStringLiteral("rts off")};
    QTest::newRow("rs232-never-touches-rts") << false << QStringList{write};
}

void StrictExchangeTest::keying()
{
    QFETCH(bool, rs485);
    QFETCH(QStringList, operations);

    kvt::test::FakePort port;
    port.open();
    port.onWrite([&port](const QByteArray &) { port.arrive(kAnswer, 5); });
    // Cleared after open() but before StrictExchange is built, so an RTS change made by its
    // constructor would be caught too.
    port.clearLog();
    StrictExchange line(port, rs485);
    const Exchanged exchanged = line.exchange(kFrame, 1.0, kAnswer.size());
    QCOMPARE(exchanged.answer, kAnswer);
    QStringList seen;
    for (const QString &entry : port.log()) {
        if (entry.startsWith(u"rts") || entry.startsWith(u"write"))
            seen << entry;
    }
    QCOMPARE(seen, operations);
    QVERIFY(!port.rts());
}

void StrictExchangeTest::answers_data()
{
    QTest::addColumn<QByteArray>("waiting"); // before the frame goes out
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<qint64>("stray");
    QTest::addColumn<qint64>("dropped");
    QTest::addColumn<bool>("ended");

    // The counts are wrapped in qint64 because Qt Test requires a value's type to match its
    // column's exactly.
    QTest::newRow("healthy") << QByteArray() << kAnswer << kAnswer << qint64(0) << qint64(0)
                             << true;
    QTest::newRow("late-bytes-waiting-are-stray")
        << QByteArray("\xff" + kAnswer) << kAnswer << kAnswer << qint64(kAnswer.size() + 1)
        << qint64(0) << true;
    // The echoed frame has a closing bracket and CR LF of its own. All 18 + 64 = 82 bytes must
    // come back, though 64 is passed as the third argument.
    QTest::newRow("echo-is-not-the-end")
        << QByteArray() << kFrame + kAnswer << kFrame + kAnswer << qint64(0) << qint64(0) << true;
    // 20 bytes stop after the first digit of the third count, before any closing bracket.
    QTest::newRow("cut-off-at-the-limit")
        << QByteArray() << kAnswer.left(20) << kAnswer.left(20) << qint64(0) << qint64(0) << false;
    QTest::newRow("silence") << QByteArray() << QByteArray() << QByteArray() << qint64(0)
                             << qint64(0) << false;
    // Bytes past the bound are counted, so kept and dropped still add up to 100000.
    QTest::newRow("flood-kept-to-the-bound")
        << QByteArray() << QByteArray(100000, 'x')
        << QByteArray(StrictExchange::kMaxAnswerBytes, 'x') << qint64(0)
        << qint64(100000 - StrictExchange::kMaxAnswerBytes) << false;
}

void StrictExchangeTest::answers()
{
    QFETCH(QByteArray, waiting);
    QFETCH(QByteArray, response);
    QFETCH(QByteArray, answer);
    QFETCH(qint64, stray);
    QFETCH(qint64, dropped);
    QFETCH(bool, ended);

    kvt::test::FakePort port;
    port.open();
    port.arrive(waiting);
    port.onWrite([&](const QByteArray &) {
        if (!response.isEmpty())
            port.arrive(response, 5);
    });
    StrictExchange line(port, false);
    const Exchanged exchanged = line.exchange(kFrame, 0.3, kAnswer.size());
    QCOMPARE(exchanged.answer, answer);
    QCOMPARE(exchanged.strayBefore, stray);
    QCOMPARE(exchanged.dropped, dropped);
    QCOMPARE(exchanged.ended, ended);
    // Ended at the answer's end, or just past the limit: loosely.
    QVERIFY2(exchanged.seconds < (ended ? 0.25 : 1.0),
             qPrintable(QString::number(exchanged.seconds)));
    // 0.3 is the limit given to exchange(): without an end it waits the limit out, even when a
    // flood has filled the answer.
    if (!ended)
        QVERIFY(exchanged.seconds > 0.3);
}

void StrictExchangeTest::bytesAfterTheAnswerAreStrayNextTime()
{
    kvt::test::FakePort port;
    port.open();
    int writes = 0;
    port.onWrite([&](const QByteArray &) {
        // Only the first write is answered, so the second call finds just the two leftover bytes
        // and must report them as stray.
        if (writes++ == 0)
            port.arrive(kAnswer + "\xff\xfe", 5);
    });
    StrictExchange line(port, false);
    QCOMPARE(line.exchange(kFrame, 0.3).answer, kAnswer);
    const Exchanged next = line.exchange(kFrame, 0.1);
    QCOMPARE(next.strayBefore, qint64(2));
    QCOMPARE(next.answer, QByteArray());
}

void StrictExchangeTest::shortAnswerReadToItsEnd_data()
{
    QTest::addColumn<QByteArrayList>("pieces"); // the unit's answer, as it comes
    QTest::addColumn<QList<int>>("afterMs");    // each piece's arrival after the frame
    QTest::addColumn<double>("limit");
    QTest::addColumn<QByteArray>("answer"); // what it holds at least: what came by the limit

    const QByteArray lfForStx = '\n' + kAnswer.mid(1);
    QTest::newRow("stx-garbled-into-lf")
        << QByteArrayList{lfForStx.left(1), lfForStx.mid(1, 30), lfForStx.mid(31)}
        << QList<int>{5, 35, 65} << 0.5 << lfForStx;
    // The rest, after the limit, is stray before the next frame (loaded, the machine may take it
    // in before it sees the limit has passed).
    QTest::newRow("rest-after-the-limit")
        << QByteArrayList{kAnswer.left(20), kAnswer.mid(20, 20), kAnswer.mid(40)}
        << QList<int>{5, 130, 160} << 0.1 << kAnswer.left(20);
    QTest::newRow("short-then-quiet") << QByteArrayList{"\x02(P12/01C\r\n"} << QList<int>{5} << 0.5
                                      << QByteArray("\x02(P12/01C\r\n");
}

// The rest of an answer cut short is the same unit's: the next frame waits for it, and the next
// unit's answer is never made of it.
void StrictExchangeTest::shortAnswerReadToItsEnd()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(QList<int>, afterMs);
    QFETCH(double, limit);
    QFETCH(QByteArray, answer);

    kvt::test::FakePort port;
    port.open();
    int writes = 0;
    port.onWrite([&](const QByteArray &) {
        if (writes++ > 0)
            return; // the next unit is silent
        for (qsizetype i = 0; i < pieces.size(); ++i)
            port.arrive(pieces.at(i), afterMs.at(i));
    });
    StrictExchange line(port, true);
    const Exchanged first = line.exchange(kFrame, limit, kAnswer.size());
    QVERIFY2(first.answer.startsWith(answer), first.answer.constData());
    // The next frame went out after the last piece: all of them came before it.
    const Exchanged next = line.exchange(kFrame, 0.1, kAnswer.size());
    QCOMPARE(next.answer, QByteArray());
    QCOMPARE(first.answer.size() + next.strayBefore, pieces.join().size());
}

QTEST_GUILESS_MAIN(StrictExchangeTest)
#include "tst_strictexchange.moc"
