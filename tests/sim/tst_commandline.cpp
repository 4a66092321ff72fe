// kvtsim's option values, read as the program reads them.
#include "sim/commandline.h"

#include <QCommandLineParser>
#include <QTest>

using kvt::sim::AlarmFlag;
using kvt::sim::LineOptions;
using kvt::sim::Parsed;
using namespace std::chrono_literals;

class CommandLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void idList_data();
    void idList();
    void badValues_data();
    void badValues();
    void defaultsAndValues();
};

void CommandLineTest::idList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("expectedError");

    QTest::newRow("single") << QStringLiteral("1") << QList<int>{1} << QString();
    QTest::newRow("ranges-and-singles")
        << QStringLiteral("1-4,7") << QList<int>{1, 2, 3, 4, 7} << QString();
    QTest::newRow("blanks-around-items")
        << QStringLiteral(" 2 , 5 - 6 ") << QList<int>{2, 5, 6} << QString();
    QTest::newRow("duplicates-once") << QStringLiteral("3,1-3") << QList<int>{3, 1, 2} << QString();
    QTest::newRow("largest-id") << QStringLiteral("999") << QList<int>{999} << QString();
    QTest::newRow("zero") << QStringLiteral("0") << QList<int>{} << QStringLiteral("1 to 999");
    QTest::newRow("too-large") << QStringLiteral("1-1000") << QList<int>{}
                               << QStringLiteral("1 to 999");
    QTest::newRow("backwards") << QStringLiteral("4-1") << QList<int>{}
                               << QStringLiteral("backwards");
    QTest::newRow("empty") << QString() << QList<int>{} << QStringLiteral("no unit I.D.");
    QTest::newRow("empty-item") << QStringLiteral("1,,2") << QList<int>{}
                                << QStringLiteral("no unit I.D.");
    QTest::newRow("negative") << QStringLiteral("-3") << QList<int>{}
                              << QStringLiteral("no unit I.D.");
    QTest::newRow("open-range") << QStringLiteral("2-") << QList<int>{}
                                << QStringLiteral("no unit I.D.");
    QTest::newRow("huge-number") << QStringLiteral("99999999999999999999") << QList<int>{}
                                 << QStringLiteral("1 to 999");
}

void CommandLineTest::idList()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    QFETCH(QString, expectedError);

    const Parsed<QList<int>> ids = kvt::sim::parseIdList(text);
    if (expectedError.isEmpty()) {
        QVERIFY2(ids.ok(), qPrintable(ids.error));
        QCOMPARE(ids.value, expected);
    } else {
        QVERIFY2(ids.error.contains(expectedError), qPrintable(ids.error));
    }
}

namespace {

Parsed<LineOptions> read(const QStringList &arguments)
{
    QCommandLineParser parser;
    kvt::sim::describeOptions(parser);
    if (!parser.parse(QStringList{QStringLiteral("kvtsim")} + arguments))
        return {{}, parser.errorText()};
    return kvt::sim::readOptions(parser);
}

} // namespace

void CommandLineTest::badValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expectedError");

    auto row = [](const char *tag, const QStringList &arguments, const QString &error) {
        QTest::newRow(tag) << arguments << error;
    };
    row("port-zero", {"--port", "0"}, "--port");
    row("port-too-large-for-16-bits", {"--port", "32768"}, "--port");
    row("port-with-suffix", {"--port", "2x"}, "--port");
    row("units-bad", {"--units", "a"}, "--units");
    row("alarm-channel-9", {"--alarm", "1:9"}, "channel");
    row("alarm-without-channel", {"--alarm", "1"}, "unit:channel");
    row("alarm-unit-not-on-line", {"--units", "1-2", "--alarm", "3:1"}, "unit 3");
    row("silent-unit-not-on-line", {"--silent", "2"}, "unit 2");
    row("no-reset-unit-not-on-line", {"--no-reset", "2"}, "--no-reset: unit 2");
    row("turnaround-negative", {"--turnaround-ms", "-5"}, "--turnaround-ms");
    row("late-not-a-number", {"--late", "soon"}, "--late");
    row("drip-too-long", {"--drip", "60001"}, "--drip");
    row("garble-above-one", {"--garble", "1.5"}, "--garble");
    row("garble-not-a-number", {"--garble", "nan"}, "--garble");
    row("positional-argument", {"extra"}, "extra");
    row("unknown-option", {"--fast"}, "fast");
    row("value-missing", {"--port"}, "port");
}

void CommandLineTest::badValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expectedError);

    const Parsed<LineOptions> options = read(arguments);
    QVERIFY(!options.ok());
    QVERIFY2(options.error.contains(expectedError), qPrintable(options.error));
}

void CommandLineTest::defaultsAndValues()
{
    const Parsed<LineOptions> defaults = read({});
    QVERIFY2(defaults.ok(), qPrintable(defaults.error));
    QCOMPARE(defaults.value.port, 2);
    QCOMPARE(defaults.value.units, QList<int>{1});
    QCOMPARE(defaults.value.turnaround, 5ms);
    QVERIFY(defaults.value.pacing);

    const Parsed<LineOptions> set = read(
        {"--port", "9",           "--units",  "1-3",     "--alarm", "2:8,3:1", "--turnaround-ms",
         "0",      "--no-pacing", "--silent", "3",       "--late",  "250",     "--drip",
         "20",     "--garble",    "0.25",     "--stray", "--echo",  "--flood", "--no-reset",
         "1,3"});
    QVERIFY2(set.ok(), qPrintable(set.error));
    const LineOptions &o = set.value;
    QCOMPARE(o.port, 9);
    QCOMPARE(o.units, (QList<int>{1, 2, 3}));
    QCOMPARE(o.alarms, (QList<AlarmFlag>{{2, 8}, {3, 1}}));
    QCOMPARE(o.turnaround, 0ms);
    QVERIFY(!o.pacing);
    QCOMPARE(o.silent, QList<int>{3});
    QCOMPARE(o.noReset, (QList<int>{1, 3}));
    QCOMPARE(o.late, 250ms);
    QCOMPARE(o.drip, 20ms);
    QCOMPARE(o.garble, 0.25);
    QVERIFY(o.stray && o.echo && o.flood);
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
