/*
 * Works out counts on demand instead of ticking them: each channel keeps a base and the time it
 * was set, and counts() adds what has accrued since.
 */
#include "sim/unit.h"

#include "sim/unitcommand.h"

#include <algorithm>

namespace kvt::sim {

Unit::Unit(int id)
    : m_id(id)
{
    for (int k = 0; k < kUnitChannels; ++k)
        m_base[k] = (id * 1237 + (k + 1) * 111) % 10000;
}

QByteArray Unit::address() const
{
    return unitAddress(m_id);
}

ChannelCounts Unit::counts(Time now) const
{
    ChannelCounts counts{};
    for (int k = 0; k < kUnitChannels; ++k) {
        // A time earlier than the last reset counts as none elapsed.
        const auto elapsed = std::max<Time::rep>(0, (now - m_since[k]).count());
        // Channel 3 from 9990 after 5000 ms: 9990 + 15 wraps to 5.
        counts[k] = static_cast<int>((m_base[k] + elapsed * (k + 1) / 1000) % 10000);
    }
    return counts;
}

void Unit::setAlarm(int channel, bool on)
{
    if (channel >= 1 && channel <= kUnitChannels)
        m_alarms[channel - 1] = on;
}

void Unit::reset(int channel, Time now)
{
    for (int k = 0; k < kUnitChannels; ++k) {
        if (channel == 0 || channel == k + 1) {
            m_base[k] = 0;
            m_since[k] = now;
        }
    }
}

} // namespace kvt::sim
