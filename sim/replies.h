#pragma once

#include "core/commandtable.h"

#include <QByteArray>

#include <array>

namespace kvt::sim {

inline constexpr int kUnitChannels = 8;
using ChannelCounts = std::array<int, kUnitChannels>; // each 0..9999
using ChannelAlarms = std::array<bool, kUnitChannels>;

// The answer to Return Count, always 64 bytes, positions counted from 1:
//   1 STX, 2-6 "(P12/", 7-9 the address and "C" cut to three characters ("01C"; unit 10
//   gives "010"), count of channel k at 5k+5..5k+8 as four digits, each count followed by
//   "," (14, 19, ... 49), 50 "A", 51-58 the alarm flags "1"/"0", 59 "/", 60-62 "06)",
//   63 CR, 64 LF.
QByteArray countReply(const QByteArray &address, const ChannelCounts &counts,
                      const ChannelAlarms &alarms);

// The answer to a command acknowledged (Calibrate, Reset): STX, "(P12/", the address, the
// letter and the argument of the command, "/", its acknowledgement text ("CALIBRATION DONE",
// "COUNT RESET DONE"), "/06)", CR, LF. Unit 1 gives 35 bytes, one more than the programs' wait
// threshold for these commands; longer addresses give more.
QByteArray acknowledgement(const QByteArray &address, core::Command command,
                           const QByteArray &argument);

} // namespace kvt::sim
