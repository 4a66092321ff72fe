// kvtsim's option values, read as the program reads them.
#include "sim/commandline.h"

#include <QTest>

using kvt::core::Parsed;
using kvt::sim::AlarmFlag;
using kvt::sim::LineOptions;
using kvt::sim::TimedChange;
using kvt::sim::Unplug;
using namespace std::chrono_literals;

// Feeds argument lists to kvtsim's command-line parser inside the test process and checks what
// comes back; no simulator is started and no port opened. The arguments go through read(), which
// keeps the line's options and the error text. QTest runs badValues() once for each row that
// badValues_data() adds, and a row passes when the parser refuses the arguments with an error
// containing the row's text. defaultsAndValues() covers the accepted side: an empty command line,
// one with many options at once, and one with looser spellings.
class CommandLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void badValues_data();
    void badValues();
    void defaultsAndValues();
};

namespace {

// Narrows the parsed command to its line options and carries the error text along, so a refused
// command line still shows as a failure to the caller.
kvt::core::Parsed<LineOptions> read(const QStringList &arguments)
{
    const kvt::core::Parsed<kvt::sim::Command> command = kvt::sim::parseCommandLine(arguments);
    return {command.value.line, command.error};
}

} // namespace

void CommandLineTest::badValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expectedError");

    // A braced list cannot stand as an operand of <<, so the parameter types turn the braces and
    // literals into the QStringList and QString that the columns declare and QFETCH asks for.
    auto row = [](const char *tag, const QStringList &arguments, const QString &error) {
        QTest::newRow(tag) << arguments << error;
    };
    row("port-zero", {"--port", "0"}, "--port");
    // The port error names 1 to 32767 as the range, so 32768 is the first number refused above it.
    row("port-too-large-for-16-bits", {"--port", "32768"}, "--port");
    row("port-with-suffix", {"--port", "2x"}, "--port");
    row("units-bad", {"--units", "a"}, "--units");
    row("alarm-channel-9", {"--alarm", "1:9"}, "channel");
    row("alarm-without-channel", {"--alarm", "1"}, "unit:channel");
    // 3:1 is well formed by itself; it is refused because --units 1-2 puts only units 1 and 2 on
    // the line.
    row("alarm-unit-not-on-line", {"--units", "1-2", "--alarm", "3:1"}, "unit 3");
    // Without --units the line holds unit 1 alone, so unit 2 is already a stranger to it.
    row("silent-unit-not-on-line", {"--silent", "2"}, "unit 2");
    row("no-reset-unit-not-on-line", {"--no-reset", "2"}, "--no-reset: unit 2");
    // Unit 1 is on the default line and passes; the error has to name 4, the item that is not.
    row("cross-reset-unit-not-on-line", {"--cross-reset", "1,4"}, "--cross-reset: unit 4");
    row("turnaround-negative", {"--turnaround-ms", "-5"}, "--turnaround-ms");
    row("late-not-a-number", {"--late", "soon"}, "--late");
    row("drip-too-long", {"--drip", "60001"}, "--drip");
    row("garble-above-one", {"--garble", "1.5"}, "--garble");
    // NaN compares false with both bounds, so a check for "below 0 or above 1" alone would let it
    // through.
    row("garble-not-a-number", {"--garble", "nan"}, "--garble");
    row("positional-argument", {"extra"}, "extra");
    row("unknown-option", {"--fast"}, "fast");
    row("value-missing", {"--port"}, "port");
    row("unplug-without-for", {"--unplug", "3"}, "AT:FOR");
    row("unplug-for-nothing", {"--unplug", "3:0"}, "AT:FOR");
    // The value begins with a dash and must still be taken as the option's value: the error
    // expected is about AT:FOR, not about an unknown option.
    row("unplug-negative", {"--unplug", "-1:2"}, "AT:FOR");
    // 3:4 takes the line away at 3 s for 4 s, until 7 s, so a second unplugging at 5 s falls
    // inside the first.
    row("unplug-while-unplugged", {"--unplug", "3:4,5:1"}, "before the line is back");
    row("silent-at-unit-not-on-line", {"--silent-at", "2:5"}, "--silent-at: unit 2");
    row("silent-at-ending-before-it-starts", {"--silent-at", "1:5-4"}, "ends before");
    row("silent-at-no-time", {"--silent-at", "1"}, "unit:seconds");
    row("alarm-at-channel-9", {"--alarm-at", "1:9:5"}, "channel");
    // Two fields would do for --silent-at, but here the channel is missing, and 5 must not be read
    // as one.
    row("alarm-at-without-channel", {"--alarm-at", "1:5"}, "unit:channel:seconds");
    row("alarm-at-time-not-a-number", {"--alarm-at", "1:3:soon"}, "unit:channel:seconds");
    // kvtctl's grammar of numbers: no sign, space or exponent (the port alone as the windows'
    // port box reads it), and the reader's errors in kvtctl's words.
    row("turnaround-signed", {"--turnaround-ms", "+5"}, "--turnaround-ms must be a whole number");
    row("late-with-a-space", {"--late", " 5"}, "--late must be a whole number");
    row("garble-exponent", {"--garble", "1e-3"}, "--garble must be a probability");
    row("unplug-exponent", {"--unplug", "1e1:2"}, "AT:FOR");
    // The same arguments as the first row, now held to the full sentence with its range and the
    // quoted value.
    row("port-zero-as-kvtctl-says", {"--port", "0"},
        "--port needs a port number from 1 to 32767, not \"0\"");
    row("unknown-option-as-kvtctl-says", {"--fast"}, "unknown option --fast");
    row("value-missing-as-kvtctl-says", {"--drip"}, "--drip needs a value");
    row("switch-with-a-value", {"--stray=1"}, "--stray takes no value");
    row("given-twice", {"--units", "1", "--units", "2"}, "--units is given twice");
    // The argument is reported whole, neither accepted as --port nor split into single-letter
    // options.
    row("single-dash", {"-port", "3"}, "unexpected argument \"-port\"");
}

