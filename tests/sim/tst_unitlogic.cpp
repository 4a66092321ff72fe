// The units' side of the line without a line: bytes in, replies or silence out.
#include "core/countreply.h"
#include "sim/frameparser.h"
#include "sim/replies.h"
#include "sim/unitcommand.h"
#include "sim/unitnetwork.h"

#include <QRandomGenerator>
#include <QTest>

using kvt::sim::ChannelAlarms;
using kvt::sim::ChannelCounts;
using kvt::sim::FrameParser;
using kvt::sim::Unit;
using kvt::sim::UnitNetwork;
using namespace std::chrono_literals;

namespace {

// Puts a body between the STX and CR LF that delimit a frame on the line. The body goes in
// unchecked, so the tables can send malformed ones too.
QByteArray frame(const QByteArray &body)
{
    return '\x02' + body + "\r\n";
}

// The count reply unit `id` gives at time zero, before anything happened to it.
QByteArray countAtStart(int id, const ChannelAlarms &alarms = {})
{
    // A fresh Unit stands in for the one in the network. The two agree because run() also asks at
    // 0 ms and counts follow from the unit and the time alone, as long as nothing has reset them.
    return kvt::sim::countReply(kvt::sim::unitAddress(id), Unit(id).counts(0ms), alarms);
}

// Plays a sequence of port reads through parser and network and gathers what the units send back.
// Each inner array is one read, so a row decides where the bytes are split.
QByteArrayList run(UnitNetwork &units, const QByteArrayList &reads)
{
    // One parser serves all the reads of a call: a frame begun in one read can end in a later one,
    // and the state after an overlong frame carries over too.
    FrameParser parser;
    QByteArrayList replies;
    for (const QByteArray &read : reads) {
        for (const QByteArray &body : parser.feed(read)) {
            const QByteArray reply = units.answer(body, 0ms);
            // Silence is an empty reply. It is left out of the list, so a row that expects no
            // answer expects an empty list, not a list with an empty entry.
            if (!reply.isEmpty())
                replies.append(reply);
        }
    }
    return replies;
}

} // namespace

class UnitLogicTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void countReplyLayout_data();
    void countReplyLayout();
    void framesAndReplies_data();
    void framesAndReplies();
    void resetZeroesTheChannelsNamed_data();
    void resetZeroesTheChannelsNamed();
    void countsAdvanceAsFourDigits();
    void countWrapsFrom9999ToZero();
    void silentUnitActsWithoutAnswer();
    void unitThatIgnoresReset();
    void noiseNeverAnswered();
};

void UnitLogicTest::countReplyLayout_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<ChannelCounts>("counts");
    QTest::addColumn<ChannelAlarms>("alarms");
    QTest::addColumn<QByteArray>("expected");

    // Counts are padded to four digits (22 becomes 0022), and the alarm digits run from channel 1
    // on the left to channel 8 on the right. The length is 9 bytes up to the C, 8 x 5 for the
    // counts with their commas, 9 for the A and its digits, and 6 for the tail: 64.
    QTest::newRow("unit-1") << QByteArray("01") << ChannelCounts{1, 22, 333, 4444, 0, 9999, 70, 8}
                            << ChannelAlarms{true, false, false, false, false, false, false, true}
                            << QByteArray("\x02(P12/01C0001,0022,0333,4444,0000,9999,0070,0008,"
                                          "A10000001/06)\r\n");
    // The three-character address takes the place of "01C", so the C is missing, the first count
    // still starts at index 9 and the reply stays 64 bytes long.
    QTest::newRow("unit-10-address-cut-to-fit")
        << QByteArray("010") << ChannelCounts{} << ChannelAlarms{}
        << QByteArray("\x02(P12/0100000,0000,0000,0000,0000,0000,0000,0000,A00000000/06)\r\n");
}

