// The strict judge of answers, on answers as they come off the line.
#include "ctl/answerjudge.h"

#include <QTest>

using kvt::ctl::Command;
using kvt::ctl::Request;
using kvt::ctl::Verdict;

namespace {

// Eight counts of four digits, each with its comma, make 40 bytes, and channel n starts at byte 5
// * (n - 1). A replacement should keep this layout unless the row is about the length.
const QByteArray kCounts = "1348,1459,2058,1681,1792,1903,2014,2125,";

// Builds an answer to a count command, by default a good one from unit 1; a row replaces just the
// part it wants to spoil. The length is 6 bytes up to the slash, 3 of name, 40 of counts, the
// marker A, 8 flags and 6 of ending: 64.
QByteArray countAnswer(const QByteArray &name = "01C", const QByteArray &counts = kCounts,
                       const QByteArray &flags = "00001000", const QByteArray &end = "/06)\r\n")
{
    return "\x02(P12/" + name + counts + 'A' + flags + end;
}

// Puts another count in the place of one channel. Channel 3 starts at byte 5 * 2 = 10, and four
// bytes are replaced, so its comma stays. The new count must have four characters too, or
// everything behind it would move.
QByteArray withCount(int channel, const QByteArray &count)
{
    QByteArray counts = kCounts;
    counts.replace(5 * (channel - 1), 4, count);
    return countAnswer("01C", counts);
}

// The answer to calibrate or reset: the command as sent, then a text. With 6 characters of command
// and 16 of text it is 6 + 6 + 1 + 16 + 6 = 35 bytes long.
QByteArray acknowledgement(const QByteArray &command, const QByteArray &text)
{
    return "\x02(P12/" + command + '/' + text + "/06)\r\n";
}

// The problem text expected when all eight separators are the same wrong character: one sentence
// per channel, in channel order, joined as the judge joins several faults.
QString everySeparator(char separator)
{
    QStringList problems;
    for (int channel = 1; channel <= 8; ++channel)
        problems << QStringLiteral("the separator after channel %1 is '%2', not ','")
                        .arg(channel)
                        .arg(QLatin1Char(separator));
    return problems.join(QStringLiteral("; "));
}

Request request(Command command, const QString &unit = QStringLiteral("1"),
                const QString &channel = QString())
{
    return Request{command, unit, channel};
}

} // namespace

// Declared at global scope, outside the unnamed namespace, so that the types can be columns of a
// test table and be fetched from it.
Q_DECLARE_METATYPE(kvt::ctl::Request)
Q_DECLARE_METATYPE(kvt::ctl::Verdict::Kind)

class AnswerJudgeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frames_data();
    void frames();
    void judges_data();
    void judges();
    void decodesAGoodCountAnswer();
};

void AnswerJudgeTest::frames_data()
{
    QTest::addColumn<Request>("sent");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("count-unit-1") << request(Command::ReturnCount)
                                  << QByteArray("\x02(P12/01C001/06)\r\n");
    QTest::newRow("count-unit-10-three-character-address")
        << request(Command::ReturnCount, QStringLiteral("10"))
        << QByteArray("\x02(P12/010C001/06)\r\n");
    QTest::newRow("calibrate-unit-4") << request(Command::Calibrate, QStringLiteral("4"))
                                      << QByteArray("\x02(P12/04T001/06)\r\n");
    QTest::newRow("reset-all") << request(Command::Reset, QStringLiteral("1"),
                                          QStringLiteral("000"))
                               << QByteArray("\x02(P12/01R000/06)\r\n");
}

void AnswerJudgeTest::frames()
{
    QFETCH(Request, sent);
    QFETCH(QByteArray, frame);
    QCOMPARE(kvt::ctl::frame(sent), frame);
}

