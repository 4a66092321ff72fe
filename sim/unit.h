#pragma once

#include "sim/replies.h"

#include <QByteArray>

#include <chrono>

namespace kvt::sim {

// One simulated unit: eight counts that advance with time, so that a scan looks alive (channel
// k counts k a second, from a start that differs by unit and channel), and eight alarm flags.
// Times are given by the caller, so the unit is the same whatever clock drives it.
class Unit {
public:
    using Time = std::chrono::milliseconds;

    explicit Unit(int id);

    int id() const { return m_id; }
    QByteArray address() const;

    ChannelCounts counts(Time now) const;
    const ChannelAlarms &alarms() const { return m_alarms; }
    void setAlarm(int channel, bool on); // channel 1..8

    // Channel 0 stands for all eight, as in the reset command's "000".
    void reset(int channel, Time now);

private:
    int m_id;
    std::array<int, kUnitChannels> m_base{};
    std::array<Time, kUnitChannels> m_since{};
    ChannelAlarms m_alarms{};
};

} // namespace kvt::sim
