/*
 * Pins the fixed positions of a count reply: the characters that mark a text as one, and where the
 * count and the alarm flag of each channel stand. countReply builds a reply from known counts and
 * flags, so markerTest can spoil one marker at a time and decode can compare each field with what
 * was put in. In decode the marker test comes first, and the fields are read only from a reply
 * that passed it.
 */
#include "core/countreply.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A count reply of exactly 59 characters with the given counts (4 characters each) and flags
// (8 characters); every position the layout does not examine holds a dot.
QString countReply(const QStringList &counts, const QString &flags)
{
    QString reply(59, u'.');
    // Indexes count from 0, while the row names of markerTest count from 1: no-slash-at-6 spoils
    // index 5.
    reply[5] = u'/';
    // Channel 1 fills the indexes 9 to 12 and channel 8 the indexes 44 to 47, with a dot left
    // between neighbours. Each count must have exactly 4 characters, since another length would
    // shift all that follows.
    for (int channel = 1; channel <= kvt::core::kChannels; ++channel)
        reply.replace(5 * channel + 4, 4, counts.at(channel - 1));
    // The flags fill the indexes 50 to 57, one character for each channel, between the A and the
    // closing slash at 58.
    reply[49] = u'A';
    reply.replace(50, 8, flags);
    reply[58] = u'/';
    return reply;
}

// The counts all differ, so reading a neighbour's field cannot pass unnoticed, and their leading
// zeros show that the text is kept.
const QStringList kCounts = {u"0001"_s, u"0020"_s, u"0300"_s, u"4000"_s,
                             u"9999"_s, u"0000"_s, u"1234"_s, u"0042"_s};

} // namespace

class CountReplyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void markerTest_data();
    void markerTest();
    void decode_data();
    void decode();
};

void CountReplyTest::markerTest_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("expected");

    const QString valid = countReply(kCounts, u"00000000"_s);
    QString lowerA = valid;
    lowerA[49] = u'a';
    QString noFirstSlash = valid;
    noFirstSlash[5] = u'\\';
    QString noLastSlash = valid;
    noLastSlash[58] = u'.';

    QTest::newRow("exactly-59") << valid << true;
    // The cut takes away the closing slash along with the length.
    QTest::newRow("58-characters") << valid.left(58) << false;
    QTest::newRow("characters-after-59-ignored") << valid + u"xyz\r\n"_s << true;
    QTest::newRow("lower-case-a-at-50") << lowerA << false;
    QTest::newRow("no-slash-at-6") << noFirstSlash << false;
    QTest::newRow("no-slash-at-59") << noLastSlash << false;
    // One byte in front moves every marker a place to the right; the reply is not searched for a
    // later start.
    QTest::newRow("stray-leading-byte") << u"\u00ff"_s + valid << false;
    // Counts play no part in the marker test: even slashes and line ends inside them leave the
    // reply valid.
    QTest::newRow("non-digit-counts-pass")
        << countReply({u"ab c"_s, u"????"_s, u"    "_s, u"-1.5"_s, u"0x1F"_s, u"\r\n\r\n"_s,
                       u"AAAA"_s, u"////"_s},
                      u"11111111"_s)
        << true;
    QTest::newRow("empty") << QString() << false;
}

void CountReplyTest::markerTest()
{
    QFETCH(QString, reply);
    QFETCH(bool, expected);
    QCOMPARE(kvt::core::isCountReply(reply), expected);
}

void CountReplyTest::decode_data()
{
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QList<bool>>("alarms");

    QTest::newRow("digit-counts-mixed-flags")
        << kCounts << u"10000001"_s
        << QList<bool>{true, false, false, false, false, false, false, true};
    QTest::newRow("only-one-means-alarm")
        << kCounts << u"0 2a1\u00b9I|"_s
        << QList<bool>{false, false, false, false, true, false, false, false};
    QTest::newRow("counts-taken-as-text")
        << QStringList{u"ab c"_s, u"????"_s, u"    "_s, u"-1.5"_s,
                       u"0x1F"_s, u"1e3 "_s, u"AAAA"_s, u"////"_s}
        << u"11111111"_s << QList<bool>(kvt::core::kChannels, true);
}

void CountReplyTest::decode()
{
    QFETCH(QStringList, counts);
    QFETCH(QString, flags);
    QFETCH(QList<bool>, alarms);

    // The added text shows that positions are counted from the front and not from the end.
    const QString reply = countReply(counts, flags) + u"trailing"_s;
    QVERIFY(kvt::core::isCountReply(reply));
    for (int channel = 1; channel <= kvt::core::kChannels; ++channel) {
        QCOMPARE(kvt::core::channelCount(reply, channel), counts.at(channel - 1));
        QCOMPARE(kvt::core::channelAlarm(reply, channel), alarms.at(channel - 1));
    }
}

QTEST_APPLESS_MAIN(CountReplyTest)
#include "tst_countreply.moc"
