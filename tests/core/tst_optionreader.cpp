// The one reader of options and the one grammar of their numbers and durations, as kvtctl,
// kvtreport and kvtsim read them.
#include "core/optionreader.h"
#include "core/optionvalues.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The read rows run whole command lines through readAll and compare one summary text. The number
// and duration rows call their readers directly, and their tables mark a refused text with a value
// that no accepted text yields: -1 for numbers, 0 for durations.
class OptionReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
    void wholeNumbers_data();
    void wholeNumbers();
    void decimals_data();
    void decimals();
    void durations_data();
    void durations();
};

namespace {

// A program with a valued --name, a switch --flag and -n for --name; operands are kept; a
// value "bad" is refused.
QString readAll(const QStringList &arguments, bool operands)
{
    // Options and operands go into one list in the order they are delivered, so the joined text
    // shows the order too.
    QStringList taken;
    kvt::core::OptionGrammar grammar;
    grammar.shape = [](const QString &name) {
        if (name == u"name")
            return kvt::core::OptionShape{kvt::core::OptionShape::Kind::Valued, {}};
        if (name == u"flag")
            return kvt::core::OptionShape{kvt::core::OptionShape::Kind::Switch, {}};
        // Unknown with a text of its own: that text replaces the general message, as the row
        // refused-by-the-program expects.
        if (name == u"other")
            return kvt::core::OptionShape{kvt::core::OptionShape::Kind::Unknown,
                                          u"this does not take --other"_s};
        // Any other name gets a default shape, which must lead to the general message, such as
        // "unknown option --nothing".
        return kvt::core::OptionShape{};
    };
    // An empty text means the value is accepted; any other text is the error. A refused value is
    // already in the list by then, but readAll returns the error alone and drops the list.
    grammar.take = [&](const QString &name, const QString &value) {
        taken << name + u'=' + value;
        return value == u"bad" ? u"--name is bad"_s : QString();
    };
    // Left unset, operand tells the reader that the program takes none, and a plain word such as
    // file becomes an unexpected argument.
    if (operands)
        grammar.operand = [&](const QString &argument) {
            taken << argument;
            return QString();
        };
    // The short name leads to the long one, so -n follows the rules of --name and messages speak
    // of --name.
    grammar.shortNames = {{u"n"_s, u"name"_s}};
    const kvt::core::Parsed<kvt::core::ReadOptions> read =
        kvt::core::readOptions(arguments, 0, grammar);
    if (!read.ok())
        return u"error: "_s + read.error;
    // Help counts as success and not as an error, and the options taken before it are kept.
    return (read.value.help ? u"help "_s : QString()) + taken.join(u' ');
}

} // namespace

void OptionReaderTest::read_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<bool>("operands");
    QTest::addColumn<QString>("result");
    QTest::newRow("value-after") << u"--name v --flag"_s << false << u"name=v flag="_s;
    // Only the first = separates name and value, so the value here is v=w.
    QTest::newRow("value-joined") << u"--name=v=w"_s << false << u"name=v=w"_s;
    // Nothing after the = is an empty value and is accepted, whereas --name at the end of the line
    // has no value and is an error.
    QTest::newRow("value-empty") << u"--name="_s << false << u"name="_s;
    // A valued option takes the next argument whatever it looks like, so --flag is the value here
    // and the switch is not set.
    QTest::newRow("value-like-an-option") << u"--name --flag"_s << false << u"name=--flag"_s;
    // Both spellings count as the same option, so the second one is a repeat.
    QTest::newRow("short-spelling") << u"-n v -n=w"_s << false << u"error: --name is given twice"_s;
    QTest::newRow("short-joined") << u"-n=w"_s << false << u"name=w"_s;
    // Reading stops at -h, so the unknown --nothing behind it goes unreported. An error in front
    // of the help wins, as the next row shows.
    QTest::newRow("help-ends-the-reading") << u"--flag -h --nothing"_s << false << u"help flag="_s;
    QTest::newRow("error-before-help")
        << u"--nothing --help"_s << false << u"error: unknown option --nothing"_s;
    QTest::newRow("value-missing") << u"--name"_s << false << u"error: --name needs a value"_s;
    QTest::newRow("switch-with-a-value")
        << u"--flag=1"_s << false << u"error: --flag takes no value"_s;
    QTest::newRow("given-twice") << u"--flag --flag"_s << false
                                 << u"error: --flag is given twice"_s;
    QTest::newRow("refused-by-the-program")
        << u"--other"_s << false << u"error: this does not take --other"_s;
    QTest::newRow("value-refused") << u"--name bad"_s << false << u"error: --name is bad"_s;
    QTest::newRow("operand-without-operands")
        << u"file"_s << false << u"error: unexpected argument \"file\""_s;
    // A dash alone is an operand. Longer words with a single dash, and the double dash alone, are
    // refused even where operands are taken.
    QTest::newRow("operands") << u"file --flag -"_s << true << u"file flag= -"_s;
    QTest::newRow("single-dash-word")
        << u"-name"_s << true << u"error: unexpected argument \"-name\""_s;
    QTest::newRow("double-dash-alone") << u"--"_s << true << u"error: unexpected argument \"--\""_s;
}

