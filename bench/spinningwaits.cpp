/*
 * Waits by reading the clock over and over without sleeping, and scans units by following each
 * frame sent with such a reply wait and then a hold.
 */
#include "bench/spinningwaits.h"

#include "core/frames.h"
#include "link/clock.h"
#include "link/link.h"
#include "link/port.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace kvt::bench {

QString spinningCollectReply(link::Port &port, double limitSeconds, qint16 moreThanBytes)
{
    const double start = link::clock();
    for (;;) {
        QCoreApplication::processEvents();
        // Clamped before narrowing: 40000 waiting bytes would become -25536 and not pass the
        // threshold; here they count as 32767.
        const auto waiting = static_cast<qint16>(
            std::clamp<qint64>(port.bytesWaiting(), 0, std::numeric_limits<qint16>::max()));
        const double now = link::clock();
        if (now > start + limitSeconds || waiting > moreThanBytes)
            break;
    }
    return core::lineText(port.readAll());
}

void spinningHoldPause(double seconds)
{
    const double start = link::clock();
    while (!(link::clock() > start + seconds)) {
    }
}

int spinningScan(link::Port &port, const QString &portText, int units, double seconds)
{
    int polls = 0;
    const double end = link::clock() + seconds;
    // Wraps from the last unit to 1: with 3 units the order is 1, 2, 3, 1.
    for (int unit = 1;; unit = unit % units + 1) {
        ReopenPort(port, portText, false);
        raiseRts(port);
        SendFrame(port, core::BuildFrame(core::returnCountBody(QString::number(unit))));
        dropRts(port);
        spinningCollectReply(port, 0.2, 78);
        ++polls;
        // Tested between poll and hold, so there is at least one poll and no hold after the last.
        if (!(link::clock() < end))
            return polls;
        spinningHoldPause(2.0);
    }
}

} // namespace kvt::bench
