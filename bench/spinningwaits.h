#pragma once

#include <QString>

namespace kvt::link {
class Port;
}

namespace kvt::bench {

// The waits as first written for the unit: each turns as fast as it can, the reply wait on
// event processing, the byte count and the clock, the hold on the clock alone. Kept here as
// the baseline that the sleeping waits of the link are measured against.
QString spinningCollectReply(link::Port &port, double limitSeconds, qint16 moreThanBytes);
void spinningHoldPause(double seconds);

// kvtnet's auto scan over units 1 to `units` with the spinning waits: each poll reopens the
// port, keys RTS around the frame and waits 0.2 s for more than 78 bytes; a hold of 2 s
// follows, until `seconds` have passed. Returns the number of polls.
int spinningScan(link::Port &port, const QString &portText, int units, double seconds);

} // namespace kvt::bench
