#pragma once

#include <QString>

namespace kvt {
class Port;
}

namespace kvt::bench {

// The waits as first written for the unit: each turns as fast as it can, the reply wait on
// event processing, the byte count and the clock, the hold on the clock alone. Kept here as
// the baseline that the sleeping waits of the link are measured against.
QString SpinningCollectReply(Port &port, double limitSeconds, qint16 moreThanBytes);
void SpinningHoldPause(double seconds);

} // namespace kvt::bench
