/*
 * Builds the frames sent to a unit and reads the unit back out of one. commandBody puts head,
 * unit, letter, argument and tail together, and BuildFrame adds the delimiters. frameUnit undoes
 * both with the same constants and command table, so a change there reaches both directions.
 */
#include "core/frames.h"

namespace kvt::core {

namespace {

const QString &addressHead()
{
    static const QString head = QLatin1String(kBodyHead) + QLatin1Char('0');
    return head;
}

} // namespace

QString BuildFrame(const QString &body)
{
    return QLatin1Char(kStx) + body + QLatin1Char(kCr) + QLatin1Char(kLf);
}

QString commandBody(Command command, const QString &unitText, const QString &channelText)
{
    // Unit "1", Reset and channel "003" give "(P12/01R003/06)".
    return addressHead() + unitText + QLatin1Char(commandLetter(command)) +
           commandArgument(command, channelText) + QLatin1String(kBodyTail);
}

QString returnCountBody(const QString &unitText)
{
    return commandBody(Command::ReturnCount, unitText);
}

QString calibrateBody(const QString &unitText)
{
    return commandBody(Command::Calibrate, unitText);
}

QString resetBody(const QString &unitText, const QString &channelText)
{
    return commandBody(Command::Reset, unitText, channelText);
}

QString frameUnit(const QByteArray &frame)
{
    const QString text = lineText(frame);
    const QString head = BuildFrame(addressHead()).chopped(2);
    const QString tail = QLatin1String(kBodyTail) + QStringLiteral("\r\n");
    // Head and tail can overlap: "(P12/06)" in its delimiters passes both text tests with 11
    // characters, under the 13 needed, and would make the slice length below negative.
    if (!text.startsWith(head) || !text.endsWith(tail) || text.size() < head.size() + tail.size())
        return {};
    const QString inner = text.sliced(head.size(), text.size() - head.size() - tail.size());
    // "1C001" ends in the fixed "C001" and leaves "1"; "1R000" matches neither fixed ending and is
    // cut at the "R".
    for (const Command command : kCommands) {
        const QChar letter = QLatin1Char(commandLetter(command));
        switch (argumentForm(command)) {
        case ArgumentForm::Fixed:
            if (const QString ending = letter + QLatin1String(kFixedArgument);
                inner.endsWith(ending))
                return inner.chopped(ending.size());
            break;
        case ArgumentForm::Channel:
            // The unit is before the letter, the channel text after it.
            if (const qsizetype at = inner.indexOf(letter); at >= 0)
                return inner.first(at);
            break;
        }
    }
    return {};
}

} // namespace kvt::core
