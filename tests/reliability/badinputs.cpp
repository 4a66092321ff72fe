/*
 * Fills the Qt Test data table that tests of different boxes share, so that each awkward text is
 * tried in all of them. The constants hold messages and poll sequences that recur;
 * addBadInputTable declares the columns, then adds its rows through addBadInput. Expected values
 * are spelled out here, not taken from the programs' code.
 */
#include "tests/reliability/badinputs.h"

#include <QStringList>
#include <QTest>

using namespace Qt::StringLiterals;

namespace kvt::test {

namespace {

const QString kNotWhole = u"The port \"%1\" is not a whole number."_s;
const QString kOutOfRange = u"The port \"%1\" is out of range: a port number is from 1 to 32767."_s;
const QString kPort3 = u"port 3"_s;

// For texts that read as zero or less, such as an empty box or -1: the scan stays on unit 1.
const QStringList kOneOnly = {u"1"_s, u"1"_s, u"1"_s, u"1"_s};
// For 3 and also for 2.5: the scan takes in unit 3 before it goes back to 1.
const QStringList kThree = {u"1"_s, u"2"_s, u"3"_s, u"1"_s};
// Counts of 1000 and up do not wrap within the four polls looked at.
const QStringList kMany = {u"1"_s, u"2"_s, u"3"_s, u"4"_s};

void addBadInput(const char *tag, const QString &text, const QString &channel,
                 const QStringList &units, const QByteArray &onLine, const QString &port)
{
    // The values go in by position, so their order must be that of the addColumn calls.
    QTest::newRow(tag) << text << channel << units << onLine << port;
}

} // namespace

void addBadInputTable()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("channelAfterClick");
    QTest::addColumn<QStringList>("unitsPolled");
    QTest::addColumn<QByteArray>("onLine");
    QTest::addColumn<QString>("portResult");

    const QString digits(10000, u'9');
    const QString letters(10000, u'x');
    // Long texts are quoted in part in a message, so that it stays readable.
    const QString longDigits = u"The port \"%1…\" (10000 characters) is out of range: "
                               u"a port number is from 1 to 32767."_s.arg(QString(32, u'9'));
    const QString longLetters =
        u"The port \"%1…\" (10000 characters) is not a whole number."_s.arg(QString(32, u'x'));

    // The expected channel is "00" followed by the number read plus one, and a text that gives no
    // number counts as 0: the empty text gives 001, 2.5 gives 003.5 and 99999 gives 00100000.
    addBadInput("empty", u""_s, u"001"_s, kOneOnly, "", kNotWhole.arg(u""_s));
    addBadInput("letters", u"abc"_s, u"001"_s, kOneOnly, "abc", kNotWhole.arg(u"abc"_s));
    addBadInput("leading-blank", u" 3"_s, u"004"_s, kThree, " 3", kPort3);
    addBadInput("trailing-blank", u"3 "_s, u"004"_s, kThree, "3 ", kPort3);
    addBadInput("fraction", u"2.5"_s, u"003.5"_s, kThree, "2.5", kNotWhole.arg(u"2.5"_s));
    addBadInput("minus-one", u"-1"_s, u"000"_s, kOneOnly, "-1",
                u"Port -1: no such port (a port number is from 1 to 32767)."_s);
    addBadInput("exponent", u"1e3"_s, u"001001"_s, kMany, "1e3", kNotWhole.arg(u"1e3"_s));
    addBadInput("hex-prefix", u"&H10"_s, u"001"_s, kOneOnly, "&H10", kNotWhole.arg(u"&H10"_s));
    addBadInput("too-large", u"99999"_s, u"00100000"_s, kMany, "99999",
                kOutOfRange.arg(u"99999"_s));
    // Beyond the largest double the value is an infinity, and it is written as such.
    addBadInput("ten-thousand-digits", digits, u"00inf"_s, kMany, digits.toLatin1(), longDigits);
    addBadInput("ten-thousand-letters", letters, u"001"_s, kOneOnly, letters.toLatin1(),
                longLetters);
    // A character without a Latin-1 byte goes out as one question mark, but the message still
    // quotes it as typed.
    addBadInput("euro-sign-outside-latin1", u"€3"_s, u"001"_s, kOneOnly, "?3",
                kNotWhole.arg(u"€3"_s));
    addBadInput("fullwidth-digit", u"３"_s, u"001"_s, kOneOnly, "?", kNotWhole.arg(u"３"_s));
    addBadInput("tab-before-number", u"\t3"_s, u"004"_s, kThree, "\t3", kPort3);
    // Control characters are shown, not sent to the terminal, in a message.
    addBadInput("escape-sequence", u"\x1b[2J3\r\n"_s, u"001"_s, kOneOnly, "\x1b[2J3\r\n",
                kNotWhole.arg(u"<1B>[2J3<CR><LF>"_s));
    // A message quotes the text as typed; a message box does not take it for markup.
    addBadInput("markup", u"<b>3</b>"_s, u"001"_s, kOneOnly, "<b>3</b>",
                kNotWhole.arg(u"<b>3</b>"_s));
    addBadInput("below-smallest-double", u"1e-400"_s, u"001"_s, kOneOnly, "1e-400",
                kNotWhole.arg(u"1e-400"_s));
}

} // namespace kvt::test
