#include "sim/unitnetwork.h"

#include "sim/replies.h"
#include "sim/unitcommand.h"

namespace kvt::sim {

namespace {

// "000" for all channels, "001".."008" for one; anything else is no channel.
int resetChannel(const QByteArray &argument)
{
    if (argument.size() != 3 || !argument.startsWith("00"))
        return -1;
    const char digit = argument[2];
    return digit >= '0' && digit <= '8' ? digit - '0' : -1;
}

} // namespace

UnitNetwork::UnitNetwork(const QList<int> &ids)
{
    m_members.reserve(ids.size());
    for (const int id : ids) {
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
        if (m.unit.address() == address)
            return &m;
    }
    return nullptr;
}

QByteArray UnitNetwork::answer(const QByteArray &body, Unit::Time now)
{
    const std::optional<UnitCommand> command = parseCommand(body);
    if (!command)
        return {};
    Member *addressed = member(command->address);
    if (addressed == nullptr)
        return {};
    Unit &u = addressed->unit;
    QByteArray reply;
    if (command->letter == 'C' && command->argument == "001") {
        reply = countReply(u.address(), u.counts(now), u.alarms());
    } else if (command->letter == 'T' && command->argument == "001") {
        // A calibration changes nothing that the unit reports.
        reply = acknowledgement(u.address(), command->letter, command->argument);
    } else if (const int channel = resetChannel(command->argument);
               command->letter == 'R' && channel >= 0) {
        if (!addressed->ignoresReset) {
            u.reset(channel, now);
            if (addressed->crossesReset && channel > 0)
                u.reset(channel % kUnitChannels + 1, now);
        }
        reply = acknowledgement(u.address(), command->letter, command->argument);
    }
    return addressed->silent ? QByteArray() : reply;
}

} // namespace kvt::sim
