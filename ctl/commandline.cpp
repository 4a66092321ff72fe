/*
 * Turns the arguments of kvtctl into an Options value or an error text, and holds the help text.
 * The first argument picks the action, which must be known before the options are read, since it
 * decides which options are allowed and what --csv means. readOptions then walks the remaining
 * arguments and calls take for an option, which stores its value or returns an error. Rules that
 * involve several options, and the default timeout, come last, when it is known which options were
 * given.
 */
#include "ctl/commandline.h"

#include "core/boxnumbers.h"
#include "core/optionvalues.h"
#include "core/unitlist.h"
#include "ctl/optiontable.h"
#include "ctl/platformhelp.h"
#include "records/databaseurl.h"

#include <QSet>

#include <optional>

namespace kvt::ctl {

namespace {

constexpr Action kCount = Action::Count;
constexpr Action kCalibrate = Action::Calibrate;
constexpr Action kReset = Action::Reset;
constexpr Action kScan = Action::Scan;
constexpr Action kPorts = Action::Ports;

// The command's flag in the option table.
unsigned takesFlag(Action action)
{
    // There is no default label, so that compilers can warn when a new Action is left out; the
    // return at the end serves only values outside the enum.
    switch (action) {
    case Action::Count:
        return takes::kCount;
    case Action::Calibrate:
        return takes::kCalibrate;
    case Action::Reset:
        return takes::kReset;
    case Action::Scan:
        return takes::kScan;
    case Action::Ports:
    case Action::Help: // read before any option
    case Action::Version:
    case Action::Report: // its helper reads its options
        return takes::kPorts;
    }
    return takes::kPorts;
}

// The one spelling of each command, used to recognise the first argument and handed to
// readOptions. Help and Version have several spellings, which parseCommandLine tests itself, so
// they give an empty string.
QString commandWord(Action action)
{
    switch (action) {
    case Action::Ports:
        return QStringLiteral("ports");
    case Action::Count:
        return QStringLiteral("count");
    case Action::Calibrate:
        return QStringLiteral("calibrate");
    case Action::Reset:
        return QStringLiteral("reset");
    case Action::Scan:
        return QStringLiteral("scan");
    case Action::Report:
        return QStringLiteral("report");
    case Action::Help:
    case Action::Version:
        break;
    }
    return {};
}

// What scan tells of a watch as it happens, and how it rides out a lost port.
QString takeWatchOption(const QString &name, const QString &value, Options &options)
{
    // The last stop for an option that take did not know. An empty result means no error, and a
    // name that matches none of the branches changes nothing.
    if (name == u"events") {
        if (value.isEmpty())
            return QStringLiteral("--events needs a file name, or - for standard output");
        // The "-" for standard output is stored like any file name; whoever opens the file has to
        // tell them apart.
        options.eventsFile = value;
    } else if (name == u"silent-after") {
        const std::optional<int> polls = core::readWhole(value, 1, 1000000, 7);
        if (!polls)
            return QStringLiteral("--silent-after needs a whole number of polls, 1 or more, not "
                                  "\"%1\"")
                .arg(value);
        options.silentAfter = *polls;
    } else if (name == u"stall") {
        const core::Parsed<double> duration = core::parseDuration(value);
        // The option's name is put in front of the parser's own error text, so the user sees which
        // value was refused. --for does the same.
        if (!duration.ok())
            return QStringLiteral("--stall ") + duration.error;
        options.stallSeconds = duration.value;
    } else if (name == u"no-reconnect") {
        options.reconnect = false;
    }
    return {};
}

// Reads one option's value into the options; an error text when it is unusable.
QString take(const QString &name, const QString &value, Options &options)
{
    // A result that is set means the option was one of the line options, and its text, empty or
    // not, is final. Only an unset result goes on to the branches below.
    if (const std::optional<QString> line = takeLineOption(name, value, options))
        return *line;
    if (name == u"json") {
        options.format = Format::Json;
    } else if (name == u"csv" && options.action == Action::Count) {
        options.format = Format::Csv;
    } else if (name == u"all") {
        // --all and --channel write the same field, so the later one wins here; parseCommandLine
        // refuses the pair afterwards.
        options.channelText = QStringLiteral("000");
    } else if (name == u"channel") {
        const std::optional<int> channel = core::readWhole(value, 1, 8, 9);
        if (!channel)
            return QStringLiteral("--channel needs a channel from 1 to 8, not \"%1\"").arg(value);
        // The channel goes out as three digits, so 3 becomes "003"; "000" is kept for every
        // channel.
        options.channelText = QStringLiteral("00%1").arg(*channel);
    } else if (name == u"units") {
        const core::Parsed<QList<int>> units = core::parseUnitList(value);
        if (!units.ok())
            return QStringLiteral("--units: %1").arg(units.error);
        options.units = units.value;
    } else if (name == u"interval") {
        const std::optional<double> seconds = core::readDecimal(value);
        // The pause may be 0, for polls back to back, and at most 86400 seconds, which is one day.
        if (!seconds || *seconds > 86400)
            return QStringLiteral("--interval needs seconds, 0 or more, not \"%1\"").arg(value);
        options.intervalSeconds = *seconds;
    } else if (name == u"rounds") {
        // 0 is refused because Options uses it for a scan without a limit, which is what leaving
        // the option out gives.
        const std::optional<int> rounds = core::readWhole(value, 1, 100000000, 9);
        if (!rounds)
            return QStringLiteral("--rounds needs a whole number of 1 or more, not \"%1\"")
                .arg(value);
        options.rounds = *rounds;
    } else if (name == u"for") {
        const core::Parsed<double> duration = core::parseDuration(value);
        if (!duration.ok())
            return QStringLiteral("--for ") + duration.error;
        options.forSeconds = duration.value;
    } else if (name == u"csv") {
        if (value.isEmpty())
            return QStringLiteral("--csv needs a file name");
        options.csvFile = value;
    } else if (name == u"db") {
        const core::Parsed<records::DatabaseUrl> url = records::parseDatabaseUrl(value);
        if (!url.ok())
            return QStringLiteral("--db: ") + url.error;
        // Set only from a URL that parsed, so an empty optional means that nothing is to be
        // recorded in a database.
        options.db = url.value;
    } else {
        return takeWatchOption(name, value, options);
    }
    return {};
}

} // namespace

// On failure the error is set and the value may be partly filled, so callers must test ok() before
// they use the options.
core::Parsed<Options> parseCommandLine(const QStringList &arguments)
{
    core::Parsed<Options> parsed;
    Options &options = parsed.value;
    const auto fail = [&](const QString &error) {
        parsed.error = error;
        return parsed;
    };

    if (arguments.isEmpty())
        return fail(QStringLiteral("no command given"));
    const QString &word = arguments.first();
    // As the first argument, help must stand alone: "--help count" is an error, while "count
    // --help" is handled further down, after the options are read.
    if (word == u"--help" || word == u"-h" || word == u"help") {
        options.action = Action::Help;
        return arguments.size() == 1 ? parsed : fail(QStringLiteral("--help takes nothing more"));
    }
    if (word == u"--version" || word == u"-v") {
        options.action = Action::Version;
        return arguments.size() == 1 ? parsed
                                     : fail(QStringLiteral("--version takes nothing more"));
    }
    if (word == u"report") {
        options.action = Action::Report;
        // The arguments are passed on unread, so a mistake in them is not noticed here.
        options.reportArguments = arguments.mid(1);
        return parsed;
    }
    bool found = false;
    // Only commands that have a word are in this list, so an empty first argument matches none of
    // them and is told as unknown.
    for (const Action action : {kPorts, kCount, kCalibrate, kReset, kScan}) {
        if (word == commandWord(action)) {
            options.action = action;
            found = true;
        }
    }
    if (!found)
        return fail(word.startsWith(u'-')
                        ? QStringLiteral("the command comes first (ports, count, calibrate, "
                                         "reset, scan or report), not \"%1\"")
                              .arg(word)
                        : QStringLiteral("unknown command \"%1\"").arg(word));

    // Reading starts at 1, behind the command word. The options are filled through the callback as
    // they are met, and take looks at options.action, which is why the action was stored first.
    const core::Parsed<core::ReadOptions> read = readOptions(
        arguments, 1, takesFlag(options.action), takes::kUnitAndScan, commandWord(options.action),
        [&](const QString &name, const QString &value) { return take(name, value, options); });
    if (!read.ok())
        return fail(read.error);
    // Help comes before the checks below, so "scan --help" works without --units.
    if (read.value.help) {
        options.action = Action::Help;
        return parsed;
    }
    // The names of the options that were given, which tells a default from the same value typed by
    // the user.
    const QSet<QString> &given = read.value.given;

    // Limited to count, where both options set the one format field; elsewhere --csv names a file.
    if (given.contains(QStringLiteral("json")) && given.contains(QStringLiteral("csv")) &&
        options.action == Action::Count)
        return fail(QStringLiteral("--json and --csv exclude each other"));
    // Left until all options are read, because the default depends on whether the line is RS-485,
    // and that option may come anywhere. A timeout the user gave is kept.
    if (!given.contains(QStringLiteral("timeout")))
        options.timeoutSeconds = options.rs485 ? kRs485TimeoutSeconds : kRs232TimeoutSeconds;
    if (options.action == Action::Reset) {
        const bool channel = given.contains(QStringLiteral("channel"));
        const bool all = given.contains(QStringLiteral("all"));
        // Equal means both or neither, and exactly one is needed. Both true gives the message
        // about excluding, both false the one about what is missing.
        if (channel == all)
            return fail(channel ? QStringLiteral("--channel and --all exclude each other")
                                : QStringLiteral("reset needs --channel 1..8, or --all to reset "
                                                 "every channel"));
    }
    if (options.action == Action::Scan) {
        // An empty list can only mean that no units were given, as a list that does not parse has
        // already ended in an error.
        if (options.units.isEmpty())
            return fail(QStringLiteral("scan needs --units, such as --units 1-4"));
        // Either limit alone is fine, and so is neither: rounds and forSeconds then both stay 0,
        // and the scan has no limit.
        if (given.contains(QStringLiteral("rounds")) && given.contains(QStringLiteral("for")))
            return fail(QStringLiteral("--rounds and --for exclude each other"));
    }
    return parsed;
}

QString helpText()
{
    // Each arg() call belongs to one of the two literals, so a % in the text of optionHelp() is
    // left alone. The text put in for %1 has to end with a line break, since the "test" entry, and
    // further down status 6, follow it on the same line. The defaults named here (2 s, 3 polls, 60
    // s) are typed out and must be kept in step with Options by hand.
    return QString::fromUtf8(R"help(Usage: kvtctl <command> [options]
The KVT unit on the command line: the exchanges of the kvt1 and kvtnet
windows, with exit statuses and output for scripts and test stations.

Commands:
  ports          The serial ports, as the windows' --list-ports shows them.
  count [--unit ID] [--json | --csv]
                 One Return Count: the eight counts and alarm states.
  calibrate [--unit ID]
                 One Calibrate: the answer, and whether it acknowledges.
  reset [--unit ID] (--channel 1..8 | --all)
                 One Reset of one channel, or of every channel with --all.
  scan --units LIST [--interval S] [--rounds K | --for D] [--csv FILE]
       [--db URL] [--events FILE] [--silent-after N] [--stall D]
       [--no-reconnect]
                 Polls the units in turn with Return Count, as kvtnet's auto
                 scan does, for K rounds, for D (90, 30s, 10m, 2h) or until
                 Ctrl-C; then a summary per unit. LIST: 1-4 or 1,3,7-9.
                 --interval: the pause between two polls (default 2 s; 0 for
                 back to back). --csv: one record per poll, appended to
                 FILE. --db: the summary, and what report --record draws,
                 kept in the database. On a terminal a live table, otherwise
                 one line per poll. A port lost on the way is opened again
                 until it is back, its lost polls recorded (status 6);
                 --no-reconnect ends the scan instead (status 1).
                 --events: what happens, as it happens, one JSON object a
                 line appended to FILE (- for standard output): the port
                 lost and back, a unit silent or bad for N polls in a row
                 (default 3) and back, alarms raised and cleared, counts
                 reset or unchanged past D (default 60 s).
  report SCAN.csv -o FILE | report --record ID [--db URL] -o FILE
                 A scan, from its CSV or its record (scan --db), as a picture
                 with its summary beside it, or a test record as a
%1  test [--unit ID] [--serial SN] [--operator NAME] [--station NAME]
       [--plan FILE] [--json] [--junit FILE] [--log FILE] [--db URL]
                 The end-of-line test of one unit: runs a plan, shows each step
                 with its measured value and limit, ends with PASS or FAIL and
                 records the test. The built-in plan CALIBRATES the unit and
                 RESETS its counts (a new unit's test); a plan file can leave
                 them out. --print-plan writes the built-in plan to edit.
  records [--serial SN] [--since DATE] [--outcome O] [--json | --csv]
          [--junit FILE] [--db URL]
                 The test records, oldest first. O: pass, fail, error, aborted.
  records --scans [--since DATE] [--json | --csv] [--db URL]
                 The scan records (scan --db), oldest first, with their ids
                 for report --record.
  records sync --db URL
                 Sends the records that wait in the station's own file to URL.

%2
Options of count, calibrate, reset, scan and test:
)help")
               .arg(reportFormatsHelp(), recordsPlaceHelp()) +
           optionHelp() +
           QString::fromUtf8(R"help(  -h, --help     This text.
  -v, --version  The version.

Every answer is judged strictly: bytes waiting before a frame goes out are
discarded and counted as stray; the answer must name the unit and command
sent, carry four-digit counts with a comma after each and alarm flags 0 or 1
(or the acknowledgement), and end with "/06)" CR LF.

Exit status:
  0    every exchange answered and decoded (for test: PASS)
  1    port error (for records: the database cannot be used; for report: the
       records cannot be read, or its helper is missing)
  2    usage error
  3    a unit gave no answer (for test: it never answered)
  4    an answer was bad, or for calibrate and reset not the acknowledgement;
       for test: the unit failed (FAIL)
  5    an output could not be opened or written (standard output, --csv,
%1  6    scan: the port was lost during the watch, whether it came back or not
%2)help")
               .arg(outputErrorHelp(), interruptedHelp());
}

} // namespace kvt::ctl
