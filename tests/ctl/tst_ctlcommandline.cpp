// kvtctl's command line: what each command accepts, and what is a usage error.
#include "ctl/commandline.h"
#include "ctl/optiontable.h"
#include "station/commandline.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using kvt::ctl::Action;
using kvt::ctl::Format;
using kvt::ctl::Options;
using namespace Qt::Literals::StringLiterals;

namespace {

// Splits at blanks and knows no quotes, so an argument that holds a blank or is empty cannot be
// written this way; such an argument has to be appended to the list on its own.
QStringList words(const QString &text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

QStringList words(const char *text)
{
    // The argument is a QString here, so this picks the other overload and does not call itself.
    return words(QString::fromLatin1(text));
}

// The options that a row is about, in one line.
QString described(const Options &options)
{
    // The action and reportArguments are not part of the line; the tests compare them separately.
    QStringList units;
    for (const int unit : options.units)
        units << QString::number(unit);
    // Indexed by the integer value of Format, so the names must stand in the order of its
    // enumerators, and a new format needs its name here or the index runs past the end.
    const char *formats[] = {"table", "json", "csv"};
    // A single arg() fills the lowest marker still left, so the calls must keep the order of the
    // numbers. The call with four arguments fills %4 to %7 at once, and the one with three fills
    // %11 to %13. The two switches print as 0 or 1.
    return QStringLiteral(
               "port=%1 rs485=%2 timeout=%3 unit=%4 format=%5 channel=%6 units=%7 "
               "interval=%8 rounds=%9 for=%10 csv=%11 log=%12 events=%13 silent-after=%14 "
               "stall=%15 reconnect=%16")
        .arg(options.port)
        .arg(options.rs485)
        .arg(options.timeoutSeconds)
        .arg(options.unitText, QLatin1String(formats[int(options.format)]), options.channelText,
             units.join(u','))
        .arg(options.intervalSeconds)
        .arg(options.rounds)
        .arg(options.forSeconds)
        .arg(options.csvFile, options.logFile, options.eventsFile)
        .arg(options.silentAfter)
        .arg(options.stallSeconds)
        .arg(options.reconnect);
}

} // namespace

// The first tests give argument lists to the parsers and check the options or the error that comes
// back. The later ones take kvt::ctl::optionTable() as the reference and hold the parsers, the
// --help text, the manual page and the shell completion against it, so an option added to the
// table has to turn up in all of them.
class CtlCommandLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void reportHandsItsArgumentsOn();
    void sharedOptionsReadAlike_data();
    void sharedOptionsReadAlike();
    void optionTableIsWhatTheParsersRead_data();
    void optionTableIsWhatTheParsersRead();
    void helpListsTheTablesOptions();
    void badDatabaseIsRefusedWhereItIsRead_data();
    void badDatabaseIsRefusedWhereItIsRead();
    void everyCommandNamesItsOptions_data();
    void everyCommandNamesItsOptions();
};

