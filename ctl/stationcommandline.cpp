/*
 * Reads the command lines of test, records and records sync into StationOptions, or into an error
 * text for the user. parseStationCommandLine settles the command first, then walks the options:
 * kKnown says which command takes which option and whether a value follows, and take checks and
 * stores that value. Rules that involve several options wait until the loop has ended, since
 * options may come in any order. The first error found ends the parsing, and the options read by
 * then stay in the result.
 */
#include "ctl/stationcommandline.h"

#include "core/boxnumbers.h"
#include "core/porterror.h"
#include "core/unitlist.h"
#include "ctl/commandline.h"
#include "records/databaseurl.h"

#include <QSet>

namespace kvt::ctl {

namespace {

using Station = StationOptions::Action;

// One option: its name without the dashes, whether it needs a value, and whether test and records
// accept it. records sync does not use these last two flags, as it takes --db alone.
struct Known {
    const char *name;
    bool takesValue;
    bool test;
    bool records;
};

const Known kKnown[] = {
    {"port", true, true, false},        {"rs485", false, true, false},
    {"timeout", true, true, false},     {"unit", true, true, false},
    {"serial", true, true, true},       {"operator", true, true, false},
    {"station", true, true, false},     {"plan", true, true, false},
    {"print-plan", false, true, false}, {"json", false, true, true},
    {"junit", true, true, true},        {"db", true, true, true},
    {"csv", false, false, true},        {"since", true, false, true},
    {"outcome", true, false, true},
};

// Accepts plain digits only, so signs, spaces and points are refused. The limit of four characters
// comes before the conversion and keeps toInt from overflowing; leading zeros count towards it, so
// "0012" is 12 but "00012" is refused.
bool wholeIn(const QString &text, int low, int high, int *value)
{
    if (text.isEmpty() || text.size() > 4)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    *value = text.toInt();
    return *value >= low && *value <= high;
}

// Checks the value of one option and stores it, returning an empty text on success and the error
// otherwise. Switches without a value never come here. A name missing from the chain would be
// accepted without effect, so a new option with a value needs a branch here as well as its row in
// kKnown.
QString take(const QString &name, const QString &value, StationOptions &options)
{
    if (name == u"port") {
        try {
            options.port = portNumber(value);
        } catch (const PortError &) {
            return QStringLiteral("--port needs a port number, not \"%1\"").arg(value);
        }
    } else if (name == u"timeout") {
        bool ok = false;
        const double seconds = value.toDouble(&ok);
        if (!ok || !(seconds > 0 && seconds <= 60) || value.contains(u'e') || value.contains(u'E'))
            return QStringLiteral("--timeout needs seconds above 0 and up to 60, not \"%1\"")
                .arg(value);
        options.timeoutSeconds = seconds;
    } else if (name == u"unit") {
        int unit = 0;
        if (!wholeIn(value, 1, kMaxUnitId, &unit))
            return QStringLiteral("--unit needs a unit I.D. from 1 to %1, not \"%2\"")
                .arg(kMaxUnitId)
                .arg(value);
        // Stored from the number, not from the text given, so "07" becomes "7".
        options.unitText = QString::number(unit);
    } else if (name == u"serial") {
        if (value.isEmpty())
            return QStringLiteral("--serial needs the unit's serial number");
        // Both test and records take --serial, and each of the two fields gets the same value.
        options.serial = value;
        options.serialFilter = value;
    } else if (name == u"operator") {
        if (value.isEmpty())
            return QStringLiteral("--operator needs a name");
        options.operatorName = value;
    } else if (name == u"station") {
        if (value.isEmpty())
            return QStringLiteral("--station needs a name");
        options.station = value;
    } else if (name == u"plan" || name == u"junit") {
        if (value.isEmpty())
            return QStringLiteral("--%1 needs a file name").arg(name);
        (name == u"plan" ? options.planFile : options.junitFile) = value;
    } else if (name == u"db") {
        // The URL is parsed here only to report a mistake early; what is kept is the text.
        if (const Parsed<records::DatabaseUrl> url = records::parseDatabaseUrl(value); !url.ok())
            return QStringLiteral("--db: ") + url.error;
        options.dbText = value;
    } else if (name == u"since") {
        options.since = parseSince(value);
        if (!options.since.isValid())
            return QStringLiteral("--since needs a date such as 2026-12-25 or 2026-12-25T08:00, "
                                  "not \"%1\"")
                .arg(value);
    } else if (name == u"outcome") {
        records::Outcome outcome{};
        if (!records::outcomeFromName(value, &outcome))
            return QStringLiteral("--outcome needs pass, fail, error or aborted, not \"%1\"")
                .arg(value);
        options.outcome = outcome;
    }
    return {};
}

} // namespace

bool isStationCommand(const QStringList &arguments)
{
    return !arguments.isEmpty() &&
           (arguments.first() == u"test" || arguments.first() == u"records");
}

// Reads a bare date as the start of that day in local time. The length is tested as well, so that
// a text with a time after its date goes on to QDateTime and does not lose the time. A text that
// neither can read gives an invalid QDateTime, which take turns into an error.
QDateTime parseSince(const QString &text)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid() && text.size() == 10)
        return date.startOfDay();
    return QDateTime::fromString(text, Qt::ISODate);
}

