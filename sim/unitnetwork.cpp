/*
 * Answers frame bodies for a list of simulated units. answer() parses the body, finds the member
 * by its address, applies the command to that unit and only then builds the reply from the unit's
 * state. The set functions change flags that answer() reads on the next frame; an id that is not
 * in the list changes nothing.
 */
#include "sim/unitnetwork.h"

#include "core/commandtable.h"
#include "sim/replies.h"
#include "sim/unitcommand.h"

namespace kvt::sim {

namespace {

// "000" for all channels, "001".."008" for one; anything else is no channel.
int resetChannel(const QByteArray &argument)
{
    // The size test comes first, so that argument[2] exists below; "0010" fails here and "009" at
    // the digit test.
    if (argument.size() != 3 || !argument.startsWith("00"))
        return -1;
    const char digit = argument[2];
    return digit >= '0' && digit <= '8' ? digit - '0' : -1;
}

// A unit takes the fixed argument only as it is, and a channel it has.
bool takes(core::Command command, const QByteArray &argument)
{
    switch (argumentForm(command)) {
    case core::ArgumentForm::Fixed:
        return argument == core::kFixedArgument;
    case core::ArgumentForm::Channel:
        return resetChannel(argument) >= 0;
    }
    return false;
}

} // namespace

UnitNetwork::UnitNetwork(const QList<int> &ids)
{
    m_members.reserve(ids.size());
    for (const int id : ids) {
        // A repeated id is skipped, so ids 1, 2, 1 make two members. The list grows only here,
        // which keeps the pointers that unit() hands out good afterwards.
        if (unit(id) == nullptr)
            m_members.push_back(Member{Unit(id)});
    }
}

Unit *UnitNetwork::unit(int id)
{
    for (Member &m : m_members) {
        if (m.unit.id() == id)
            return &m.unit;
    }
    return nullptr;
}

void UnitNetwork::setSilent(int id, bool silent)
{
    for (Member &m : m_members) {
        if (m.unit.id() == id)
            m.silent = silent;
    }
}

void UnitNetwork::setIgnoresReset(int id, bool ignores)
{
    for (Member &m : m_members) {
        if (m.unit.id() == id)
            m.ignoresReset = ignores;
    }
}

void UnitNetwork::setCrossesReset(int id, bool crosses)
{
    for (Member &m : m_members) {
        if (m.unit.id() == id)
            m.crossesReset = crosses;
    }
}

UnitNetwork::Member *UnitNetwork::member(const QByteArray &address)
{
    for (Member &m : m_members) {
        // Compared as text, so leading zeros count: "01" and "001" are different addresses.
        if (m.unit.address() == address)
            return &m;
    }
    return nullptr;
}

QByteArray UnitNetwork::answer(const QByteArray &body, Unit::Time now)
{
    const std::optional<UnitCommand> heard = parseCommand(body);
    if (!heard)
        return {};
    const std::optional<core::Command> command = core::commandOfLetter(heard->letter);
    Member *addressed = member(heard->address);
    if (!command || addressed == nullptr || !takes(*command, heard->argument))
        return {};
    Unit &u = addressed->unit;
    // What the unit does, then what it says.
    switch (*command) {
    case core::Command::ReturnCount:
        break;
    case core::Command::Calibrate:
        // A calibration changes nothing that the unit reports.
        break;
    case core::Command::Reset:
        if (!addressed->ignoresReset) {
            const int channel = resetChannel(heard->argument);
            u.reset(channel, now);
            // Channel 3 takes 4 along, and 8 % 8 + 1 takes 1. Channel 0 is left out, as it has
            // already reset them all.
            if (addressed->crossesReset && channel > 0)
                u.reset(channel % kUnitChannels + 1, now);
        }
        break;
    }
    // Tested after the command has been carried out, so that a silent unit's reset still shows in
    // its later counts.
    if (addressed->silent)
        return {};
    switch (core::answerForm(*command)) {
    case core::AnswerForm::Count:
        return countReply(u.address(), u.counts(now), u.alarms());
    case core::AnswerForm::Acknowledgement:
        return acknowledgement(u.address(), *command, heard->argument);
    }
    return {};
}

} // namespace kvt::sim