void OptionReaderTest::read()
{
    QFETCH(QString, arguments);
    QFETCH(bool, operands);
    QFETCH(QString, result);
    // The line is split at each blank, so no row can hold an argument with a blank in it.
    QCOMPARE(readAll(arguments.split(u' '), operands), result);
}

void OptionReaderTest::wholeNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value"); // -1: none
    QTest::newRow("digits") << u"42"_s << 42;
    QTest::newRow("leading-zeros") << u"007"_s << 7;
    QTest::newRow("low-end") << u"1"_s << 1;
    // The call allows 1 to 100, so 0 and 101 are the first values outside.
    QTest::newRow("below") << u"0"_s << -1;
    QTest::newRow("above") << u"101"_s << -1;
    // A sign or a blank is refused here, although QString::toInt would accept both.
    QTest::newRow("plus-sign") << u"+5"_s << -1;
    QTest::newRow("minus-sign") << u"-5"_s << -1;
    QTest::newRow("space-before") << u" 5"_s << -1;
    QTest::newRow("space-after") << u"5 "_s << -1;
    // The value 5 lies in the range, but the text has ten digits where the call allows nine.
    QTest::newRow("too-many-digits") << u"0000000005"_s << -1;
    // Unicode counts this character as a digit, and QChar::isDigit would let it pass; only 0 to 9
    // are accepted.
    QTest::newRow("fullwidth-digit") << u"\uff15"_s << -1;
    QTest::newRow("empty") << QString() << -1;
}

void OptionReaderTest::wholeNumbers()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(kvt::core::readWhole(text, 1, 100, 9).value_or(-1), value);
}

void OptionReaderTest::decimals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value"); // -1: none
    QTest::newRow("whole") << u"2"_s << 2.0;
    QTest::newRow("point") << u"0.25"_s << 0.25;
    QTest::newRow("leading-point") << u".5"_s << 0.5;
    QTest::newRow("two-points") << u"1.2.3"_s << -1.0;
    // Exponents, signs, inf and nan are forms that a general reader of doubles may take; here only
    // digits with at most one point make a number.
    QTest::newRow("exponent") << u"1e3"_s << -1.0;
    QTest::newRow("sign") << u"+1"_s << -1.0;
    QTest::newRow("space") << u" 1"_s << -1.0;
    QTest::newRow("inf") << u"inf"_s << -1.0;
    QTest::newRow("nan") << u"nan"_s << -1.0;
    QTest::newRow("comma") << u"0,5"_s << -1.0;
    QTest::newRow("point-alone") << u"."_s << -1.0;
}

void OptionReaderTest::decimals()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    // -1 can stand for no result because a sign is refused, so no accepted text gives a negative
    // value.
    QCOMPARE(kvt::core::readDecimal(text).value_or(-1.0), value);
}

void OptionReaderTest::durations_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seconds"); // 0: refused
    QTest::newRow("bare-seconds") << u"90"_s << 90.0;
    QTest::newRow("seconds") << u"1.5s"_s << 1.5;
    // The unit multiplies the number: 10 times 60 is 600, and 2h is 2 times 3600.
    QTest::newRow("minutes") << u"10m"_s << 600.0;
    QTest::newRow("hours") << u"2h"_s << 7200.0;
    // A duration of zero is itself refused, which frees 0 to mark refusal in this column.
    QTest::newRow("zero") << u"0"_s << 0.0;
    QTest::newRow("negative") << u"-5"_s << 0.0;
    QTest::newRow("unit-alone") << u"m"_s << 0.0;
    // The text ends in the unit s, but the 500m in front of it is no number.
    QTest::newRow("milliseconds") << u"500ms"_s << 0.0;
    QTest::newRow("days") << u"1d"_s << 0.0;
    QTest::newRow("space-before-the-unit") << u"10 m"_s << 0.0;
}

void OptionReaderTest::durations()
{
    QFETCH(QString, text);
    QFETCH(double, seconds);
    const kvt::core::Parsed<double> duration = kvt::core::parseDuration(text);
    if (seconds == 0) {
        QCOMPARE(duration.error,
                 u"needs a duration such as 90, 30s, 10m or 2h, not \"%1\""_s.arg(text));
        // A refused text ends here, since the checks below ask for an empty error and a usable
        // value.
        return;
    }
    QCOMPARE(duration.error, QString());
    QCOMPARE(duration.value, seconds);
}

QTEST_GUILESS_MAIN(OptionReaderTest)
#include "tst_optionreader.moc"