void CtlCommandLineTest::accepted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("options");

    // What described() gives for a command without options. A row copies it, because replace()
    // changes the string it is called on, and then alters just the fields it expects to differ. As
    // replace() changes all matches, the text searched for must occur once in this line.
    const QString defaults = QStringLiteral("port=2 rs485=0 timeout=0.5 unit=1 format=table "
                                            "channel= units= interval=2 rounds=0 for=0 csv= log= "
                                            "events= silent-after=3 stall=60 reconnect=1");
    QTest::newRow("count-defaults") << words("count") << int(Action::Count) << defaults;
    QTest::newRow("count-unit-10-json-port-3")
        << words("count --unit 10 --json --port=3") << int(Action::Count)
        << QString(defaults)
               .replace(u"unit=1 format=table"_qs, u"unit=10 format=json"_qs)
               .replace(u"port=2"_qs, u"port=3"_qs);
    // The unit is kept as text, but as the text of its number: "007" becomes "7". For count, --csv
    // is a switch that sets the format; for scan the same name takes a file and the format stays
    // "table".
    QTest::newRow("count-leading-zero-unit-is-its-number")
        << words("count --unit 007 --csv") << int(Action::Count)
        << QString(defaults).replace(u"unit=1 format=table"_qs, u"unit=7 format=csv"_qs);
    // The default timeout depends on the line in use: --rs485 alone turns 0.5 into 0.2.
    QTest::newRow("rs485-shortens-the-default-timeout")
        << words("calibrate --rs485") << int(Action::Calibrate)
        << QString(defaults).replace(u"rs485=0 timeout=0.5"_qs, u"rs485=1 timeout=0.2"_qs);
    // The timeout is given before --rs485 and still stands at 1.5, so the switch may replace the
    // default but not a value from the command line.
    QTest::newRow("rs485-keeps-a-given-timeout")
        << words("calibrate --timeout 1.5 --rs485") << int(Action::Calibrate)
        << QString(defaults).replace(u"rs485=0 timeout=0.5"_qs, u"rs485=1 timeout=1.5"_qs);
    // A channel is stored as three digits, so 3 becomes "003"; --all in the next row is stored as
    // "000".
    QTest::newRow("reset-channel") << words("reset --channel 3 --log x.csv") << int(Action::Reset)
                                   << QString(defaults)
                                          .replace(u"channel="_qs, u"channel=003"_qs)
                                          .replace(u"log="_qs, u"log=x.csv"_qs);
    QTest::newRow("reset-all") << words("reset --all") << int(Action::Reset)
                               << QString(defaults).replace(u"channel="_qs, u"channel=000"_qs);
    // The ranges are expanded in the order given: 1-3,7,10-11 becomes 1,2,3,7,10,11. An interval
    // of 0 is accepted, unlike a timeout of 0.
    QTest::newRow("scan-list-and-ranges")
        << words("scan --units 1-3,7,10-11 --interval 0 --rounds 5 --csv polls.csv")
        << int(Action::Scan)
        << QString(defaults)
               .replace(u"units= interval=2 rounds=0"_qs,
                        u"units=1,2,3,7,10,11 interval=0 rounds=5"_qs)
               .replace(u"csv="_qs, u"csv=polls.csv"_qs);
    // Durations are stored in seconds, so 10m gives 600. The rounds stay at 0, as --rounds and
    // --for exclude each other.
    QTest::newRow("scan-for-minutes") << words("scan --units 2 --for 10m") << int(Action::Scan)
                                      << QString(defaults)
                                             .replace(u"units="_qs, u"units=2"_qs)
                                             .replace(u"for=0"_qs, u"for=600"_qs);
    // The lone "-" after --events has to be taken as its value although it begins like an option.
    // 2m becomes 120 seconds, and --no-reconnect turns a default of 1 into 0.
    QTest::newRow("scan-events-as-they-happen")
        << words("scan --units 2 --events - --silent-after 5 --stall 2m --no-reconnect")
        << int(Action::Scan)
        << QString(defaults)
               .replace(u"units="_qs, u"units=2"_qs)
               .replace(u"events= silent-after=3 stall=60 reconnect=1"_qs,
                        u"events=- silent-after=5 stall=120 reconnect=0"_qs);
    // A scan without --units is refused, yet with --help it is accepted: asking for help must come
    // before the check for options a command needs.
    QTest::newRow("help-after-a-command") << words("scan --help") << int(Action::Help) << defaults;
    QTest::newRow("version") << words("--version") << int(Action::Version) << defaults;
    QTest::newRow("ports") << words("ports") << int(Action::Ports) << defaults;
}

void CtlCommandLineTest::accepted()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, options);

    const kvt::core::Parsed<kvt::ctl::Options> parsed = kvt::ctl::parseCommandLine(arguments);
    // Compared first so that a refused row reports the parser's message and not a puzzling
    // difference in the action or the options.
    QCOMPARE(parsed.error, QString());
    QCOMPARE(int(parsed.value.action), action);
    QCOMPARE(described(parsed.value), options);
}