void UnitLogicTest::countReplyLayout()
{
    QFETCH(QByteArray, address);
    QFETCH(ChannelCounts, counts);
    QFETCH(ChannelAlarms, alarms);
    QFETCH(QByteArray, expected);

    // The layout is checked twice: byte for byte against the table, then through the core
    // functions that a reader of the reply uses. A change to the layout has to suit both.
    const QByteArray reply = kvt::sim::countReply(address, counts, alarms);
    QCOMPARE(reply, expected);
    QCOMPARE(reply.size(), 64);
    // Read back as kvt1 reads it.
    const QString text = QString::fromLatin1(reply);
    QVERIFY(kvt::core::isCountReply(text));
    for (int channel = 1; channel <= kvt::core::kChannels; ++channel) {
        // Channels count from 1 and the arrays from 0, hence the channel - 1. The count is
        // compared as text, so lost leading zeros would fail here.
        QCOMPARE(kvt::core::channelCount(text, channel),
                 QString::number(counts[channel - 1]).rightJustified(4, u'0'));
        QCOMPARE(kvt::core::channelAlarm(text, channel), alarms[channel - 1]);
    }
}

void UnitLogicTest::framesAndReplies_data()
{
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<QByteArrayList>("expected");

    const QByteArray count1 = frame("(P12/01C001/06)");
    // One byte more than the parser keeps, and no CR LF, so that the rows below can choose what
    // follows it.
    const QByteArray overlong = '\x02' + QByteArray(FrameParser::kMaxFrameBytes + 1, 'x');

    QTest::newRow("return-count-unit-1")
        << QByteArrayList{count1} << QByteArrayList{countAtStart(1)};
    QTest::newRow("return-count-unit-10")
        << QByteArrayList{frame("(P12/010C001/06)")} << QByteArrayList{countAtStart(10)};
    QTest::newRow("calibrate") << QByteArrayList{frame("(P12/01T001/06)")}
                               << QByteArrayList{"\x02(P12/01T001/CALIBRATION DONE/06)\r\n"};
    QTest::newRow("reset-all") << QByteArrayList{frame("(P12/02R000/06)")}
                               << QByteArrayList{"\x02(P12/02R000/COUNT RESET DONE/06)\r\n"};
    QTest::newRow("reset-channel-8") << QByteArrayList{frame("(P12/01R008/06)")}
                                     << QByteArrayList{"\x02(P12/01R008/COUNT RESET DONE/06)\r\n"};

    QTest::newRow("unit-not-on-line")
        << QByteArrayList{frame("(P12/03C001/06)")} << QByteArrayList{};
    // Addresses are matched as text, not as numbers: 001 does not reach unit 1, whose address is
    // 01.
    QTest::newRow("address-with-leading-zero")
        << QByteArrayList{frame("(P12/001C001/06)")} << QByteArrayList{};
    QTest::newRow("empty-unit-text") << QByteArrayList{frame("(P12/0C001/06)")} << QByteArrayList{};
    QTest::newRow("bad-letter") << QByteArrayList{frame("(P12/01X001/06)")} << QByteArrayList{};
    QTest::newRow("lower-case-letter")
        << QByteArrayList{frame("(P12/01c001/06)")} << QByteArrayList{};
    QTest::newRow("bad-channel-009")
        << QByteArrayList{frame("(P12/01R009/06)")} << QByteArrayList{};
    QTest::newRow("bad-channel-short")
        << QByteArrayList{frame("(P12/01R00/06)")} << QByteArrayList{};
    QTest::newRow("bad-channel-text")
        << QByteArrayList{frame("(P12/01R0a1/06)")} << QByteArrayList{};
    QTest::newRow("count-other-argument")
        << QByteArrayList{frame("(P12/01C002/06)")} << QByteArrayList{};
    QTest::newRow("bad-head") << QByteArrayList{frame("(P13/01C001/06)")} << QByteArrayList{};
    QTest::newRow("bad-tail") << QByteArrayList{frame("(P12/01C001/07)")} << QByteArrayList{};
    // Without its LF the frame is never complete, so the parser has no body to hand over.
    QTest::newRow("cr-without-lf") << QByteArrayList{count1.chopped(1)} << QByteArrayList{};
    QTest::newRow("lf-without-cr") << QByteArrayList{"\x02(P12/01C001/06)\n"} << QByteArrayList{};

    QTest::newRow("split-frame") << QByteArrayList{"\x02(P12/0", "1C00", "1/06)\r", "\n"}
                                 << QByteArrayList{countAtStart(1)};
    // The length is given because the noise holds a zero byte, where a plain C string would end.
    // The CR LF in the noise has no STX before it and so ends no frame.
    QTest::newRow("noise-before-frame")
        << QByteArrayList{QByteArray("\xff\x00junk\r\n", 9) + count1}
        << QByteArrayList{countAtStart(1)};
    // The second STX discards the unfinished frame before it, so there is one reply and not two.
    QTest::newRow("stx-restarts-frame")
        << QByteArrayList{"\x02(P12/01", count1} << QByteArrayList{countAtStart(1)};
    QTest::newRow("two-frames-in-one-read") << QByteArrayList{count1 + frame("(P12/02C001/06)")}
                                            << QByteArrayList{countAtStart(1), countAtStart(2)};
    QTest::newRow("overlong-dropped") << QByteArrayList{overlong + "\r\n"} << QByteArrayList{};
    // The second read would be a valid body and ending, but the frame they belong to has already
    // grown too long. Only a new STX may start another.
    QTest::newRow("overlong-tail-is-no-frame")
        << QByteArrayList{overlong, "(P12/01C001/06)\r\n"} << QByteArrayList{};
    QTest::newRow("frame-after-overlong")
        << QByteArrayList{overlong, "\r\n", count1} << QByteArrayList{countAtStart(1)};
    // A body of exactly the limit. It is no command and gets no answer, and the frame after it
    // must still get its own.
    QTest::newRow("longest-body-kept")
        << QByteArrayList{'\x02' + QByteArray(FrameParser::kMaxFrameBytes, 'x') + "\r\n", count1}
        << QByteArrayList{countAtStart(1)};
}

