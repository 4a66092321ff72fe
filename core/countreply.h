#pragma once

#include <QString>

namespace kvt::core {

// The answer to Return Count, read at fixed positions (counted from 1 here, as the unit's
// documentation does): "/" at 6, the count of channel k at 5k+5 to 5k+8, "A" at 50, the alarm
// flag of channel k at 50+k, "/" at 59. Nothing is searched for: one stray byte in front
// shifts every position and the reply is no count reply.
inline constexpr int kChannels = 8;
// STX to LF.
inline constexpr qsizetype kCountReplyBytes = 64;

bool isCountReply(const QString &reply);
// Only meaningful for a text that passes IsCountReply; channel is 1..8.
QString channelCount(const QString &reply, int channel);
bool channelAlarm(const QString &reply, int channel);

} // namespace kvt::core
