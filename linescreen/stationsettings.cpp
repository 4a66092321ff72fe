/*
 * Turns a command line and an INI settings file into one StationStart. Both sources become maps
 * from key to text, and each map is checked value by value so that an error can name where it came
 * from. The two are then merged, the command line on top, and read once more as a whole. Apart
 * from the serial pattern, values are not interpreted here: they are rebuilt into arguments for
 * the station's own parser.
 */
#include "linescreen/stationsettings.h"

#include "window/commandline.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>

namespace kvt::linescreen {

namespace {

using Values = QMap<QString, QString>;

// Named once because this key is treated apart: it goes to parseSerialPattern and is left out of
// the arguments built for the station's parser.
const QString kPattern = QStringLiteral("serial-pattern");

// The line's values read as `kvtctl test` reads them.
core::Parsed<station::StationOptions> lineOptions(const Values &values)
{
    // With port 3 and unit 7 the list becomes test, --port=3, --unit=7. QMap iterates in key
    // order, so the order on the command line plays no part.
    QStringList arguments{QStringLiteral("test")};
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key() != kPattern)
            arguments << QStringLiteral("--%1=%2").arg(it.key(), it.value());
    }
    return station::parseStationCommandLine(arguments);
}

// Each value alone, so that the error names the one that is wrong.
QString checkEach(const Values &values, const QString &source)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        QString error;
        if (it.key() == kPattern)
            error = parseSerialPattern(it.value()).error;
        else
            error = lineOptions({{it.key(), it.value()}}).error;
        // The first bad value by key order ends the check. An empty source means the command line,
        // where only the pattern's error still needs its option's name in front.
        if (!error.isEmpty())
            return source.isEmpty()
                       ? (it.key() == kPattern ? QStringLiteral("--%1 %2").arg(kPattern, error)
                                               : error)
                       : QStringLiteral("%1: the key %2: %3").arg(source, it.key(), error);
    }
    return {};
}

// An empty path or a missing file counts as no settings: the map is empty and there is no error.
core::Parsed<Values> fileValues(const QString &file)
{
    core::Parsed<Values> read;
    if (file.isEmpty() || !QFileInfo::exists(file))
        return read;
    QSettings settings(file, QSettings::IniFormat);
    // QSettings reports a malformed or inaccessible file only through its status; unasked, such a
    // file could pass for one with few keys.
    if (settings.status() != QSettings::NoError) {
        read.error = QStringLiteral("%1: cannot be read as a settings file").arg(file);
        return read;
    }
    // A key under a section comes back with the section in front: port under [line] reads as
    // line/port and is refused as unknown.
    for (const QString &key : settings.allKeys()) {
        if (!stationKeys().contains(key)) {
            read.error = QStringLiteral("%1: unknown key %2 (the keys are %3)")
                             .arg(file, key, stationKeys().join(QStringLiteral(", ")));
            return read;
        }
        read.value.insert(key, settings.value(key).toString());
    }
    return read;
}

} // namespace

// Both the file and the command line are checked against this list. A key added here, unless
// handled apart like the pattern, must also be an option the station's parser knows.
QStringList stationKeys()
{
    return {QStringLiteral("port"),
            QStringLiteral("unit"),
            QStringLiteral("plan"),
            QStringLiteral("db"),
            QStringLiteral("station"),
            QStringLiteral("operator"),
            kPattern};
}

QString stationSettingsFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("kvt/station.conf"));
}

