/*
 * Pins how one click changes the text of a channel, unit or flag box. Each rule is given the text
 * shown now and returns the one to show next, so calls can be chained by feeding the result back
 * in. Many rows hold texts that clicking alone does not lead to, such as abc or 2.5, because the
 * channel and unit rules read a number from whatever stands in the box.
 */
#include "core/boxrules.h"

#include <QTest>

using namespace Qt::StringLiterals;

class BoxRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nextChannelText_data();
    void nextChannelText();
    void nineClicksComeBackToAllChannels();
    void nextUnitText_data();
    void nextUnitText();
    void toggledFlagText_data();
    void toggledFlagText();
};

void BoxRulesTest::nextChannelText_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    // Makes the rows from 000 to 001 up to 007 to 008. The channel stays below 8, so 00 and one
    // digit make three characters on both sides.
    for (int channel = 0; channel < 8; ++channel)
        QTest::addRow("cycle-%03d", channel)
            << u"00%1"_s.arg(channel) << u"00%1"_s.arg(channel + 1);
    // The wrap depends on the number and not on the text, so 8, 08 and 008 all lead to 000.
    QTest::newRow("cycle-008-wraps") << u"008"_s << u"000"_s;
    // A text without a number counts as 0, so the next channel is 1.
    QTest::newRow("empty") << QString() << u"001"_s;
    QTest::newRow("no-number") << u"abc"_s << u"001"_s;
    QTest::newRow("one-digit") << u"5"_s << u"006"_s;
    QTest::newRow("one-digit-8-wraps") << u"8"_s << u"000"_s;
    QTest::newRow("two-digits-08-wraps") << u"08"_s << u"000"_s;
    QTest::newRow("trailing-letter-ignored") << u"7x"_s << u"008"_s;
    // This 000 comes from plain addition, -1 + 1 = 0, and not from the wrap after 8.
    QTest::newRow("minus-one") << u"-1"_s << u"000"_s;
    // The 00 is put in front of the sum whatever its sign: -2 + 1 = -1 becomes 00-1.
    QTest::newRow("minus-two") << u"-2"_s << u"00-1"_s;
    // Only 8 itself wraps. 9 goes on to 10, and since 00 is a fixed prefix and not padding to
    // three characters, the text grows to 0010.
    QTest::newRow("typed-009-grows") << u"009"_s << u"0010"_s;
    QTest::newRow("nine-grows") << u"9"_s << u"0010"_s;
    QTest::newRow("leading-zero-010") << u"010"_s << u"0011"_s;
    QTest::newRow("leading-zero-012") << u"012"_s << u"0013"_s;
    // The zeros of the old text are not carried over: 0099 is read as 99, and 00 is put before
    // 100.
    QTest::newRow("grown-0099") << u"0099"_s << u"00100"_s;
    // A fraction survives the step: 2.5 + 1 = 3.5, shown behind the prefix as 003.5.
    QTest::newRow("fraction") << u"2.5"_s << u"003.5"_s;
    QTest::newRow("leading-blank") << u" 3"_s << u"004"_s;
    QTest::newRow("exponent") << u"1e1"_s << u"0011"_s;
    QTest::newRow("hex-prefix-is-no-number") << u"&H10"_s << u"001"_s;
}

void BoxRulesTest::nextChannelText()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QCOMPARE(kvt::core::NextChannelText(before), after);
}

// The cycle has nine texts, 000 to 008, so it is the ninth click and not the eighth that returns
// to the start.
void BoxRulesTest::nineClicksComeBackToAllChannels()
{
    QString text = u"000"_s;
    QStringList shown;
    for (int click = 0; click < 9; ++click) {
        text = kvt::core::NextChannelText(text);
        shown << text;
    }
    // The parentheses around the list keep the preprocessor from taking its commas as separators
    // of macro arguments.
    QCOMPARE(shown, (QStringList{u"001"_s, u"002"_s, u"003"_s, u"004"_s, u"005"_s, u"006"_s,
                                 u"007"_s, u"008"_s, u"000"_s}));
}

void BoxRulesTest::nextUnitText_data()
{
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("next");

    QTest::newRow("advance") << u"3"_s << u"1"_s << u"2"_s;
    QTest::newRow("last-unit-back-to-1") << u"3"_s << u"3"_s << u"1"_s;
    // The unit shown can exceed the count, for example after the count was lowered. Unit 3 of 2
    // goes back to 1 and does not move on to 4.
    QTest::newRow("beyond-fewer-units-back-to-1") << u"2"_s << u"3"_s << u"1"_s;
    // The current unit moves on while it is below the count, fraction included: 2 is below 2.5 and
    // gives 3, then 3 is not and gives 1.
    QTest::newRow("fraction-bounds-above") << u"2.5"_s << u"2"_s << u"3"_s;
    QTest::newRow("fraction-bounds-then-wraps") << u"2.5"_s << u"3"_s << u"1"_s;
    // Counts are compared as numbers, so 01 and 1.0 both mean a single unit, and unit 1 follows
    // itself.
    QTest::newRow("leading-zero-units") << u"01"_s << u"1"_s << u"1"_s;
    QTest::newRow("one-point-zero") << u"1.0"_s << u"1"_s << u"1"_s;
    // A count of 0, or a text that reads as 0, still gives unit 1, never a unit 0 or an empty
    // text.
    QTest::newRow("zero-units") << u"0"_s << u"1"_s << u"1"_s;
    QTest::newRow("empty-units") << QString() << u"1"_s << u"1"_s;
    QTest::newRow("no-number-units") << u"abc"_s << u"1"_s << u"1"_s;
    // Comparing the texts would fail here, because "9" sorts after "12".
    QTest::newRow("two-digit-unit") << u"12"_s << u"9"_s << u"10"_s;
    QTest::newRow("twelve-wraps") << u"12"_s << u"12"_s << u"1"_s;
}

void BoxRulesTest::nextUnitText()
{
    QFETCH(QString, units);
    QFETCH(QString, current);
    QFETCH(QString, next);
    QCOMPARE(kvt::core::NextUnitText(units, current), next);
}

void BoxRulesTest::toggledFlagText_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("off-to-on") << u"Off"_s << u"On"_s;
    QTest::newRow("on-to-off") << u"On"_s << u"Off"_s;
    // Only the exact texts On and Off are switched. Others, differing in case or by a blank, come
    // back as they are and are not forced to a default.
    QTest::newRow("lower-case-off-unchanged") << u"off"_s << u"off"_s;
    QTest::newRow("upper-case-on-unchanged") << u"ON"_s << u"ON"_s;
    QTest::newRow("leading-blank-unchanged") << u" On"_s << u" On"_s;
    QTest::newRow("empty-unchanged") << QString() << QString();
}

void BoxRulesTest::toggledFlagText()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QCOMPARE(kvt::core::toggledFlagText(before), after);
}

QTEST_APPLESS_MAIN(BoxRulesTest)
#include "tst_boxrules.moc"