// refused() compares the whole message, so the wording is part of what is tested, and a changed
// message has to be changed here too.
void CtlCommandLineTest::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("nothing") << QStringList() << QStringLiteral("no command given");
    QTest::newRow("unknown-command") << words("poll") << QStringLiteral("unknown command \"poll\"");
    QTest::newRow("option-before-command")
        << words("--port 3 count")
        << QStringLiteral("the command comes first (ports, count, calibrate, reset, scan or "
                          "report), not \"--port\"");
    QTest::newRow("reset-names-no-channel")
        << words("reset")
        << QStringLiteral("reset needs --channel 1..8, or --all to reset every channel");
    QTest::newRow("reset-channel-and-all")
        << words("reset --channel 2 --all")
        << QStringLiteral("--channel and --all exclude each other");
    QTest::newRow("reset-channel-9")
        << words("reset --channel 9")
        << QStringLiteral("--channel needs a channel from 1 to 8, not \"9\"");
    QTest::newRow("unit-zero") << words("count --unit 0")
                               << QStringLiteral(
                                      "--unit needs a unit I.D. from 1 to 999, not \"0\"");
    QTest::newRow("unit-with-a-sign")
        << words("count --unit +1")
        << QStringLiteral("--unit needs a unit I.D. from 1 to 999, not \"+1\"");
    QTest::newRow("port-no-number")
        << words("count --port abc") << QStringLiteral("--port needs a port number, not \"abc\"");
    // A port is refused in two wordings: "abc" and 40000 are told that a port number is needed,
    // while 0 and -1 are also told the range.
    QTest::newRow("port-too-large") << words("count --port 40000")
                                    << QStringLiteral("--port needs a port number, not \"40000\"");
    QTest::newRow("port-zero") << words("count --port 0")
                               << QStringLiteral(
                                      "--port needs a port number from 1 to 32767, not \"0\"");
    // The word after --port is its value even when it begins with a dash; "-1" must reach the
    // range check and not be reported as an unknown option.
    QTest::newRow("port-negative")
        << words("scan --units 1 --port -1")
        << QStringLiteral("--port needs a port number from 1 to 32767, not \"-1\"");
    QTest::newRow("timeout-zero") << words("count --timeout 0")
                                  << QStringLiteral(
                                         "--timeout needs seconds above 0 and up to 60, not \"0\"");
    // Comparisons with NaN are false, so a check that merely asks for "0 or less" or "above 60"
    // would let it pass.
    QTest::newRow("timeout-nan")
        << words("count --timeout nan")
        << QStringLiteral("--timeout needs seconds above 0 and up to 60, not \"nan\"");
    QTest::newRow("value-missing")
        << words("count --unit") << QStringLiteral("--unit needs a value");
    QTest::newRow("switch-with-value")
        << words("count --json=yes") << QStringLiteral("--json takes no value");
    // The wording tells two mistakes apart: --units exists but belongs to another command, whereas
    // --baud in the next row is in no command's options.
    QTest::newRow("option-of-another-command")
        << words("count --units 1-4") << QStringLiteral("count does not take --units");
    QTest::newRow("unknown-option")
        << words("count --baud 19200") << QStringLiteral("unknown option --baud");
    QTest::newRow("given-twice") << words("count --unit 1 --unit 2")
                                 << QStringLiteral("--unit is given twice");
    QTest::newRow("json-and-csv") << words("count --json --csv")
                                  << QStringLiteral("--json and --csv exclude each other");
    QTest::newRow("stray-word") << words("count 3") << QStringLiteral("unexpected argument \"3\"");
    QTest::newRow("scan-without-units")
        << words("scan") << QStringLiteral("scan needs --units, such as --units 1-4");
    QTest::newRow("scan-backward-range")
        << words("scan --units 4-1") << QStringLiteral("--units: the range \"4-1\" runs backwards");
    QTest::newRow("scan-unit-twice")
        << words("scan --units 1-3,2") << QStringLiteral("--units: unit 2 is named twice");
    // Just the item at fault is quoted, not the whole list: of "1,1000" the message names "1000".
    QTest::newRow("scan-unit-too-large")
        << words("scan --units 1,1000")
        << QStringLiteral(
               "--units: \"1000\" is no unit I.D. from 1 to 999 nor a range such as 1-4");
    QTest::newRow("scan-rounds-and-for") << words("scan --units 1 --rounds 2 --for 1m")
                                         << QStringLiteral("--rounds and --for exclude each other");
    QTest::newRow("scan-for-no-duration")
        << words("scan --units 1 --for 10x")
        << QStringLiteral("--for needs a duration such as 90, 30s, 10m or 2h, not \"10x\"");
    QTest::newRow("scan-events-needs-a-file")
        << words("scan --units 1 --events") << QStringLiteral("--events needs a value");
    QTest::newRow("scan-silent-after-zero")
        << words("scan --units 1 --silent-after 0")
        << QStringLiteral("--silent-after needs a whole number of polls, 1 or more, not \"0\"");
    QTest::newRow("scan-stall-no-duration")
        << words("scan --units 1 --stall soon")
        << QStringLiteral("--stall needs a duration such as 90, 30s, 10m or 2h, not \"soon\"");
    QTest::newRow("count-takes-no-events")
        << words("count --events e.jsonl") << QStringLiteral("count does not take --events");
    // The same bare --csv that count accepts as a switch is incomplete here, where it names a
    // file.
    QTest::newRow("scan-csv-needs-a-file")
        << words("scan --units 1 --csv") << QStringLiteral("--csv needs a value");
    QTest::newRow("ports-takes-no-port")
        << words("ports --port 2") << QStringLiteral("ports does not take --port");
}