core::Parsed<StationStart> readStationStart(const QStringList &arguments,
                                            const QString &settingsFile)
{
    core::Parsed<StationStart> read;
    // A reference into read, so what is set through start is what the function returns.
    StationStart &start = read.value;
    const auto fail = [&](const QString &error) {
        read.error = error;
        return read;
    };
    const QStringList ours = window::withoutQtOptions(arguments, start.platform);
    Values given;
    for (qsizetype i = 1; i < ours.size(); ++i) {
        const QString &argument = ours[i];
        // Ends the reading on the spot: later arguments are not looked at, but a bad one earlier
        // has already returned its error.
        if (argument == u"--help" || argument == u"-h") {
            start.action = StationStart::Action::Help;
            return read;
        }
        if (argument == u"--version" || argument == u"-v") {
            start.action = StationStart::Action::Version;
            return read;
        }
        // Reads on, so later arguments must still be well formed, and a later --help or --version
        // replaces this action.
        if (argument == u"--list-ports") {
            start.action = StationStart::Action::ListPorts;
            continue;
        }
        if (!argument.startsWith(u"--"))
            return fail(QStringLiteral("unexpected argument \"%1\"").arg(argument));
        // Only the first = separates. In --unit=7 it stands at 6, so mid(2, 4) gives unit;
        // --plan=a=b keeps a=b as its value.
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
        if (!stationKeys().contains(name))
            return fail(QStringLiteral("unknown option %1")
                            .arg(argument.left(equals < 0 ? argument.size() : equals)));
        // Catches mixed spellings too, as --port 2 and --port=2 share one name; without this the
        // later insert would silently win.
        if (given.contains(name))
            return fail(QStringLiteral("--%1 is given twice").arg(name));
        if (equals >= 0) {
            given.insert(name, argument.mid(equals + 1));
        } else if (i + 1 < ours.size()) {
            // Moves the loop past the value, so that it is not read as an argument of its own.
            given.insert(name, ours[++i]);
        } else {
            return fail(QStringLiteral("--%1 needs a value").arg(name));
        }
    }
    // Listing ports needs no settings, so a bad value or a broken settings file does not stop it.
    if (start.action == StationStart::Action::ListPorts)
        return read;

    const core::Parsed<Values> file = fileValues(settingsFile);
    if (!file.ok())
        return fail(file.error);
    // Checked before the merge, so a bad value in the file is reported even where an option
    // overrides it.
    if (const QString error = checkEach(file.value, settingsFile); !error.isEmpty())
        return fail(error);
    if (const QString error = checkEach(given, {}); !error.isEmpty())
        return fail(error);

    // With port 2 in the file and --port 3 given, the merged map holds 3; keys found only in the
    // file stay.
    Values merged = file.value;
    merged.insert(given);
    const core::Parsed<station::StationOptions> line = lineOptions(merged);
    if (!line.ok())
        return fail(line.error);
    start.settings.line = line.value;
    // The pattern passed checkEach if it was given, so only its value is taken; if neither source
    // has it, an empty text is parsed.
    start.settings.serialPattern = parseSerialPattern(merged.value(kPattern)).value;
    return read;
}

// Written out by hand rather than built from stationKeys, so a change of keys must be made here
// and in stationUsage too.
QString stationHelp(const QString &settingsFile)
{
    return QStringLiteral(
               "Usage: kvtstation [options]\n"
               "The test line's operator screen: scan a unit's serial number, and the unit on the\n"
               "station's port is tested and its record kept, as by kvtctl test.\n"
               "\n"
               "Options:\n"
               "  --port N                The port number, as in the windows (default 2).\n"
               "  --unit ID               The unit under test (default 1).\n"
               "  --plan FILE             The test plan (default: the built-in plan).\n"
               "  --db URL                Where records go: sqlite:PATH or postgresql://...\n"
               "                          (default: the station's own file).\n"
               "  --station NAME          The station's name in the records (default: the host).\n"
               "  --operator NAME         Who tests (default: the login name).\n"
               "  --serial-pattern REGEX  The serial numbers this station tests, matched whole\n"
               "                          (default: any text without control characters).\n"
               "  --list-ports            List the port numbers that name a device now, and end.\n"
               "  -h, --help              Show this help and end.\n"
               "  -v, --version           Show the version and end.\n"
               "\n"
               "The same keys (port, unit, plan, db, station, operator, serial-pattern) may be\n"
               "kept in %1;\n"
               "an option wins over its key.\n"
               "The options that every Qt program takes, such as -platform, apply as well.\n")
        .arg(QDir::toNativeSeparators(settingsFile));
}

QString stationUsage()
{
    return QStringLiteral("Usage: kvtstation [--port N] [--unit ID] [--plan FILE] [--db URL] "
                          "[--station NAME]\n"
                          "                  [--operator NAME] [--serial-pattern REGEX]\n"
                          "       kvtstation --list-ports | --help | --version\n");
}

} // namespace kvt::linescreen