ParsedStation parseStationCommandLine(const QStringList &arguments)
{
    ParsedStation parsed;
    StationOptions &options = parsed.options;
    const auto fail = [&](const QString &error) {
        parsed.error = error;
        return parsed;
    };
    // value(0) gives an empty string on an empty list, where at(0) would not be allowed. `test` is
    // fixed here, so that --print-plan, which changes the action during the loop, does not change
    // which options are accepted after it.
    const bool test = arguments.value(0) == u"test";
    options.action = test ? Station::Test : Station::Records;
    qsizetype first = 1;
    if (!test && arguments.value(1) == u"sync") {
        options.action = Station::Sync;
        first = 2;
    }
    const QString command =
        options.action == Station::Sync ? QStringLiteral("records sync") : arguments.value(0);

    QSet<QString> given;
    for (qsizetype i = first; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Help ends the parsing at once: what follows is not checked, but an error before it has
        // already been returned.
        if (argument == u"--help" || argument == u"-h") {
            options.action = Station::Help;
            return parsed;
        }
        if (!argument.startsWith(QStringLiteral("--")) || argument.size() == 2)
            return fail(QStringLiteral("unexpected argument \"%1\"").arg(argument));
        QString name = argument.mid(2);
        QString value;
        bool hasValue = false;
        // Splits at the first equals sign only, so a value may contain others: "--db=a=b" gives
        // the name "db" and the value "a=b".
        if (const qsizetype equals = name.indexOf(u'='); equals >= 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
            hasValue = true;
        }
        const Known *known = nullptr;
        for (const Known &k : kKnown) {
            if (name == QLatin1String(k.name))
                known = &k;
        }
        const bool allowed = known != nullptr && (options.action == Station::Sync ? name == u"db"
                                                  : test                          ? known->test
                                                                                  : known->records);
        // An option that exists but belongs to another command gets a message of its own, so the
        // user can tell it from a misspelt one.
        if (!allowed)
            return fail(known != nullptr
                            ? QStringLiteral("%1 does not take --%2").arg(command, name)
                            : QStringLiteral("unknown option --%1").arg(name));
        if (given.contains(name))
            return fail(QStringLiteral("--%1 is given twice").arg(name));
        given.insert(name);
        if (known->takesValue && !hasValue) {
            if (i + 1 >= arguments.size())
                return fail(QStringLiteral("--%1 needs a value").arg(name));
            // Takes the next argument as it stands, even one that begins with dashes, and steps
            // over it so that the loop does not read it as an option.
            value = arguments.at(++i);
        } else if (!known->takesValue && hasValue) {
            return fail(QStringLiteral("--%1 takes no value").arg(name));
        }
        if (name == u"rs485")
            options.rs485 = true;
        else if (name == u"json")
            options.json = true;
        else if (name == u"csv")
            options.csv = true;
        else if (name == u"print-plan")
            options.action = Station::PrintPlan;
        else if (const QString error = take(name, value, options); !error.isEmpty())
            return fail(error);
    }

    // `given` includes print-plan itself, so it may hold that name alone or that name and plan,
    // whichever came first.
    if (options.action == Station::PrintPlan && given.size() > 1 &&
        !(given.size() == 2 && given.contains(QStringLiteral("plan"))))
        return fail(QStringLiteral("--print-plan takes only --plan"));
    // Only records can get here with both, as test does not take --csv.
    if (options.json && options.csv)
        return fail(QStringLiteral("--json and --csv exclude each other"));
    if (options.action == Station::Sync && options.dbText.isEmpty())
        return fail(QStringLiteral("records sync needs --db, the database to send the waiting "
                                   "records to"));
    // The default depends on --rs485, which may come after any other option, so it is chosen once
    // all are read. A --timeout that was given is left as it is.
    if (test && !given.contains(QStringLiteral("timeout")))
        options.timeoutSeconds = options.rs485 ? kRs485TimeoutSeconds : kRs232TimeoutSeconds;
    return parsed;
}

} // namespace kvt::ctl
