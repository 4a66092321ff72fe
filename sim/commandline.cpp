/*
 * Reads kvtsim's arguments into a Command and writes its help, both from the one table kOptions.
 * parseCommandLine first lets the option reader split the arguments into names and values,
 * gathered unjudged in a Given map; help and version are answered from that alone. Otherwise
 * lineOptions checks each value, taking defaults from the table, and stops at the first bad one.
 * The list parsers check the form of an item, and lineOptions checks that the units named are on
 * the line. Errors travel back as text in core::Parsed, so a value counts only once its ok() has
 * been tested.
 */
#include "sim/commandline.h"

#include "core/optionreader.h"
#include "core/optionvalues.h"

#include <QMap>

#include <algorithm>
#include <tuple>

namespace kvt::sim {

namespace {

// The upper limit, one minute, for each option read by parseMs.
constexpr int kMaxMilliseconds = 60000;

// helpText prints this as it stands, without wrapping, so the line breaks here are the ones the
// user sees; keep lines short by hand.
const char *const kDescription =
    "A simulated network of KVT units on a pseudo-terminal, offered as port N by the alias\n"
    "COM<N> in the per-user port folder: $XDG_RUNTIME_DIR/kvt, or without XDG_RUNTIME_DIR the\n"
    "session's /run/user/<uid>/kvt, or else /tmp/kvt-<uid>. Beside the alias, COM<N>.pid\n"
    "names this simulator and its pseudo-terminal.\n"
    "\n"
    "It takes port N when COM<N> is missing, leads nowhere, or was left by a simulator that\n"
    "has ended (killed with SIGKILL, or before the machine restarted). It refuses the port,\n"
    "and exits, when another kvtsim offers it (\"port N is taken by kvtsim, pid P\") and when\n"
    "COM<N> is an alias it did not make that leads to a device (\"port N is taken: ...\"): such\n"
    "an alias is never replaced or removed. kvt1 and kvtnet never open an alias left by a\n"
    "simulator that has ended; they say so, and the next kvtsim on the port replaces it.\n"
    "\n"
    "It ends, removing its alias, on SIGINT, SIGTERM or SIGHUP, and when standard input closes if\n"
    "that is a terminal or a pipe.\n"
    "\n"
    "The line runs at 9600 baud 8N1: a unit hears a frame's last byte 1.04 ms a byte after its\n"
    "first, and answers a turnaround later. What it sends while no program has the port open,\n"
    "or what a program leaves unread when it closes the port, is lost, as on a line.\n"
    "\n"
    "Frames are STX, a body, CR LF. Unit n acts on the body \"(P12/0<n><letter><argument>/06)\"\n"
    "(unit 1 is addressed \"01\", unit 10 \"010\"); any other frame gets no answer.\n"
    "  C001       Return Count. The answer is 64 bytes: STX, \"(P12/\", the address and \"C\"\n"
    "             cut to three characters, the eight counts as four digits each followed by\n"
    "             \",\", \"A\", eight alarm flags (\"1\" alarm, \"0\" none), \"/06)\", CR, LF.\n"
    "             Unit 1 at start:\n"
    "             <STX>(P12/01C1348,1459,1570,1681,1792,1903,2014,2125,A00000000/06)<CR><LF>\n"
    "             Channel k counts k a second and wraps from 9999 to 0000.\n"
    "  T001       Calibrate. The answer: <STX>(P12/01T001/CALIBRATION DONE/06)<CR><LF>\n"
    "  R000-R008  Reset all counts or one to 0000. The answer (here for R003):\n"
    "             <STX>(P12/01R003/COUNT RESET DONE/06)<CR><LF>\n"
    "The two acknowledgements are 35 bytes for units 1-9, one more per further address digit.";

// valueName does double duty: it is the placeholder in the help and, by being null or not, tells
// the parser whether the option takes a value. A flag also has a null defaultValue; an option with
// "" as default means nothing was asked for.
struct Option {
    const char *name;
    const char *valueName; // null for a flag
    const char *help;
    const char *defaultValue;
};

// An entry here is at once accepted by the parser and listed in the help, in this order, but takes
// effect only where lineOptions or parseCommandLine looks it up by the same name. A default stands
// twice, in defaultValue and in the words of the help, and both must change together.
const Option kOptions[] = {
    {"port", "N", "Offer the line as port N, 1-32767 (default 2).", "2"},
    {"units", "IDS", "Unit I.D.s on the line, 1-999, a list with ranges such as 1-4,7 (default 1).",
     "1"},
    {"alarm", "ID:CH,...", "Raise the alarm flag of channel CH (1-8) of unit ID.", ""},
    {"turnaround-ms", "MS", "Time from the end of a frame to the start of its answer (default 5).",
     "5"},
    {"no-pacing", nullptr,
     "Hear each frame and send each answer at once instead of at 9600 baud (1.04 ms a byte).",
     nullptr},
    {"silent", "IDS", "Fault: these units act on commands but never answer.", ""},
    {"no-reset", "IDS", "Fault: these units acknowledge a reset but do not reset.", ""},
    {"cross-reset", "IDS",
     "Fault: a reset of one channel of these units zeroes the next channel too (channel 1 after "
     "8).",
     ""},
    {"late", "MS", "Fault: every answer starts MS later than the turnaround.", "0"},
    {"drip", "MS", "Fault: answers go out one byte every MS ms.", "0"},
    {"garble", "P", "Fault: every byte sent has one bit flipped with probability P (0-1).", "0"},
    {"stray", nullptr, "Fault: one extra byte, FF hex, in front of every answer.", nullptr},
    {"echo", nullptr,
     "Fault: every frame received is echoed at once, as some half-duplex "
     "adapters do.",
     nullptr},
    {"flood", nullptr, "Fault: random bytes at the line rate whenever no answer is being sent.",
     nullptr},
    {"unplug", "AT:FOR,...",
     "Change: at AT seconds from the start, drop the pseudo-terminal (a program that has the "
     "port open sees its device go) and remove the alias; FOR seconds later, offer a new "
     "pseudo-terminal behind the same alias, as a USB adapter pulled and plugged back. The "
     "units count on meanwhile.",
     ""},
    {"silent-at", "ID:T[-T2],...",
     "Change: unit ID falls silent at T seconds from the start (and answers again at T2).", ""},
    {"alarm-at", "ID:CH:T[-T2],...",
     "Change: the alarm flag of channel CH of unit ID is raised at T seconds from the start "
     "(and cleared at T2).",
     ""},
    {"trace", nullptr,
     "Print every frame received and every answer sent, with the time. Lines that cannot be "
     "written at once (a pager that does not read) are dropped and counted, never waited for.",
     nullptr},
};

// The options given, by name, with their values ("" for a switch).
using Given = QMap<QString, QString>;

// Where kvtsim's numbers are longer than any it takes, they are out of range all the same.
constexpr qsizetype kMaxDigits = 9;

core::Parsed<int> parseInt(const QString &text, int low, int high, const QString &what)
{
    // On failure the value returned is 0, which may lie in the allowed range, so callers must look
    // at the error and not at the number.
    const std::optional<int> value = core::readWhole(text, low, high, kMaxDigits);
    // The typed text is filled in last, so a "%2" in what the user typed is shown as it is and not
    // taken for a marker.
    if (!value)
        return {0, QStringLiteral("%1 must be a whole number from %2 to %3, not \"%4\"")
                       .arg(what)
                       .arg(low)
                       .arg(high)
                       .arg(text)};
    return {*value, {}};
}

// An option's value as given, or its default.
QString valueOf(const Given &given, const char *name)
{
    // The default applies only when the option is absent; one given with an empty value yields
    // that empty value, which is then judged like any other.
    for (const Option &option : kOptions) {
        if (qstrcmp(option.name, name) == 0)
            return given.value(QLatin1String(name), QLatin1String(option.defaultValue));
    }
    // Reached only for a name that is not in the table: there is no default then, and an absent
    // option gives an empty string.
    return given.value(QLatin1String(name));
}

core::Parsed<std::chrono::milliseconds> parseMs(const Given &given, const char *name)
{
    const QString option = QLatin1String(name);
    // The name goes into the message with its dashes, as in "--late must be a whole number from 0
    // to 60000, not "x"". Any error is passed on unchanged.
    const core::Parsed<int> ms =
        parseInt(valueOf(given, name), 0, kMaxMilliseconds, QStringLiteral("--") + option);
    return {std::chrono::milliseconds(ms.value), ms.error};
}

QString notOnLine(int id)
{
    return QStringLiteral("unit %1 is not among the --units").arg(id);
}

// Seconds from the start, such as "3" or "2.5", to the millisecond and up to a day; a list's
// item may have spaces around it.
std::optional<std::chrono::milliseconds> parseSeconds(const QString &text)
{
    const std::optional<double> seconds = core::readDecimal(text.trimmed());
    // The limit is one day in seconds, and 86400 itself is still accepted.
    if (!seconds || *seconds > 86400)
        return std::nullopt;
    // Adding 0.5 before the cut rounds to the nearest millisecond: 2.5 gives 2500, while 0.0004
    // gives 0. A caller that needs a time above zero must therefore test the result, not the text.
    return std::chrono::milliseconds(qint64(*seconds * 1000.0 + 0.5));
}

} // namespace

core::Parsed<QList<Unplug>> parseUnplugList(const QString &text)
{
    QList<Unplug> unplugs;
    // Blank text, as when the option is absent, means no unplugging. A stray comma is different:
    // it leaves an empty item, which is refused below for want of two fields.
    if (text.trimmed().isEmpty())
        return {unplugs, {}};
    for (const QString &part : text.split(u',')) {
        const QStringList fields = part.split(u':');
        // The number of fields is tested before either is touched, since an item without a colon
        // has no second field.
        const std::optional<std::chrono::milliseconds> at =
            fields.size() == 2 ? parseSeconds(fields[0]) : std::nullopt;
        const std::optional<std::chrono::milliseconds> away =
            fields.size() == 2 ? parseSeconds(fields[1]) : std::nullopt;
        // An absence of 0 ms is refused after rounding, so "3:0.0004" fails here as "3:0" does. A
        // start at 0 is allowed.
        if (!at || !away || *away <= std::chrono::milliseconds(0))
            return {{},
                    QStringLiteral("\"%1\" is no unplugging; write AT:FOR in seconds, such as 3:4")
                        .arg(part.trimmed())};
        // One at a time: the next starts once the line is back.
        if (!unplugs.isEmpty() && *at < unplugs.last().at + unplugs.last().away)
            return {{},
                    QStringLiteral("\"%1\" starts before the line is back from the one before")
                        .arg(part.trimmed())};
        // "3:4,7:1" passes, as the line is back at 7000 ms and the next may start at that moment;
        // "3:4,6:1" is refused, 6000 being less than 3000 + 4000.
        unplugs.append(Unplug{*at, *away});
    }
    return {unplugs, {}};
}

// Serves both timed options: withChannel decides whether an item has three fields or two, and
// without it the channel keeps the value TimedChange starts with. "1:3:5-9" becomes unit 1,
// channel 3, from 5000 ms until 9000 ms; "2:5" becomes unit 2 from 5000 ms with no end. Items keep
// the order typed, and none is compared with another.
core::Parsed<QList<TimedChange>> parseTimedChanges(const QString &text, bool withChannel)
{
    QList<TimedChange> changes;
    if (text.trimmed().isEmpty())
        return {changes, {}};
    const QString form = withChannel
                             ? QStringLiteral("unit:channel:seconds, such as 1:3:5 or 1:3:5-9")
                             : QStringLiteral("unit:seconds, such as 2:5 or 2:5-9");
    for (const QString &part : text.split(u',')) {
        const QStringList fields = part.split(u':');
        if (fields.size() != (withChannel ? 3 : 2))
            return {{}, QStringLiteral("\"%1\" is no change; write %2").arg(part.trimmed(), form)};
        TimedChange change;
        const core::Parsed<int> unit =
            parseInt(fields[0].trimmed(), 1, core::kMaxUnitId, "the unit of a change");
        if (!unit.ok())
            return {{}, unit.error};
        change.unit = unit.value;
        if (withChannel) {
            const core::Parsed<int> channel =
                parseInt(fields[1].trimmed(), 1, 8, "the channel of a change");
            if (!channel.ok())
                return {{}, channel.error};
            change.channel = channel.value;
        }
        // The times are the last field in both forms, so this needs no case for the channel. One
        // part is a start without an end, two are start and end; "5-9-12" gives three and is
        // refused.
        const QStringList times = fields.last().split(u'-');
        const std::optional<std::chrono::milliseconds> from =
            times.size() <= 2 ? parseSeconds(times[0]) : std::nullopt;
        // The end is tried here as well, so that a bad one gets the message about the form and
        // until surely holds a value when it is compared below.
        if (!from || (times.size() == 2 && !parseSeconds(times[1])))
            return {{}, QStringLiteral("\"%1\" is no change; write %2").arg(part.trimmed(), form)};
        change.from = *from;
        if (times.size() == 2) {
            change.until = parseSeconds(times[1]);
            // An end equal to the start is refused too, so "2:5-5" fails; a change that is kept
            // lasts at least 1 ms.
            if (*change.until <= change.from)
                return {{}, QStringLiteral("\"%1\" ends before it starts").arg(part.trimmed())};
        }
        changes.append(change);
    }
    return {changes, {}};
}

// Checks only form and ranges. Whether the unit is on the line cannot be known here, so
// lineOptions does that afterwards.
core::Parsed<QList<AlarmFlag>> parseAlarmList(const QString &text)
{
    QList<AlarmFlag> flags;
    if (text.trimmed().isEmpty())
        return {flags, {}};
    for (const QString &part : text.split(u',')) {
        const QStringList fields = part.split(u':');
        if (fields.size() != 2)
            return {{},
                    QStringLiteral("\"%1\" is no alarm; write unit:channel, such as 1:3")
                        .arg(part.trimmed())};
        const core::Parsed<int> unit =
            parseInt(fields[0].trimmed(), 1, core::kMaxUnitId, "the unit of an alarm");
        const core::Parsed<int> channel =
            parseInt(fields[1].trimmed(), 1, 8, "the channel of an alarm");
        // Both fields are read before either is judged; if both are bad, the unit's error is the
        // one reported.
        if (!unit.ok() || !channel.ok())
            return {{}, unit.ok() ? channel.error : unit.error};
        flags.append(AlarmFlag{unit.value, channel.value});
    }
    return {flags, {}};
}

namespace {

// The line the options describe, each value checked in turn: the first bad one is the error.
core::Parsed<LineOptions> lineOptions(const Given &given)
{
    // Every failure returns a LineOptions in its initial state, not the half-filled one, together
    // with the error.
    auto fail = [](const QString &error) {
        return core::Parsed<LineOptions>{{}, error};
    };
    LineOptions options;
    const core::Parsed<qint16> port = core::parsePortOption(valueOf(given, "port"));
    if (!port.ok())
        return fail(port.error);
    options.port = port.value;

    // Units must be read before the options below: each list that names units is checked against
    // options.units, and with that still unset every unit would be refused or judged by the wrong
    // list.
    const core::Parsed<QList<int>> units = core::parseUnitList(valueOf(given, "units"));
    if (!units.ok())
        return fail(QStringLiteral("--units: ") + units.error);
    options.units = units.value;

    const core::Parsed<QList<AlarmFlag>> alarms = parseAlarmList(valueOf(given, "alarm"));
    if (!alarms.ok())
        return fail(QStringLiteral("--alarm: ") + alarms.error);
    for (const AlarmFlag &flag : alarms.value) {
        if (!options.units.contains(flag.unit))
            return fail(QStringLiteral("--alarm: ") + notOnLine(flag.unit));
    }
    options.alarms = alarms.value;

    // Each name is paired with the field it fills, so the three lists share one set of checks. An
    // option that was not given is skipped, so the table's empty default does not reach
    // parseUnitList and the field stays as it was.
    for (const auto &[name, target] :
         {std::pair{"silent", &options.silent}, std::pair{"no-reset", &options.noReset},
          std::pair{"cross-reset", &options.crossReset}}) {
        const QString option = QString::fromLatin1(name);
        if (!given.contains(option))
            continue;
        const core::Parsed<QList<int>> ids = core::parseUnitList(given.value(option));
        if (!ids.ok())
            return fail(QStringLiteral("--%1: ").arg(option) + ids.error);
        for (const int id : ids.value) {
            if (!options.units.contains(id))
                return fail(QStringLiteral("--%1: ").arg(option) + notOnLine(id));
        }
        *target = ids.value;
    }

    // These go through the table's defaults, so the fields are set even when the option is absent:
    // 5 ms for the turnaround, 0 for the other two. A default set in LineOptions would be
    // overwritten here.
    for (const auto &[name, target] :
         {std::pair{"turnaround-ms", &options.turnaround}, std::pair{"late", &options.late},
          std::pair{"drip", &options.drip}}) {
        const core::Parsed<std::chrono::milliseconds> ms = parseMs(given, name);
        if (!ms.ok())
            return fail(ms.error);
        *target = ms.value;
    }

    const core::Parsed<QList<Unplug>> unplugs = parseUnplugList(valueOf(given, "unplug"));
    if (!unplugs.ok())
        return fail(QStringLiteral("--unplug: ") + unplugs.error);
    options.unplugs = unplugs.value;
    // No test for absence is needed as in the loop over unit lists: a missing option gives empty
    // text, which parseTimedChanges takes as no changes.
    for (const auto &[name, withChannel, target] :
         {std::tuple{"silent-at", false, &options.silentAt},
          std::tuple{"alarm-at", true, &options.alarmAt}}) {
        const QString option = QString::fromLatin1(name);
        const core::Parsed<QList<TimedChange>> changes =
            parseTimedChanges(given.value(option), withChannel);
        if (!changes.ok())
            return fail(QStringLiteral("--%1: ").arg(option) + changes.error);
        for (const TimedChange &change : changes.value) {
            if (!options.units.contains(change.unit))
                return fail(QStringLiteral("--%1: ").arg(option) + notOnLine(change.unit));
        }
        *target = changes.value;
    }

    const QString garble = valueOf(given, "garble");
    const std::optional<double> probability = core::readDecimal(garble);
    // Text that is no number leaves 0 here, and the test that follows still refuses it by looking
    // at probability itself. Exactly 1 is accepted, 1.5 is not.
    options.garble = probability.value_or(0.0);
    if (!probability || options.garble > 1.0)
        return fail(
            QStringLiteral("--garble must be a probability from 0 to 1, not \"%1\"").arg(garble));

    // The one switch that works in reverse: giving it turns pacing off. For the others, being
    // present means on.
    options.pacing = !given.contains(QStringLiteral("no-pacing"));
    options.stray = given.contains(QStringLiteral("stray"));
    options.echo = given.contains(QStringLiteral("echo"));
    options.flood = given.contains(QStringLiteral("flood"));
    return {options, {}};
}

// An option's label in --help: "  --port <N>", "  -h, --help".
QString helpLabel(const char *shortName, const char *name, const char *valueName)
{
    QString label = QStringLiteral("  ");
    if (shortName != nullptr)
        label += u'-' + QLatin1String(shortName) + QStringLiteral(", ");
    label += QStringLiteral("--") + QLatin1String(name);
    if (valueName != nullptr)
        label += QStringLiteral(" <%1>").arg(QLatin1String(valueName));
    return label;
}

// The text beside the labels, from `column`, its words wrapped within 79 columns.
QString wrapped(const QString &text, qsizetype column)
{
    constexpr qsizetype kWidth = 79;
    QString lines;
    QString line;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        // The 1 is the space before the word. An empty line takes its word whatever the length, so
        // a word longer than the room overflows the width instead of leaving a blank line or being
        // split.
        if (!line.isEmpty() && column + line.size() + 1 + word.size() > kWidth) {
            // Only lines after the first are indented here, because helpText has already put the
            // padded label in front of the first.
            lines += line + u'\n' + QString(column, u' ');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return lines + line + u'\n';
}

} // namespace

core::Parsed<Command> parseCommandLine(const QStringList &arguments)
{
    core::Parsed<Command> parsed;
    Given given;
    core::OptionGrammar grammar;
    grammar.shape = [](const QString &name) {
        // These two are not in kOptions, so they are named here and get their rows in helpText by
        // hand. Plain help needs no entry: the reader reports it in its own result.
        if (name == u"version" || name == u"help-all")
            return core::OptionShape{core::OptionShape::Kind::Switch, {}};
        for (const Option &option : kOptions) {
            if (name == QLatin1String(option.name))
                return core::OptionShape{option.valueName != nullptr
                                             ? core::OptionShape::Kind::Valued
                                             : core::OptionShape::Kind::Switch,
                                         {}};
        }
        return core::OptionShape{};
    };
    // Values are stored without being judged, so that a request for help is not stopped by a bad
    // value elsewhere. Inserting replaces, so of two values stored for one name the last counts.
    grammar.take = [&](const QString &name, const QString &value) {
        given.insert(name, value);
        return QString();
    };
    grammar.shortNames = {{QStringLiteral("v"), QStringLiteral("version")}};
    const core::Parsed<core::ReadOptions> read = readOptions(arguments, 0, grammar);
    // An error from the reader itself comes first and hides a request for help or version.
    if (!read.ok()) {
        parsed.error = read.error;
        return parsed;
    }
    // As --help, --help-all and --version are read before any value is judged.
    if (read.value.help || given.contains(QStringLiteral("help-all"))) {
        // Help is tested before version, so it wins when both are given.
        parsed.value.action = Command::Action::Help;
        return parsed;
    }
    if (given.contains(QStringLiteral("version"))) {
        parsed.value.action = Command::Action::Version;
        return parsed;
    }
    // The error is copied along with the line; when it is set, the line holds only initial values
    // and must not be used. Tracing belongs to the Command and not to the line, so it is read
    // here.
    const core::Parsed<LineOptions> line = lineOptions(given);
    parsed.value.line = line.value;
    parsed.error = line.error;
    parsed.value.trace = given.contains(QStringLiteral("trace"));
    return parsed;
}

QString helpText()
{
    struct Row {
        QString label;
        QString text;
    };
    // The rows for options that are not in the table; those of kOptions follow in table order.
    QList<Row> rows{
        {helpLabel("h", "help", nullptr), QStringLiteral("Displays help on commandline options.")},
        {helpLabel(nullptr, "help-all", nullptr), QStringLiteral("The same as --help.")},
        {helpLabel("v", "version", nullptr), QStringLiteral("Displays version information.")},
    };
    for (const Option &option : kOptions)
        rows.append(
            {helpLabel(nullptr, option.name, option.valueName), QString::fromLatin1(option.help)});
    // The text column lies two spaces beyond the longest label, so it must be known before a row
    // is written. At present that is "  --alarm-at <ID:CH:T[-T2],...>" with 31 characters, giving
    // column 33 and 46 characters of text a line.
    qsizetype column = 0;
    for (const Row &row : rows)
        column = std::max(column, row.label.size() + 2);
    QString text = QStringLiteral("Usage: kvtsim [options]\n") + QString::fromLatin1(kDescription) +
                   QStringLiteral("\n\nOptions:\n");
    // Padding the label to the column puts the first line of its text level with the continuation
    // lines that wrapped indents.
    for (const Row &row : rows)
        text += row.label.leftJustified(column) + wrapped(row.text, column);
    return text;
}

} // namespace kvt::sim
