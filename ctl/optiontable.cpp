#include "ctl/optiontable.h"

#include "core/boxnumbers.h"
#include "core/unitlist.h"

#include <QStringList>

#include <cmath>

namespace kvt::ctl {

namespace {

using namespace takes;

constexpr unsigned kUnitCommands = kCount | kCalibrate | kReset;
constexpr unsigned kLineCommands = kUnitCommands | kScan | kTest;

// The options with a help text come first, in the order --help lists them.
constexpr OptionRow kOptions[] = {
    {"port", "N", kLineCommands, "The port number, as in the windows (default 2)."},
    {"unit", "ID", kUnitCommands | kTest,
     "The unit I.D., 1 to 999 (default 1): unit 1 is addressed\n"
     "\"01\", unit 10 \"010\"."},
    {"rs485", nullptr, kLineCommands,
     "Key RTS only while a frame is sent, as kvtnet does; without\n"
     "it the line is RS-232 with RTS off."},
    {"timeout", "S", kLineCommands,
     "The time the whole answer has, from the end of the frame\n"
     "(default 0.5 s, or 0.2 s with --rs485)."},
    {"log", "FILE", kUnitCommands | kScan | kTest,
     "Append every exchange to FILE, in the windows' CSV record.\n"
     "scan's --csv appends too, under its own header; neither\n"
     "may name the other's file, nor a file of another record."},
    {"json", nullptr, kCount | kTest | kRecords, nullptr},
    {"csv", nullptr, kCount | kRecords, nullptr},
    {"csv", "FILE", kScan, nullptr},
    {"channel", "1..8", kReset, nullptr},
    {"all", nullptr, kReset, nullptr},
    {"units", "LIST", kScan, nullptr},
    {"interval", "S", kScan, nullptr},
    {"rounds", "K", kScan, nullptr},
    {"for", "D", kScan, nullptr},
    {"events", "FILE", kScan, nullptr},
    {"silent-after", "N", kScan, nullptr},
    {"stall", "D", kScan, nullptr},
    {"no-reconnect", nullptr, kScan, nullptr},
    {"db", "URL", kScan | kTest | kRecords | kSync, nullptr},
    {"serial", "SN", kTest | kRecords, nullptr},
    {"operator", "NAME", kTest, nullptr},
    {"station", "NAME", kTest, nullptr},
    {"plan", "FILE", kTest, nullptr},
    {"print-plan", nullptr, kTest, nullptr},
    {"junit", "FILE", kTest | kRecords, nullptr},
    {"since", "DATE", kRecords, nullptr},
    {"outcome", "O", kRecords, nullptr},
    {"scans", nullptr, kRecords, nullptr},
};

// Where a help text starts on its line.
constexpr qsizetype kHelpColumn = 17;

core::Parsed<qint16> readPortOption(const QString &value)
{
    // The port box takes any number, but one below 1 can never open a port: as for kvt1's
    // --port, that is a usage error rather than a port error.
    const core::Parsed<qint16> port = core::parsePortNumber(value);
    if (!port.ok())
        return {{}, QStringLiteral("--port needs a port number, not \"%1\"").arg(value)};
    if (port.value < 1)
        return {
            {},
            QStringLiteral("--port needs a port number from 1 to 32767, not \"%1\"").arg(value)};
    return port;
}

core::Parsed<double> readTimeoutOption(const QString &value)
{
    const std::optional<double> seconds = readDecimal(value);
    if (!seconds || *seconds <= 0 || *seconds > 60)
        return {
            {},
            QStringLiteral("--timeout needs seconds above 0 and up to 60, not \"%1\"").arg(value)};
    return {*seconds, {}};
}

core::Parsed<QString> readUnitOption(const QString &value)
{
    const std::optional<int> unit = readWhole(value, 1, core::kMaxUnitId, 9);
    if (!unit)
        return {{},
                QStringLiteral("--unit needs a unit I.D. from 1 to %1, not \"%2\"")
                    .arg(core::kMaxUnitId)
                    .arg(value)};
    return {QString::number(*unit), {}};
}

} // namespace

std::span<const OptionRow> optionTable()
{
    return kOptions;
}

FoundOption findOption(const QString &name, unsigned command, unsigned parser)
{
    FoundOption found;
    for (const OptionRow &row : kOptions) {
        if (name != QLatin1String(row.name))
            continue;
        if ((row.commands & command) != 0) {
            found.row = &row;
            return found;
        }
        found.elsewhere = found.elsewhere || (row.commands & parser) != 0;
    }
    return found;
}

core::Parsed<ReadOptions>
readOptions(const QStringList &arguments, qsizetype first, unsigned command, unsigned parser,
            const QString &commandWord,
            const std::function<QString(const QString &name, const QString &value)> &take)
{
    core::Parsed<ReadOptions> parsed;
    const auto fail = [&](const QString &error) {
        parsed.error = error;
        return parsed;
    };
    for (qsizetype i = first; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--help" || argument == u"-h") {
            parsed.value.help = true;
            return parsed;
        }
        if (!argument.startsWith(QStringLiteral("--")) || argument.size() == 2)
            return fail(QStringLiteral("unexpected argument \"%1\"").arg(argument));
        QString name = argument.mid(2);
        QString value;
        bool hasValue = false;
        if (const qsizetype equals = name.indexOf(u'='); equals >= 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
            hasValue = true;
        }
        const FoundOption option = findOption(name, command, parser);
        if (option.row == nullptr)
            return fail(option.elsewhere
                            ? QStringLiteral("%1 does not take --%2").arg(commandWord, name)
                            : QStringLiteral("unknown option --%1").arg(name));
        if (parsed.value.given.contains(name))
            return fail(QStringLiteral("--%1 is given twice").arg(name));
        parsed.value.given.insert(name);
        const bool takesValue = option.row->argument != nullptr;
        if (takesValue && !hasValue) {
            if (i + 1 >= arguments.size())
                return fail(QStringLiteral("--%1 needs a value").arg(name));
            value = arguments.at(++i);
        } else if (!takesValue && hasValue) {
            return fail(QStringLiteral("--%1 takes no value").arg(name));
        }
        if (const QString error = take(name, value); !error.isEmpty())
            return fail(error);
    }
    return parsed;
}