void CtlCommandLineTest::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QCOMPARE(kvt::ctl::parseCommandLine(arguments).error, error);
}

// report's drawing is a helper's: kvtctl reads none of its options, --help included.
void CtlCommandLineTest::reportHandsItsArgumentsOn()
{
    // Another command would stumble over these words: "watch.csv" would be a stray argument and
    // --help would change the action. All eight have to come back unchanged and in order.
    const QStringList rest = words("watch.csv -o watch.svg --stall 2m --help --port 3");
    const kvt::core::Parsed<kvt::ctl::Options> parsed =
        kvt::ctl::parseCommandLine(QStringList{QStringLiteral("report")} + rest);
    QCOMPARE(parsed.error, QString());
    QCOMPARE(int(parsed.value.action), int(Action::Report));
    QCOMPARE(parsed.value.reportArguments, rest);
}

// The error either parser gives for the arguments, as kvtctl picks the parser.
QString errorOf(const QStringList &arguments)
{
    // The station's commands are sorted out first; whatever is left, an unknown command or an
    // empty list included, goes to kvt::ctl's parser, which then has to word the error.
    if (kvt::station::isStationCommand(arguments))
        return kvt::station::parseStationCommandLine(arguments).error;
    return kvt::ctl::parseCommandLine(arguments).error;
}

// The same option text goes to count and to test, which are read by different parsers, and one
// expected error serves for both. An empty error means that both accept it.
void CtlCommandLineTest::sharedOptionsReadAlike_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("error");
    QTest::newRow("port-zero") << u"--port 0"_s
                               << u"--port needs a port number from 1 to 32767, not \"0\""_s;
    QTest::newRow("port-negative")
        << u"--port -1"_s << u"--port needs a port number from 1 to 32767, not \"-1\""_s;
    QTest::newRow("port-no-number")
        << u"--port abc"_s << u"--port needs a port number, not \"abc\""_s;
    QTest::newRow("timeout-signed")
        << u"--timeout +5"_s << u"--timeout needs seconds above 0 and up to 60, not \"+5\""_s;
    QTest::newRow("timeout-exponent")
        << u"--timeout 1e1"_s << u"--timeout needs seconds above 0 and up to 60, not \"1e1\""_s;
    QTest::newRow("timeout-fine") << u"--timeout 0.25 --port 3"_s << QString();
}

