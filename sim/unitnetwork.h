#pragma once

#include "sim/unit.h"

#include <QByteArray>
#include <QList>

#include <vector>

namespace kvt::sim {

// The units on one line. Every unit hears every frame; only the one whose address the frame
// names acts on it, and it answers unless it is silent.
class UnitNetwork {
public:
    explicit UnitNetwork(const QList<int> &ids);

    // The reply to one frame body, or empty for silence: no unit has that address, or the
    // command or its argument is not one a unit knows, or the unit is silent.
    QByteArray answer(const QByteArray &body, Unit::Time now);

    Unit *unit(int id);
    // A silent unit still acts on its commands; only its answers never reach the line.
    void setSilent(int id, bool silent);
    // A unit that acknowledges a reset but keeps its counts, as one with a stuck reset line.
    void setIgnoresReset(int id, bool ignores);
    // A unit whose reset of one channel zeroes the next one as well (channel 1 after 8), as one
    // whose reset lines are bridged.
    void setCrossesReset(int id, bool crosses);

private:
    struct Member {
        Unit unit;
        bool silent = false;
        bool ignoresReset = false;
        bool crossesReset = false;
    };
    Member *member(const QByteArray &address);
    std::vector<Member> m_members;
};

} // namespace kvt::sim
