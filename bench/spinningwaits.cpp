#include "spinningwaits.h"

#include "clock.h"
#include "frames.h"
#include "port.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace kvt::bench {

QString SpinningCollectReply(Port &port, double limitSeconds, qint16 moreThanBytes)
{
    const double start = Clock();
    for (;;) {
        QCoreApplication::processEvents();
        const auto waiting = static_cast<qint16>(
            std::clamp<qint64>(port.bytesWaiting(), 0, std::numeric_limits<qint16>::max()));
        const double now = Clock();
        if (now > start + limitSeconds || waiting > moreThanBytes)
            break;
    }
    return LineText(port.readAll());
}

void SpinningHoldPause(double seconds)
{
    const double start = Clock();
    while (!(Clock() > start + seconds)) {
    }
}

} // namespace kvt::bench