void UnitLogicTest::framesAndReplies()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(QByteArrayList, expected);

    UnitNetwork units({1, 2, 10});
    QCOMPARE(run(units, reads), expected);
}

void UnitLogicTest::resetZeroesTheChannelsNamed_data()
{
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<bool>("crosses"); // the unit of --cross-reset
    QTest::addColumn<QList<int>>("zeroed");

    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("all") << QByteArray("000") << false << all;
    QTest::newRow("channel-1") << QByteArray("001") << false << QList<int>{1};
    QTest::newRow("channel-8") << QByteArray("008") << false << QList<int>{8};
    QTest::newRow("no-channel") << QByteArray("009") << false << QList<int>{};
    QTest::newRow("crossed-channel-3") << QByteArray("003") << true << QList<int>{3, 4};
    // A crossed reset also zeroes the next channel, and after channel 8 comes channel 1.
    QTest::newRow("crossed-channel-8") << QByteArray("008") << true << QList<int>{8, 1};
    QTest::newRow("crossed-all") << QByteArray("000") << true << all;
}

// Counts are read before and after the reset at the same 5000 ms, so the reset alone can account
// for a difference. Two seconds later the first zeroed channel must show twice its number, as
// channel k counts k a second: 6 for channel 3.
void UnitLogicTest::resetZeroesTheChannelsNamed()
{
    QFETCH(QByteArray, argument);
    QFETCH(bool, crosses);
    QFETCH(QList<int>, zeroed);

    UnitNetwork units({1});
    units.setCrossesReset(1, crosses);
    const ChannelCounts before = units.unit(1)->counts(5000ms);
    units.answer("(P12/01R" + argument + "/06)", 5000ms);
    const ChannelCounts after = units.unit(1)->counts(5000ms);
    for (int channel = 1; channel <= kvt::core::kChannels; ++channel) {
        QCOMPARE(after[channel - 1], zeroed.contains(channel) ? 0 : before[channel - 1]);
        // Had a channel already stood at zero, the comparison above could not tell a reset from
        // none.
        QVERIFY(before[channel - 1] != 0);
    }
    // A zeroed count goes on counting from zero.
    if (!zeroed.isEmpty())
        QCOMPARE(units.unit(1)->counts(7000ms)[zeroed.first() - 1], 2 * zeroed.first());
}

