/*
 * Pins how the text of a box is read as a number and how a number is written back as text. Two
 * ways of reading are held apart: boxNumber takes the number a text starts with and gives 0 when
 * there is none, while portNumber accepts only a whole number that fits 16 signed bits. Each test
 * slot runs once for each row of its _data function, and the names and types it fetches must match
 * the columns added there. A bad port text is reported by portNumber with an exception and by
 * parsePortNumber with an error text, and the rows hold both to the same message.
 */
#include "core/boxnumbers.h"
#include "core/porterror.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;
using Kind = kvt::core::PortError::Kind;

// Columns of a data table travel through the meta type system, so Kind has to be declared before
// addColumn<Kind> can compile. The macro must stand at global scope and needs the fully qualified
// name.
Q_DECLARE_METATYPE(kvt::core::PortError::Kind)

class BoxNumbersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boxNumber_data();
    void boxNumber();
    void wholeNumberText_data();
    void wholeNumberText();
    void portNumber_data();
    void portNumber();
    void portNumberErrors_data();
    void portNumberErrors();
};

void BoxNumbersTest::boxNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    // Overflow must keep the sign and stay apart from a text without a number: 1e999 gives
    // infinity, while abc gives 0.
    const double inf = std::numeric_limits<double>::infinity();
    // A leading zero does not select octal: 010 is ten, not eight, and 008 is not cut short at its
    // last digit.
    QTest::newRow("leading-zeros") << u"008"_s << 8.0;
    QTest::newRow("leading-zero-ten") << u"010"_s << 10.0;
    QTest::newRow("trailing-text-ignored") << u"7x"_s << 7.0;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("no-number") << u"abc"_s << 0.0;
    QTest::newRow("negative") << u"-1"_s << -1.0;
    QTest::newRow("plus-sign") << u"+3"_s << 3.0;
    QTest::newRow("fraction") << u"2.5"_s << 2.5;
    QTest::newRow("fraction-without-whole-part") << u".5"_s << 0.5;
    QTest::newRow("point-after-digits") << u"5."_s << 5.0;
    // A point or a sign needs a digit to make a number; alone it counts as no number, hence 0.
    QTest::newRow("point-alone") << u"."_s << 0.0;
    QTest::newRow("sign-alone") << u"-"_s << 0.0;
    QTest::newRow("leading-blanks") << u"  3"_s << 3.0;
    // Blanks are skipped only in front. Later on a blank ends the number, so the result is 1 and
    // not 12.
    QTest::newRow("blank-inside-ends-number") << u"1 2"_s << 1.0;
    QTest::newRow("exponent") << u"1e3"_s << 1000.0;
    // An e with no digits behind it is not an exponent but ignored text, which leaves 1.
    QTest::newRow("exponent-without-digits") << u"1e"_s << 1.0;
    // The ampersand cannot start a number, so this is 0 and not the 16 of a hexadecimal reading.
    QTest::newRow("hex-prefix") << u"&H10"_s << 0.0;
    QTest::newRow("too-large-for-double") << u"1e999"_s << inf;
    QTest::newRow("too-large-negative") << u"-1e999"_s << -inf;
    // Below the smallest double a number is as good as 0; it once read as an infinity.
    QTest::newRow("too-small-for-double") << u"1e-400"_s << 0.0;
    // The sign of the zero is left open here, because 0.0 and -0.0 compare as equal.
    QTest::newRow("too-small-negative") << u"-1e-999"_s << 0.0;
    QTest::newRow("second-point-ends-number") << u"1.2.3"_s << 1.2;
}

void BoxNumbersTest::boxNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    // QCOMPARE compares doubles with a relative tolerance and takes infinities of the same sign as
    // equal, so 1.2 and the overflow rows can share this line.
    QCOMPARE(kvt::core::boxNumber(text), value);
}

void BoxNumbersTest::wholeNumberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0.0 << u"0"_s;
    // Negative zero loses its sign, so zero has a single text.
    QTest::newRow("negative-zero") << -0.0 << u"0"_s;
    QTest::newRow("one") << 1.0 << u"1"_s;
    QTest::newRow("eleven") << 11.0 << u"11"_s;
    QTest::newRow("negative") << -1.0 << u"-1"_s;
    // This is 2^53 - 1. Up to here neighbouring whole numbers have doubles of their own, so all 16
    // digits must come out unrounded.
    QTest::newRow("largest-exact-whole") << 9007199254740991.0 << u"9007199254740991"_s;
    QTest::newRow("fraction") << 3.5 << u"3.5"_s;
    // 1e20 is a whole number too, but it is expected in exponent form and not as 21 digits.
    QTest::newRow("huge") << 1e20 << u"1e+20"_s;
}