// --port and --timeout mean the same to a unit command and to the station's test.
void CtlCommandLineTest::sharedOptionsReadAlike()
{
    QFETCH(QString, option);
    QFETCH(QString, error);
    QCOMPARE(errorOf(words(u"count "_s + option)), error);
    QCOMPARE(errorOf(words(u"test --unit 1 "_s + option)), error);
}

void CtlCommandLineTest::optionTableIsWhatTheParsersRead_data()
{
    namespace takes = kvt::ctl::takes;
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<unsigned>("flag");
    // "records sync" becomes two arguments but has a flag of its own. A new command has to be
    // entered here and in kCommands further down, or these tests pass it by.
    const std::pair<const char *, unsigned> commands[] = {
        {"ports", takes::kPorts},         {"count", takes::kCount},
        {"calibrate", takes::kCalibrate}, {"reset", takes::kReset},
        {"scan", takes::kScan},           {"test", takes::kTest},
        {"records", takes::kRecords},     {"records sync", takes::kSync},
    };
    for (const auto &[command, flag] : commands)
        QTest::newRow(command) << words(command) << flag;
}

// Every option of the table, given to every command: taken where its row says so, with or
// without a value as its row says, and refused elsewhere as the parser's own kind of error.
void CtlCommandLineTest::optionTableIsWhatTheParsersRead()
{
    QFETCH(QStringList, command);
    QFETCH(unsigned, flag);
    // The parsers name a command of two words with the blank in between, as in "records sync does
    // not take --x".
    const QString word = command.join(u' ');
    for (const kvt::ctl::OptionRow &row : kvt::ctl::optionTable()) {
        const QString option = QStringLiteral("--") + QLatin1String(row.name);
        // The third argument is the group of commands that share a parser, chosen by whether this
        // command's flag is one of the station's. When no row fits the command, found.elsewhere
        // decides which of the two refusals is due: "does not take" or "unknown option".
        const kvt::ctl::FoundOption found =
            kvt::ctl::findOption(QLatin1String(row.name), flag,
                                 flag & kvt::ctl::takes::kStation ? kvt::ctl::takes::kStation
                                                                  : kvt::ctl::takes::kUnitAndScan);
        const QString bare = errorOf(command + QStringList{option});
        const QString refusedHere = QStringLiteral("%1 does not take %2").arg(word, option);
        const QString unknown = QStringLiteral("unknown option %1").arg(option);
        if (found.row == nullptr) {
            QCOMPARE(bare, found.elsewhere ? refusedHere : unknown);
            continue;
        }
        // One name can have several rows, such as --csv, a switch for count and a file for scan.
        // The rows are told apart by address, so findOption() has to point into the same table
        // that optionTable() hands out.
        if (found.row != &row)
            continue; // the command reads the name by its other row
        // Being read is all that is asked here. A bare --unit still fails with "needs a value",
        // and a switch may clash with something else, but neither counts as a refusal of the name.
        QVERIFY2(bare != refusedHere && bare != unknown, qPrintable(option));
        // An equals sign with nothing behind it shows whether a value is expected: a switch has to
        // answer "takes no value", while an option with an argument may complain about the empty
        // value in its own words.
        const QString empty = errorOf(command + QStringList{option + u'='});
        const QString noValue = option + QStringLiteral(" takes no value");
        if (row.argument == nullptr)
            QCOMPARE(empty, noValue);
        else
            QVERIFY2(empty != noValue, qPrintable(option));
    }
}

