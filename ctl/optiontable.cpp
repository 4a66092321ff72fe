/*
 * Holds the one table of options and does the lookup, value checks and help listing around it.
 * readOptions gives the shared reader two callbacks: one finds an option's row and says whether it
 * is a switch, takes a value or is unknown; the other is the caller's and takes the value.
 * takeLineOption handles the options common to the line commands, and its empty optional tells the
 * caller that the name is not one of them. An option added to the table is known to readOptions at
 * once, but its value still needs code that takes it.
 */
#include "ctl/optiontable.h"

#include "core/optionvalues.h"
#include "core/unitlist.h"

#include <QStringList>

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

core::Parsed<double> readTimeoutOption(const QString &value)
{
    const std::optional<double> seconds = core::readDecimal(value);
    // Zero is refused and 60 itself accepted; an unreadable value gets the same message as one out
    // of range.
    if (!seconds || *seconds <= 0 || *seconds > 60)
        return {
            {},
            QStringLiteral("--timeout needs seconds above 0 and up to 60, not \"%1\"").arg(value)};
    return {*seconds, {}};
}

core::Parsed<QString> readUnitOption(const QString &value)
{
    const std::optional<int> unit = core::readWhole(value, 1, core::kMaxUnitId, 9);
    if (!unit)
        return {{},
                QStringLiteral("--unit needs a unit I.D. from 1 to %1, not \"%2\"")
                    .arg(core::kMaxUnitId)
                    .arg(value)};
    // Written anew from the number, so that the text holds plain digits whatever spelling
    // readWhole let through.
    return {QString::number(*unit), {}};
}

} // namespace

std::span<const OptionRow> optionTable()
{
    return kOptions;
}

// Goes on through the rows of a name until one fits the command. For scan, --csv first meets the
// row of count and records, which sets `elsewhere`, and then finds its own; so `elsewhere` can be
// true beside a found row and means something only when `row` is null.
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
        // Only commands of the same parser count: --plan belongs to test alone, so for count it is
        // simply unknown, while --units, a scan option, is reported as not taken by count.
        found.elsewhere = found.elsewhere || (row.commands & parser) != 0;
    }
    return found;
}

core::Parsed<core::ReadOptions>
readOptions(const QStringList &arguments, qsizetype first, unsigned command, unsigned parser,
            const QString &commandWord,
            const std::function<QString(const QString &name, const QString &value)> &take)
{
    core::OptionGrammar grammar;
    grammar.shape = [&](const QString &name) {
        const FoundOption option = findOption(name, command, parser);
        if (option.row == nullptr)
            return core::OptionShape{
                core::OptionShape::Kind::Unknown,
                option.elsewhere ? QStringLiteral("%1 does not take --%2").arg(commandWord, name)
                                 : QString()};
        // The row found for the command decides: --csv is a switch for count and takes a file name
        // for scan.
        return core::OptionShape{option.row->argument != nullptr ? core::OptionShape::Kind::Valued
                                                                 : core::OptionShape::Kind::Switch,
                                 {}};
    };
    grammar.take = take;
    return core::readOptions(arguments, first, grammar);
}

// Changes `options` only when the value is usable, so a refused value leaves the earlier setting
// in place.
std::optional<QString> takeLineOption(const QString &name, const QString &value,
                                      LineOptions &options)
{
    if (name == u"rs485") {
        // The timeout is left alone here, so a --timeout read earlier is not overwritten.
        options.rs485 = true;
    } else if (name == u"port") {
        const core::Parsed<qint16> port = core::parsePortOption(value);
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
        // The label is padded to 16 characters and one space follows: "  --port N" has 10 and gets
        // 6 more, so the text starts at column 17, counted from 0. A label longer than 16 is not
        // cut and would push its first help line to the right.
        text += label.leftJustified(kHelpColumn - 1) + u' ' + lines.first() + u'\n';
        for (qsizetype i = 1; i < lines.size(); ++i)
            text += QString(kHelpColumn, u' ') + lines.at(i) + u'\n';
    }
    return text;
}

} // namespace kvt::ctl