void BoxNumbersTest::wholeNumberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(kvt::core::wholeNumberText(value), text);
}

void BoxNumbersTest::portNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");

    QTest::newRow("plain") << u"2"_s << 2;
    QTest::newRow("negative") << u"-1"_s << -1;
    QTest::newRow("leading-blank") << u" 3"_s << 3;
    // Blanks at either end are dropped, whereas a letter behind the number or a blank inside it is
    // refused in portNumberErrors_data.
    QTest::newRow("trailing-blank") << u"3 "_s << 3;
    QTest::newRow("leading-zeros") << u"007"_s << 7;
    QTest::newRow("plus-sign") << u"+5"_s << 5;
    // 32767 and -32768 are the ends of a qint16 and still belong to the range; the error rows
    // begin one step beyond each.
    QTest::newRow("largest") << u"32767"_s << 32767;
    QTest::newRow("smallest") << u"-32768"_s << -32768;
}

void BoxNumbersTest::portNumber()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    // The conversion gives both sides the type of the column, so the comparison is made between
    // two ints.
    QCOMPARE(int(kvt::core::portNumber(text)), number);
    const kvt::core::Parsed<qint16> parsed = kvt::core::parsePortNumber(text);
    // The check for success comes before the value is used, and the parser's own error text
    // explains a failing row.
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    QCOMPARE(int(parsed.value), number);
}

void BoxNumbersTest::portNumberErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("message");

    QTest::newRow("letters") << u"abc"_s << Kind::NotANumber << u"not a whole number"_s;
    QTest::newRow("empty") << QString() << Kind::NotANumber << u"not a whole number"_s;
    QTest::newRow("blank") << u" "_s << Kind::NotANumber << u"not a whole number"_s;
    QTest::newRow("fraction") << u"2.5"_s << Kind::NotANumber << u"not a whole number"_s;
    QTest::newRow("sign-alone") << u"-"_s << Kind::NotANumber << u"not a whole number"_s;
    QTest::newRow("trailing-letter") << u"2x"_s << Kind::NotANumber << u"not a whole number"_s;
    QTest::newRow("blank-inside") << u"1 2"_s << Kind::NotANumber << u"not a whole number"_s;
    // The text is a proper whole number, so the kind must be OutOfRange; NotANumber is kept for
    // texts that do not have that form.
    QTest::newRow("too-large") << u"40000"_s << Kind::OutOfRange << u"out of range"_s;
    QTest::newRow("one-past-largest") << u"32768"_s << Kind::OutOfRange << u"out of range"_s;
    QTest::newRow("one-below-smallest") << u"-32769"_s << Kind::OutOfRange << u"out of range"_s;
    // The digits overflow even a 64-bit integer. This must still be reported as out of range and
    // not as a failed conversion.
    QTest::newRow("beyond-64-bits")
        << u"99999999999999999999"_s << Kind::OutOfRange << u"out of range"_s;
}

void BoxNumbersTest::portNumberErrors()
{
    QFETCH(QString, text);
    QFETCH(Kind, kind);
    QFETCH(QString, message);
    try {
        kvt::core::portNumber(text);
        // Reached only when portNumber returns normally. Without it a text accepted by mistake
        // would pass the row with nothing checked.
        QFAIL("the text was accepted as a port number");
    } catch (const kvt::core::PortError &error) {
        QCOMPARE(error.kind(), kind);
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        // The message must quote the text as typed. For the empty row this looks for two quotation
        // marks side by side.
        QVERIFY2(error.message().contains(u'"' + text + u'"'), qPrintable(error.message()));
        // A parser of a user's text says the same, without the exception.
        QCOMPARE(kvt::core::parsePortNumber(text).error, error.message());
    }
}

QTEST_APPLESS_MAIN(BoxNumbersTest)
#include "tst_boxnumbers.moc"
