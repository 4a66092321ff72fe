#include "spinningwaits.h"

#include "clock.h"
#include "frames.h"
#include "link.h"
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

int SpinningScan(Port &port, const QString &portText, int units, double seconds)
{
    int polls = 0;
    const double end = Clock() + seconds;
    for (int unit = 1;; unit = unit % units + 1) {
        ReopenPort(port, portText, false);
        RaiseRts(port);
        SendFrame(port, BuildFrame(ReturnCountBody(QString::number(unit))));
        DropRts(port);
        SpinningCollectReply(port, 0.2, 78);
        ++polls;
        if (!(Clock() < end))
            return polls;
        SpinningHoldPause(2.0);
    }
}

} // namespace kvt::bench