void CtlCommandLineTest::helpListsTheTablesOptions()
{
    const QString help = kvt::ctl::helpText();
    const QStringList helpLines = help.split(u'\n');
    for (const kvt::ctl::OptionRow &row : kvt::ctl::optionTable()) {
        const QString option = QStringLiteral("--") + QLatin1String(row.name);
        // A row without a text of its own is described in the usage of its commands, so here the
        // name just has to occur; everyCommandNamesItsOptions() looks at which command it stands
        // under.
        if (row.help == nullptr) {
            QVERIFY2(help.contains(option), qPrintable(option));
            continue;
        }
        // The option's own line carries the first line of its text, and every further line of
        // the text stands in --help as a line of its own, whole.
        const QStringList text = QString::fromUtf8(row.help).split(u'\n');
        // The blank after the name keeps --unit from finding the line of --units.
        const auto own = std::find_if(helpLines.begin(), helpLines.end(), [&](const QString &line) {
            return line.startsWith(QStringLiteral("  ") + option + u' ');
        });
        QVERIFY2(own != helpLines.end(), qPrintable(option));
        QVERIFY2(own->endsWith(u' ' + text.first()), qPrintable(*own));
        // Line i of the text has to stand i lines below the option's own. Both sides are trimmed,
        // so the indentation of the help may differ from that of the table.
        for (qsizetype i = 1; i < text.size(); ++i) {
            QVERIFY2(std::next(own, i) < helpLines.end() &&
                         std::next(own, i)->trimmed() == text.at(i).trimmed(),
                     qPrintable(option + QStringLiteral(": ") + text.at(i)));
        }
    }
}

// A --db that names no database is a usage error of the command that is given it (status 2,
// as every error of the command line), found where the option is read, before any file is
// opened; kvtctl report's is its helper's (tests/report/tst_kvtreport.cpp).
void CtlCommandLineTest::badDatabaseIsRefusedWhereItIsRead_data()
{
    // The command ends in --db and the database is a column of its own, because the test joins the
    // two in both spellings, with a blank and with an equals sign.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("error");
    const QString unknown =
        u"--db: the database must be sqlite:PATH or postgresql://user@host/dbname"_s;
    QTest::newRow("scan") << u"scan --units 1 --db"_s << u"nonsense://x"_s << unknown;
    QTest::newRow("test") << u"test --db"_s << u"nonsense://x"_s << unknown;
    QTest::newRow("records") << u"records --db"_s << u"nonsense://x"_s << unknown;
    QTest::newRow("records-scans") << u"records --scans --db"_s << u"nonsense://x"_s << unknown;
    QTest::newRow("records-sync") << u"records sync --db"_s << u"nonsense://x"_s << unknown;
    // An empty value counts as given: the error is about the database and not "--db needs a
    // value".
    QTest::newRow("test-empty") << u"test --db"_s << QString() << unknown;
    // Only the start of the message is fixed here, which is why the test uses startsWith(); the
    // reason after the prefix is left open.
    QTest::newRow("scan-sqlite-without-a-path")
        << u"scan --units 1 --db"_s << u"sqlite:"_s << u"--db: "_s;
}

void CtlCommandLineTest::badDatabaseIsRefusedWhereItIsRead()
{
    QFETCH(QString, command);
    QFETCH(QString, url);
    QFETCH(QString, error);
    const QString given = errorOf(words(command) + QStringList{url});
    QVERIFY2(given.startsWith(error), qPrintable(given));
    const QString spelt =
        errorOf(words(command).mid(0, words(command).size() - 1) + QStringList{u"--db="_s + url});
    QCOMPARE(spelt, given);
}

