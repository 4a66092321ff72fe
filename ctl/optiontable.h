#pragma once

#include "core/optionreader.h"
#include "core/parsed.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>

namespace kvt::ctl {

// The commands of kvtctl that take options, as flags of an option's row.
namespace takes {
inline constexpr unsigned kCount = 1u << 0;
inline constexpr unsigned kCalibrate = 1u << 1;
inline constexpr unsigned kReset = 1u << 2;
inline constexpr unsigned kScan = 1u << 3;
inline constexpr unsigned kTest = 1u << 4;
inline constexpr unsigned kRecords = 1u << 5;
inline constexpr unsigned kSync = 1u << 6;
inline constexpr unsigned kPorts = 1u << 7; // takes none
// The commands of one parser: an option of the other's is unknown to it.
inline constexpr unsigned kUnitAndScan = kPorts | kCount | kCalibrate | kReset | kScan;
inline constexpr unsigned kStation = kTest | kRecords | kSync;
} // namespace takes

// One option of kvtctl, for every command that takes it: the parsers look it up here and
// --help lists it from here. A name has two rows where it means two things ("--csv" is a
// switch for count and records and names a file for scan).
struct OptionRow {
    const char *name;     // without the "--"
    const char *argument; // its value as --help names it; nullptr for a switch
    unsigned commands;    // the commands that take it (takes::)
    const char *help;     // its lines under "Options of ...", or nullptr where only the
                          // command's own line names it
};

std::span<const OptionRow> optionTable();

struct FoundOption {
    const OptionRow *row = nullptr; // nullptr when `command` does not take the option
    bool elsewhere = false;         // whether another command of its parser takes it
};

// The row of --`name` for `command`, one of the takes:: flags, among the commands of
// `parser` (takes::kUnitAndScan or takes::kStation).
FoundOption findOption(const QString &name, unsigned command, unsigned parser);

// Reads arguments[first] on as the options of `command` with the one reader (core/optionreader.h):
// each known to the table for it; `take` reads each option's value in turn and returns an error
// text for an unusable one. `commandWord` names the command in "count does not take --units".
core::Parsed<core::ReadOptions>
readOptions(const QStringList &arguments, qsizetype first, unsigned command, unsigned parser,
            const QString &commandWord,
            const std::function<QString(const QString &name, const QString &value)> &take);

// The reply limits the windows use: kvt1 on RS-232, kvtnet on its RS-485 network.
inline constexpr double kRs232TimeoutSeconds = 0.5;
inline constexpr double kRs485TimeoutSeconds = 0.2;

// What every command on a line takes (count, calibrate, reset, scan and test), read alike by
// both parsers.
struct LineOptions {
    qint16 port = 2;
    bool rs485 = false;
    double timeoutSeconds = kRs232TimeoutSeconds;
    QString logFile;
    // The unit number as it goes into the address, "1" for "01".
    QString unitText = QStringLiteral("1");
};

// Reads one of those into `options`: none when `name` is none of them, else an error text,
// empty when the value is usable.
std::optional<QString> takeLineOption(const QString &name, const QString &value,
                                      LineOptions &options);

// The "Options of ..." lines of --help: each option with a help text, "  --port N" and its
// help beside it from column 17.
QString optionHelp();

} // namespace kvt::ctl