void AnswerJudgeTest::judges_data()
{
    QTest::addColumn<Request>("sent");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<Verdict::Kind>("kind");
    QTest::addColumn<QString>("problem");

    const Request count = request(Command::ReturnCount);
    const Request calibrate = request(Command::Calibrate);
    const Request resetThree = request(Command::Reset, QStringLiteral("1"), QStringLiteral("003"));
    const auto good = Verdict::Kind::Good;
    const auto bad = Verdict::Kind::Bad;

    QTest::newRow("count-good") << count << countAnswer() << good << QString();
    // Unit 10 is sent as "010C001", but an answer has room for three characters of name. They are
    // "010", without the command letter, and the answer keeps its 64 bytes.
    QTest::newRow("count-unit-10-named-by-its-address-cut-to-three")
        << request(Command::ReturnCount, QStringLiteral("10")) << countAnswer("010") << good
        << QString();
    QTest::newRow("silence") << count << QByteArray() << Verdict::Kind::Silent << QString();
    QTest::newRow("count-letter-in-a-count")
        << count << withCount(3, "20s8") << bad
        << QStringLiteral("channel 3 count '20s8' is not four digits");
    // The literal is split because a hex escape takes in every hex digit that follows: "\x013"
    // would be one byte, not the byte 01 and the digit 3.
    QTest::newRow("count-control-character-in-a-count")
        << count
        << withCount(6, "19\x01"
                        "3")
        << bad << QStringLiteral("channel 6 count '19<01>3' is not four digits");
    QTest::newRow("separators-semicolons")
        << count << countAnswer("01C", "1111;1222;1333;1444;1555;1666;1777;1888;") << bad
        << everySeparator(';');
    // The fields are found by position, not by looking for commas. The 7 stands where the
    // separator after 1459 belongs, and the counts behind it are still read from their own places
    // and found good.
    QTest::newRow("separator-a-digit")
        << count << countAnswer("01C", "1348,145972058,1681,1792,1903,2014,2125,") << bad
        << QStringLiteral("the separator after channel 2 is '7', not ','");
    QTest::newRow("separator-a-point")
        << count << countAnswer("01C", "1348,1459,2058,1681,1792,1903,2014,2125.") << bad
        << QStringLiteral("the separator after channel 8 is '.', not ','");
    QTest::newRow("flag-neither-zero-nor-one")
        << count << countAnswer("01C", kCounts, "0000x000") << bad
        << QStringLiteral("channel 5 alarm flag 'x' is not 0 or 1");
    QTest::newRow("alarm-marker-lower-case")
        << count << QByteArray(countAnswer()).replace('A', 'a') << bad
        << QStringLiteral("the alarm marker is 'a', not 'A'");
    // The answer behind the stray byte is faultless and is read from its STX, so the stray byte is
    // the one problem named; it is enough to make the verdict bad.
    QTest::newRow("stray-leading-byte")
        << count << "\xff" + countAnswer() << bad
        << QStringLiteral("1 stray byte in front of the answer (<FF>)");
    QTest::newRow("another-unit-answered")
        << count << countAnswer("02C") << bad
        << QStringLiteral("the answer names '02C', but '01C' was sent to unit 1");
    // A short answer gets this one message; the fields missing from it are not listed as faults of
    // their own.
    QTest::newRow("cut-off-by-the-limit")
        << count << countAnswer().left(30) << bad
        << QStringLiteral("the answer stops after 30 of its 64 bytes");
    QTest::newRow("count-ending-garbled")
        << count << countAnswer("01C", kCounts, "00001000", "/06-\r\n") << bad
        << QStringLiteral("the answer ends '/06-<CR><LF>', not '/06)<CR><LF>'");
    // Judging goes on after the first fault, and the problems are named in the order in which they
    // stand in the answer.
    QTest::newRow("two-faults-both-named")
        << count << QByteArray(withCount(1, "13 8")).replace("A00001000", "A0000100?") << bad
        << QStringLiteral("channel 1 count '13 8' is not four digits; channel 8 alarm flag '?' "
                          "is not 0 or 1");
    QTest::newRow("no-stx-at-all") << count << QByteArray("\xff\xfe") << bad
                                   << QStringLiteral("'<FF><FE>' is no answer: it has no STX");
    // The echo has an STX and a proper ending, so it is recognised by being equal to the frame
    // sent.
    QTest::newRow("echo-only") << count << QByteArray("\x02(P12/01C001/06)\r\n") << bad
                               << QStringLiteral("only the echo of the frame sent came back");
    // Even with a good answer behind it, an echo makes the verdict bad.
    QTest::newRow("echo-then-answer")
        << count << "\x02(P12/01C001/06)\r\n" + countAnswer() << bad
        << QStringLiteral("the frame sent came back as an echo in front of the answer");

    QTest::newRow("calibrate-acknowledged")
        << calibrate << acknowledgement("01T001", "CALIBRATION DONE") << good << QString();
    QTest::newRow("reset-acknowledged")
        << resetThree << acknowledgement("01R003", "COUNT RESET DONE") << good << QString();
    // Both acknowledgements are 35 bytes long, so the length cannot tell them apart. The name and
    // the text do, and both are reported.
    QTest::newRow("late-calibrate-answer-is-not-the-reset-answer")
        << resetThree << acknowledgement("01T001", "CALIBRATION DONE") << bad
        << QStringLiteral("the answer names '01T001', but '01R003' was sent to unit 1; "
                          "'/CALIBRATION DONE' is not the acknowledgement 'COUNT RESET DONE'");
    QTest::newRow("acknowledgement-text-garbled")
        << calibrate << acknowledgement("01T001", "CALIBRATION DONF") << bad
        << QStringLiteral("'/CALIBRATION DONF' is not the acknowledgement 'CALIBRATION DONE'");
    // The name is compared over the six characters of the command sent, so here it is "01C" and
    // the first three digits of the count 1348.
    QTest::newRow("count-answer-to-calibrate")
        << calibrate << countAnswer() << bad
        << QStringLiteral("the answer names '01C134', but '01T001' was sent to unit 1; the "
                          "answer is 64 bytes long, not 35");
}

void AnswerJudgeTest::judges()
{
    QFETCH(Request, sent);
    QFETCH(QByteArray, answer);
    QFETCH(Verdict::Kind, kind);
    QFETCH(QString, problem);

    const Verdict verdict = kvt::ctl::judgeAnswer(sent, answer);
    // The text is compared first: if a row fails, its problem is shown before the kind is looked
    // at.
    QCOMPARE(verdict.problem, problem);
    QCOMPARE(verdict.kind, kind);
}

void AnswerJudgeTest::decodesAGoodCountAnswer()
{
    // Flags 1, 5 and 8 are set, a pattern that reads differently backwards, so a reversed order of
    // channels would be noticed.
    const Verdict verdict = kvt::ctl::judgeAnswer(request(Command::ReturnCount),
                                                  countAnswer("01C", kCounts, "10001001"));
    QVERIFY(verdict.good());
    // Index 2 is channel 3, as the arrays start at 0 and the channels at 1; the digits are kept as
    // text.
    QCOMPARE(verdict.counts[2], QStringLiteral("2058"));
    QCOMPARE(verdict.counts[7], QStringLiteral("2125"));
    const std::array<bool, 8> alarms{true, false, false, false, true, false, false, true};
    QCOMPARE(verdict.alarms, alarms);
}

QTEST_GUILESS_MAIN(AnswerJudgeTest)
#include "tst_answerjudge.moc"
