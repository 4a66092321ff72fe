/*
 * Turns the arguments of the test and records commands into StationOptions, or into an error text
 * for the user. parseStationCommandLine takes the action from the leading words, has
 * ctl::readOptions pass the options to take(), and then checks the rules that join several
 * options, which take() cannot do as it sees one at a time. The first error found is the one
 * reported.
 */
#include "station/commandline.h"

#include "core/boxnumbers.h"
#include "ctl/commandline.h"
#include "ctl/optiontable.h"
#include "records/databaseurl.h"

#include <QSet>

#include <optional>

namespace kvt::station {

namespace {

using Station = StationOptions::Action;

// Reads one option's value into the options; an error text when it is unusable.
QString take(const QString &name, const QString &value, StationOptions &options)
{
    // A result that holds a text, even an empty one, ends the work here; only an empty optional
    // lets the name go on to the options below.
    if (const std::optional<QString> line = ctl::takeLineOption(name, value, options))
        return *line;
    if (name == u"json") {
        options.json = true;
    } else if (name == u"csv") {
        options.csv = true;
    } else if (name == u"scans") {
        options.scans = true;
    } else if (name == u"print-plan") {
        // Replaces the action that the command word chose, and the check on --print-plan after
        // reading goes by it.
        options.action = Station::PrintPlan;
    } else if (name == u"serial") {
        if (value.isEmpty())
            return QStringLiteral("--serial needs the unit's serial number");
        // One option fills both fields, whichever command it was given to.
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
        const core::Parsed<records::DatabaseUrl> url = records::parseDatabaseUrl(value);
        if (!url.ok())
            return QStringLiteral("--db: ") + url.error;
        options.db = url.value;
    } else if (name == u"since") {
        const core::Parsed<QDateTime> since = parseSince(value);
        if (!since.ok())
            return QStringLiteral("--since ") + since.error;
        options.since = since.value;
    } else if (name == u"outcome") {
        records::Outcome outcome{};
        if (!records::outcomeFromName(value, &outcome))
            return QStringLiteral("--outcome needs pass, fail, error or aborted, not \"%1\"")
                .arg(value);
        options.outcome = outcome;
    }
    // An empty text means no error, so a name that matches no branch also ends here without one.
    return {};
}

} // namespace

bool isStationCommand(const QStringList &arguments)
{
    return !arguments.isEmpty() &&
           (arguments.first() == u"test" || arguments.first() == u"records");
}

core::Parsed<QDateTime> parseSince(const QString &text)
{
    core::Parsed<QDateTime> parsed;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // Ten characters are a date alone and mean the first moment of that local day, which is not
    // 00:00 where the clocks skip midnight. The length test keeps a text with a time, such as
    // 2026-12-25T08:00, from losing its time.
    parsed.value = date.isValid() && text.size() == 10 ? date.startOfDay()
                                                       : QDateTime::fromString(text, Qt::ISODate);
    if (parsed.value.isValid())
        return parsed;
    // Read as UTC, where every time there is exists, a local time that the clocks skip here
    // (summer time begins) is well written.
    if (QDateTime::fromString(text + u'Z', Qt::ISODate).isValid())
        parsed.error = QStringLiteral("%1: no such time here, the clocks skip it").arg(text);
    else
        parsed.error = QStringLiteral("needs a date such as 2026-12-25 or 2026-12-25T08:00, "
                                      "not \"%1\"")
                           .arg(text);
    return parsed;
}

core::Parsed<StationOptions> parseStationCommandLine(const QStringList &arguments)
{
    core::Parsed<StationOptions> parsed;
    StationOptions &options = parsed.value;
    const auto fail = [&](const QString &error) {
        parsed.error = error;
        return parsed;
    };
    // value() gives an empty text past the end of the list, so short lists need no check. Every
    // first word other than "test" is handled as records, so isStationCommand() has to be asked
    // beforehand.
    const bool test = arguments.value(0) == u"test";
    options.action = test ? Station::Test : Station::Records;
    qsizetype first = 1;
    if (!test && arguments.value(1) == u"sync") {
        options.action = Station::Sync;
        // The options start after both words of "records sync".
        first = 2;
    }
    const QString command =
        options.action == Station::Sync ? QStringLiteral("records sync") : arguments.value(0);

    const unsigned flag = options.action == Station::Sync ? ctl::takes::kSync
                          : test                          ? ctl::takes::kTest
                                                          : ctl::takes::kRecords;
    const core::Parsed<core::ReadOptions> read = ctl::readOptions(
        arguments, first, flag, ctl::takes::kStation, command,
        [&](const QString &name, const QString &value) { return take(name, value, options); });
    if (!read.ok())
        return fail(read.error);
    if (read.value.help) {
        // Returns ahead of the checks below, so asking for help beside options that clash is no
        // error.
        options.action = Station::Help;
        return parsed;
    }
    const QSet<QString> &given = read.value.given;

    // The count includes --print-plan itself: one name is the option alone, and two pass only when
    // the other is --plan.
    if (options.action == Station::PrintPlan && given.size() > 1 &&
        !(given.size() == 2 && given.contains(QStringLiteral("plan"))))
        return fail(QStringLiteral("--print-plan takes only --plan"));
    if (options.json && options.csv)
        return fail(QStringLiteral("--json and --csv exclude each other"));
    // A scan has no serial number, outcome or steps.
    for (const char *name : {"serial", "outcome", "junit"}) {
        if (options.scans && given.contains(QLatin1String(name)))
            return fail(
                QStringLiteral("--scans lists scans, which have no --%1").arg(QLatin1String(name)));
    }
    // Only sync insists on a database; the other actions go on with db unset.
    if (options.action == Station::Sync && !options.db)
        return fail(QStringLiteral("records sync needs --db, the database to send the waiting "
                                   "records to"));
    // Settled after all options are read, because the default depends on the line type, which may
    // stand anywhere among them. A timeout that was given is kept.
    if (test && !given.contains(QStringLiteral("timeout")))
        options.timeoutSeconds =
            options.rs485 ? ctl::kRs485TimeoutSeconds : ctl::kRs232TimeoutSeconds;
    return parsed;
}

} // namespace kvt::station