void CommandLineTest::badValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expectedError);

    const kvt::core::Parsed<LineOptions> options = read(arguments);
    QVERIFY(!options.ok());
    // A row's text may be just a fragment, such as an option's name, so contains() is used; on
    // failure the whole error is printed.
    QVERIFY2(options.error.contains(expectedError), qPrintable(options.error));
}

void CommandLineTest::defaultsAndValues()
{
    const kvt::core::Parsed<LineOptions> defaults = read({});
    QVERIFY2(defaults.ok(), qPrintable(defaults.error));
    QCOMPARE(defaults.value.port, 2);
    QCOMPARE(defaults.value.units, QList<int>{1});
    QCOMPARE(defaults.value.turnaround, 5ms);
    QVERIFY(defaults.value.pacing);

    // The units 1-3 have to be there for the rest to be accepted, since --alarm, --silent,
    // --no-reset, --silent-at and --alarm-at all name units 2 or 3.
    const kvt::core::Parsed<LineOptions> set = read({"--port",
                                                     "9",
                                                     "--units",
                                                     "1-3",
                                                     "--alarm",
                                                     "2:8,3:1",
                                                     "--turnaround-ms",
                                                     "0",
                                                     "--no-pacing",
                                                     "--silent",
                                                     "3",
                                                     "--late",
                                                     "250",
                                                     "--drip",
                                                     "20",
                                                     "--garble",
                                                     "0.25",
                                                     "--stray",
                                                     "--echo",
                                                     "--flood",
                                                     "--no-reset",
                                                     "1,3",
                                                     "--unplug",
                                                     "3:4,9.5:0.25",
                                                     "--silent-at",
                                                     "2:5-9",
                                                     "--alarm-at",
                                                     "1:3:2.5,3:8:1-2"});
    QVERIFY2(set.ok(), qPrintable(set.error));
    const LineOptions &o = set.value;
    QCOMPARE(o.port, 9);
    QCOMPARE(o.units, (QList<int>{1, 2, 3}));
    QCOMPARE(o.alarms, (QList<AlarmFlag>{{2, 8}, {3, 1}}));
    QCOMPARE(o.turnaround, 0ms);
    QVERIFY(!o.pacing);
    QCOMPARE(o.silent, QList<int>{3});
    QCOMPARE(o.noReset, (QList<int>{1, 3}));
    // Read from a command line of its own, with units 1-3 so that unit 2 is on the line.
    QCOMPARE(read({"--units", "1-3", "--cross-reset", "2"}).value.crossReset, QList<int>{2});
    QCOMPARE(o.late, 250ms);
    QCOMPARE(o.drip, 20ms);
    QCOMPARE(o.garble, 0.25);
    QVERIFY(o.stray && o.echo && o.flood);
    // Seconds become milliseconds, fractions included: 9.5:0.25 is 9500 ms for 250 ms. The first
    // break ends at 7 s, so the two do not overlap.
    QCOMPARE(o.unplugs, (QList<Unplug>{{3000ms, 4000ms}, {9500ms, 250ms}}));
    // Silence concerns a whole unit, so the channel is 0. 5-9 gives a start and an end, unlike
    // --unplug, whose second number is a duration.
    QCOMPARE(o.silentAt, (QList<TimedChange>{{2, 0, 5000ms, 9000ms}}));
    // A single time leaves the end unset, as in 1:3:2.5, while 1-2 fills both.
    QCOMPARE(o.alarmAt, (QList<TimedChange>{{1, 3, 2500ms, std::nullopt}, {3, 8, 1000ms, 2000ms}}));

    // What a user types beside the strict numbers: --name=value, a port as the windows' box
    // takes it, spaces around a list's items.
    const Parsed<LineOptions> spelt = read({"--port= 7", "--units=1, 2", "--alarm", "1:3, 2:8",
                                            "--unplug", "3:4, 9.5:0.25", "--garble=0.5"});
    // The spaced unit list is checked through this too: had "1, 2" lost its unit 2, the alarm 2:8
    // would be refused as not on the line.
    QVERIFY2(spelt.ok(), qPrintable(spelt.error));
    QCOMPARE(spelt.value.port, 7);
    QCOMPARE(spelt.value.alarms, (QList<AlarmFlag>{{1, 3}, {2, 8}}));
    QCOMPARE(spelt.value.unplugs, (QList<Unplug>{{3000ms, 4000ms}, {9500ms, 250ms}}));
    QCOMPARE(spelt.value.garble, 0.5);
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
