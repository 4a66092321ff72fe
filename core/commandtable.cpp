#include "core/commandtable.h"

#include "core/countreply.h"
#include "core/frames.h"

#include <string_view>

namespace kvt::core {

namespace {

// kCommands holds the commands in the enum's order, so the value after its last is no
// command: a command added to the enum and to the table, but not to kCommands, stops the
// build here.
constexpr bool listsEveryCommand()
{
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        if (kCommands[i] != Command(i))
            return false;
    }
    return commandLetter(Command(kCommands.size())) == 0;
}
static_assert(listsEveryCommand(), "kCommands must list every command, in the enum's order");

constexpr bool lettersDiffer()
{
    for (const Command a : kCommands) {
        for (const Command b : kCommands) {
            if (a != b && commandLetter(a) == commandLetter(b))
                return false;
        }
    }
    return true;
}
static_assert(lettersDiffer(), "two commands share a letter");

} // namespace

std::optional<Command> commandOfLetter(char letter)
{
    for (const Command command : kCommands) {
        if (commandLetter(command) == letter)
            return command;
    }
    return std::nullopt;
}

QString commandArgument(Command command, const QString &channelText)
{
    switch (argumentForm(command)) {
    case ArgumentForm::Fixed:
        return QLatin1String(kFixedArgument);
    case ArgumentForm::Channel:
        return channelText;
    }
    return {};
}

qsizetype answerLength(Command command, qsizetype addressLength, qsizetype argumentLength)
{
    switch (answerForm(command)) {
    case AnswerForm::Count:
        return kCountReplyBytes;
    case AnswerForm::Acknowledgement: {
        const auto length = [](const char *text) {
            return qsizetype(std::string_view(text).size());
        };
        // STX, the head, the address, the letter, the argument, "/", the text, the tail, CR LF.
        return 1 + length(kBodyHead) + addressLength + 1 + argumentLength + 1 +
               length(acknowledgementText(command)) + length(kBodyTail) + 2;
    }
    }
    return 0;
}

} // namespace kvt::core
