#pragma once

#include <QString>

#include <array>
#include <optional>

namespace kvt::core {

// The commands a unit knows. The functions below are their table, each a switch with no
// default, and so is every place that does something of its own for a command: a command
// added here is a warning, and so an error, at each place that must say what it does.
enum class Command { ReturnCount, Calibrate, Reset };

// Every command in the enum's order, for the readers that start from a letter
// (core/commandtable.cpp checks that none is left out).
inline constexpr std::array kCommands{Command::ReturnCount, Command::Calibrate, Command::Reset};

// What follows the letter in a frame.
enum class ArgumentForm {
    Fixed,   // kFixedArgument, always
    Channel, // a channel text, sent as typed: "000" for every channel, "001" to "008" for one
};
inline constexpr char kFixedArgument[] = "001";

// What a unit answers.
enum class AnswerForm {
    Count,           // the count reply (core/countreply.h)
    Acknowledgement, // the address, the letter and the argument as sent, "/", the text below
};

// The texts with which a unit acknowledges Calibrate and Reset.
inline constexpr char kCalibrationDone[] = "CALIBRATION DONE";
inline constexpr char kCountResetDone[] = "COUNT RESET DONE";

// The letter after the address; a value that is no command has none (0).
constexpr char commandLetter(Command command)
{
    switch (command) {
    case Command::ReturnCount:
        return 'C';
    case Command::Calibrate:
        return 'T';
    case Command::Reset:
        return 'R';
    }
    return 0;
}

constexpr ArgumentForm argumentForm(Command command)
{
    switch (command) {
    case Command::ReturnCount:
    case Command::Calibrate:
        return ArgumentForm::Fixed;
    case Command::Reset:
        return ArgumentForm::Channel;
    }
    return ArgumentForm::Fixed;
}

constexpr AnswerForm answerForm(Command command)
{
    switch (command) {
    case Command::ReturnCount:
        return AnswerForm::Count;
    case Command::Calibrate:
    case Command::Reset:
        return AnswerForm::Acknowledgement;
    }
    return AnswerForm::Count;
}

// Empty for a command answered by the count reply.
constexpr const char *acknowledgementText(Command command)
{
    switch (command) {
    case Command::ReturnCount:
        return "";
    case Command::Calibrate:
        return kCalibrationDone;
    case Command::Reset:
        return kCountResetDone;
    }
    return "";
}

// The command a frame's letter names.
std::optional<Command> commandOfLetter(char letter);

// The argument as it goes on the line: the fixed one, or the channel text as given.
QString commandArgument(Command command, const QString &channelText);

// The length of the whole answer, STX to LF, to the command sent with an address ("0" and the
// unit text) and an argument of these lengths: 64 bytes for the count reply; unit 1's
// acknowledgements are 35.
qsizetype answerLength(Command command, qsizetype addressLength, qsizetype argumentLength);

} // namespace kvt::core