namespace {

// The words are joined by one blank, as --help and the manual page write them; the flag is the
// command's bit in OptionRow::commands.
struct Command {
    const char *words;
    unsigned flag;
};

// commandStarting() knows just these commands, so a line about report, which has no entry, is
// assigned to no command.
const Command kCommands[] = {
    {"ports", kvt::ctl::takes::kPorts},         {"count", kvt::ctl::takes::kCount},
    {"calibrate", kvt::ctl::takes::kCalibrate}, {"reset", kvt::ctl::takes::kReset},
    {"scan", kvt::ctl::takes::kScan},           {"test", kvt::ctl::takes::kTest},
    {"records", kvt::ctl::takes::kRecords},     {"records sync", kvt::ctl::takes::kSync},
};

// The long options a text names, "\-" read as "-" (as a manual page writes it).
QSet<QString> namesIn(QString text)
{
    // Has to come before the search: the page writes \-\-no\-reconnect, which the pattern would
    // not recognise.
    text.replace(u"\\-"_s, u"-"_s);
    // The name must not follow a letter, digit, underscore or dash, so "a--b" and "---" yield
    // nothing. It has to end in a letter or digit, which leaves punctuation out: "--units," gives
    // "units". The dashes are not captured, so the names compare directly with those of the table.
    static const QRegularExpression option(u"(?<![\\w-])--([a-z][a-z0-9-]*[a-z0-9])"_s);
    QSet<QString> names;
    for (const QRegularExpressionMatch &match : option.globalMatch(text))
        names.insert(match.captured(1));
    return names;
}

// The options of the table that the commands of `flags` take; `described`: with those that
// --help describes under "Options of ...".
QSet<QString> tableOptions(unsigned flags, bool described)
{
    QSet<QString> names;
    for (const kvt::ctl::OptionRow &row : kvt::ctl::optionTable()) {
        // The flags may combine several commands; a row counts as soon as one of them takes it.
        // With `described` false, the rows that have a help text are left out.
        if ((row.commands & flags) != 0 && (described || row.help == nullptr))
            names.insert(QLatin1String(row.name));
    }
    return names;
}

QString sourceFile(const QString &name)
{
    QFile file(QStringLiteral(KVT_SOURCE_DIR "/") + name);
    // A file that cannot be opened reads as empty. It then names no options, and the comparison
    // with the completion fails, as that one expects at least "help".
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The command a line of --help or of the manual page's synopsis starts (after "kvtctl " in the
// page), the longest that fits: "records sync --db URL" is records sync's, "records --scans"
// records'.
QString commandStarting(const QString &text)
{
    QString found;
    for (const Command &command : kCommands) {
        const QString word = QLatin1String(command.words);
        // The blank after the word keeps a longer word with the same beginning from matching. The
        // length comparison makes the result independent of the order in kCommands: for "records
        // sync --db URL" the 12 characters of "records sync" win over the 7 of "records".
        if ((text == word || text.startsWith(word + u' ')) && word.size() > found.size())
            found = word;
    }
    return found;
}

// What --help says of each command: its lines under "Commands:", usage and description.
QMap<QString, QString> helpByCommand()
{
    QMap<QString, QString> said;
    QString current;
    for (const QString &line : kvt::ctl::helpText().split(u'\n')) {
        // The indentation carries the structure: exactly two blanks start an entry, three or more
        // continue it, and fewer end it. An option's line also has two blanks but starts no
        // command, so it clears `current` and its text is not credited to the command before it.
        if (line.startsWith(u"  "_s) && !line.startsWith(u"   "_s))
            current = commandStarting(line.mid(2));
        else if (!line.startsWith(u"   "_s))
            current.clear();
        if (!current.isEmpty())
            said[current] += line + u'\n';
    }
    return said;
}

// The manual page's synopsis of each command, "[options]" read as the options --help describes.
QMap<QString, QString> synopsisByCommand(bool *withOptions, const QString &wanted)
{
    QMap<QString, QString> said;
    const QString page = sourceFile(u"packaging/kvtctl.1"_s);
    // The first cut takes what follows the SYNOPSIS heading, the second stops at the next heading,
    // so options named elsewhere in the page do not count.
    const QString synopsis = page.section(u".SH SYNOPSIS\n"_s, 1).section(u".SH "_s, 0, 0);
    for (const QString &block : synopsis.split(u".br\n"_s)) {
        const QString first = block.section(u'\n', 0, 0);
        if (!first.startsWith(u".B kvtctl "_s))
            continue;
        // The 10 characters skipped are ".B kvtctl " with its blank. The dashes are unescaped so
        // that the rest compares with the plain words in kCommands.
        const QString command = commandStarting(first.mid(10).replace(u"\\-"_s, u"-"_s));
        said[command] += block;
        // Set for the wanted command alone and not reset here, so the caller has to start with
        // false.
        if (command == wanted && block.contains(u".RI [ options ]"_s))
            *withOptions = true;
    }
    return said;
}

// The completion's options of each command: "count) options="$common --unit ..."".
QMap<QString, QString> completionByCommand()
{
    const QString script = sourceFile(u"packaging/kvtctl.bash-completion"_s);
    static const QRegularExpression common(u"local common=\"([^\"]*)\""_s);
    // With the multiline option ^ matches at the start of any line, not just of the script. The
    // label is a single word, so "records sync" has no entry of its own and is looked up under
    // "records".
    static const QRegularExpression line(u"^\\s*([a-z]+)\\) options=\"([^\"]*)\""_s,
                                         QRegularExpression::MultilineOption);
    const QString shared = common.match(script).captured(1);
    QMap<QString, QString> said;
    for (const QRegularExpressionMatch &match : line.globalMatch(script))
        said[match.captured(1)] = match.captured(2).replace(u"$common"_s, shared);
    return said;
}

} // namespace

void CtlCommandLineTest::everyCommandNamesItsOptions_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<unsigned>("flag");
    for (const Command &command : kCommands)
        QTest::newRow(command.words) << QString::fromLatin1(command.words) << command.flag;
}