// Index k is channel k + 1, so in two seconds index 0 gains 2 and index 7 gains 16. The modulo
// allows for a start close to 9999.
void UnitLogicTest::countsAdvanceAsFourDigits()
{
    const Unit unit(3);
    const ChannelCounts start = unit.counts(0ms);
    const ChannelCounts later = unit.counts(2s);
    for (int k = 0; k < kvt::sim::kUnitChannels; ++k)
        QCOMPARE(later[k], (start[k] + 2 * (k + 1)) % 10000);
    // After weeks of running a count has wrapped and still has four digits.
    for (const int count : unit.counts(std::chrono::hours(24 * 40)))
        QVERIFY(count >= 0 && count <= 9999);
}

void UnitLogicTest::countWrapsFrom9999ToZero()
{
    // Channel 1 counts one a second from its reset: 9999 is the last four-digit count.
    Unit unit(1);
    // The reset sets the count to zero at 0 ms, so from here it equals the seconds passed, modulo
    // 10000: 10001 s gives 1.
    unit.reset(1, 0ms);
    QCOMPARE(unit.counts(9998s)[0], 9998);
    QCOMPARE(unit.counts(9999s)[0], 9999);
    QCOMPARE(unit.counts(10000s)[0], 0);
    QCOMPARE(unit.counts(10001s)[0], 1);
}

// Silence holds back only the answer. The reset is still carried out, which shows in channel 3
// (index 2) reading zero at the very time of the command.
void UnitLogicTest::silentUnitActsWithoutAnswer()
{
    UnitNetwork units({1, 2});
    units.setSilent(2, true);
    QCOMPARE(units.answer("(P12/02R003/06)", 9000ms), QByteArray());
    QCOMPARE(units.answer("(P12/02C001/06)", 9000ms), QByteArray());
    QCOMPARE(units.unit(2)->counts(9000ms)[2], 0);
    QVERIFY(!units.answer("(P12/01C001/06)", 9000ms).isEmpty());
}

void UnitLogicTest::unitThatIgnoresReset()
{
    UnitNetwork units({1, 2});
    units.setIgnoresReset(2, true);
    const int before = units.unit(2)->counts(9000ms)[2];
    // The acknowledgement is the same as that of a unit that did reset, so only the counts can
    // show that nothing was zeroed.
    QCOMPARE(units.answer("(P12/02R003/06)", 9000ms),
             QByteArray("\x02(P12/02R003/COUNT RESET DONE/06)\r\n"));
    QCOMPARE(units.answer("(P12/02R000/06)", 9000ms).isEmpty(), false);
    QCOMPARE(units.unit(2)->counts(9000ms)[2], before);
    // Its neighbour resets as ever.
    units.answer("(P12/01R003/06)", 9000ms);
    QCOMPARE(units.unit(1)->counts(9000ms)[2], 0);
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated. Parser and
// network live through all the reads, which lets a frame begin in one and end in another.
void UnitLogicTest::noiseNeverAnswered()
{
    QRandomGenerator random(20240611);
    FrameParser parser;
    UnitNetwork units({1, 2, 3});
    qsizetype frames = 0;
    for (int read = 0; read < 2000; ++read) {
        // Between 1 and 599 bytes, as the upper bound is exclusive. They start out uninitialized,
        // and the loop below sets each one before the parser sees it.
        QByteArray bytes(random.bounded(1, 600), Qt::Uninitialized);
        for (char &byte : bytes)
            byte = static_cast<char>(random.bounded(256));
        for (const QByteArray &body : parser.feed(bytes)) {
            ++frames;
            QVERIFY(body.size() <= FrameParser::kMaxFrameBytes);
            QCOMPARE(units.answer(body, 0ms), QByteArray());
        }
    }
    QVERIFY(frames > 0); // some STX .. CR LF did occur, and none made a unit answer
}

// Supplies a main() with a QCoreApplication, so no display is needed. The .moc include below is
// there because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(UnitLogicTest)
#include "tst_unitlogic.moc"
