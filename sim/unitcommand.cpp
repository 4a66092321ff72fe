/*
 * Splits a frame body into address, letter and argument by its shape alone; whether a unit has
 * that address or the letter names a command is left to the caller.
 */
#include "sim/unitcommand.h"

#include "core/frames.h"

namespace kvt::sim {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isUpperLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

} // namespace

QByteArray unitAddress(int id)
{
    return '0' + QByteArray::number(id);
}

std::optional<UnitCommand> parseCommand(const QByteArray &body)
{
    if (!body.startsWith(core::kBodyHead) || !body.endsWith(core::kBodyTail))
        return std::nullopt;
    const QByteArray middle = body.mid(qsizetype(sizeof core::kBodyHead - 1),
                                       body.size() - qsizetype(sizeof core::kBodyHead - 1) -
                                           qsizetype(sizeof core::kBodyTail - 1));
    qsizetype digits = 0;
    // The first character that is no digit ends the address: "(P12/01X000/06)" leaves "01X000",
    // which gives "01", 'X' and "000".
    while (digits < middle.size() && isDigit(middle[digits]))
        ++digits;
    if (digits == 0 || digits == middle.size() || !isUpperLetter(middle[digits]))
        return std::nullopt;
    return UnitCommand{middle.left(digits), middle[digits], middle.mid(digits + 1)};
}

} // namespace kvt::sim