// An option the table gives a command is named for that command in --help, in the manual page's
// synopsis and in the completion, whether its name is new or another command's already: the
// package's own test (tests/packaging) compares only the names they hold in all.
void CtlCommandLineTest::everyCommandNamesItsOptions()
{
    QFETCH(QString, command);
    QFETCH(unsigned, flag);

    // --help: the command's own lines name each option that has no text of its own, and the
    // options that have one are listed for every command that takes them.
    const QSet<QString> inHelp = namesIn(helpByCommand().value(command));
    for (const QString &name : tableOptions(flag, false))
        QVERIFY2(inHelp.contains(name), qPrintable(u"--help, "_s + command + u": --"_s + name));
    // Cuts out the list of commands between "Options of " at the start of a line and the colon
    // after it.
    const QString shared = kvt::ctl::helpText().section(u"\nOptions of "_s, 1).section(u':', 0, 0);
    // The difference of the two sets is the options that have a help text. The help describes them
    // once for all, so what has to be found is the command in that heading, not the option in the
    // command's own lines.
    for (const QString &name : tableOptions(flag, true) - tableOptions(flag, false))
        QVERIFY2(shared.contains(command),
                 qPrintable(u"--help, Options of ...: "_s + command + u" for --"_s + name));

    // The synopsis: exactly the command's options, "[options]" standing for the described ones.
    bool withOptions = false;
    QSet<QString> inPage = namesIn(synopsisByCommand(&withOptions, command).value(command));
    if (withOptions)
        inPage += tableOptions(flag, true) - tableOptions(flag, false);
    // Comparing the sets catches both directions: an option the synopsis lacks and one it names
    // although the command does not take it.
    QCOMPARE(inPage, tableOptions(flag, true));
    // ... and the page's body describes each, under COMMANDS or OPTIONS.
    const QString body = sourceFile(u"packaging/kvtctl.1"_s).section(u".SH DESCRIPTION\n"_s, 1);
    const QSet<QString> described = namesIn(body);
    for (const QString &name : tableOptions(flag, true))
        QVERIFY2(described.contains(name),
                 qPrintable(u"kvtctl.1, "_s + command + u": --"_s + name));

    // The completion: one list for a command word, records' with sync's; --help for every one.
    const QString word = command.section(u' ', 0, 0);
    // Collects the flags of the commands that share the first word. For "records" and for "records
    // sync" this gives the same two flags, so both rows check the one list that the completion has
    // for "records".
    unsigned flags = 0;
    for (const Command &each : kCommands) {
        if (QString::fromLatin1(each.words).section(u' ', 0, 0) == word)
            flags |= each.flag;
    }
    QCOMPARE(namesIn(completionByCommand().value(word)),
             tableOptions(flags, true) + QSet<QString>{u"help"_s});
}

QTEST_GUILESS_MAIN(CtlCommandLineTest)
#include "tst_ctlcommandline.moc"