std::optional<int> readWhole(const QString &text, int low, int high, qsizetype digits)
{
    if (text.isEmpty() || text.size() > digits)
        return {};
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return {};
    }
    const int value = text.toInt();
    if (value < low || value > high)
        return {};
    return value;
}

// A number of digits and one point, or none: no sign, exponent, "inf" or "nan".
std::optional<double> readDecimal(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isDigit() && c != u'.')
            return {};
        if (c.unicode() > 127)
            return {};
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return {};
    return value;
}

std::optional<QString> takeLineOption(const QString &name, const QString &value,
                                      LineOptions &options)
{
    if (name == u"rs485") {
        options.rs485 = true;
    } else if (name == u"port") {
        const core::Parsed<qint16> port = readPortOption(value);
        if (!port.ok())
            return port.error;
        options.port = port.value;
    } else if (name == u"timeout") {
        const core::Parsed<double> seconds = readTimeoutOption(value);
        if (!seconds.ok())
            return seconds.error;
        options.timeoutSeconds = seconds.value;
    } else if (name == u"unit") {
        const core::Parsed<QString> unit = readUnitOption(value);
        if (!unit.ok())
            return unit.error;
        options.unitText = unit.value;
    } else if (name == u"log") {
        if (value.isEmpty())
            return QStringLiteral("--log needs a file name");
        options.logFile = value;
    } else {
        return std::nullopt;
    }
    return QString();
}

QString optionHelp()
{
    QString text;
    for (const OptionRow &row : kOptions) {
        if (row.help == nullptr)
            continue;
        QString label = QStringLiteral("  --") + QLatin1String(row.name);
        if (row.argument != nullptr)
            label += u' ' + QLatin1String(row.argument);
        const QStringList lines = QString::fromUtf8(row.help).split(u'\n');
        text += label.leftJustified(kHelpColumn - 1) + u' ' + lines.first() + u'\n';
        for (qsizetype i = 1; i < lines.size(); ++i)
            text += QString(kHelpColumn, u' ') + lines.at(i) + u'\n';
    }
    return text;
}

} // namespace kvt::ctl
