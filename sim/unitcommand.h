#pragma once

#include <QByteArray>

#include <optional>

namespace kvt::sim {

// A frame body as the programs build it: "(P12/", the address ("0" and the unit's I.D. as
// typed: "01", "010"), the command letter, the argument, "/06)".
struct UnitCommand {
    QByteArray address;
    char letter = 0;
    QByteArray argument;
};

// The address a unit answers to: "0" followed by its I.D. in decimal, so 1 is "01" and 10 is
// "010". A typed "01" gives "001", which no unit answers, as the programs send it unchanged.
QByteArray unitAddress(int id);

// Empty unless the body has the head, a run of digits for the address, a letter and the
// tail. The argument is whatever stands between the letter and the tail.
std::optional<UnitCommand> parseCommand(const QByteArray &body);

} // namespace kvt::sim
