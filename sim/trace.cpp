#include "sim/trace.h"

#include "core/frames.h"

namespace kvt::sim {

QString traceLine(const QTime &time, Direction direction, const QByteArray &bytes)
{
    return time.toString(QStringLiteral("HH:mm:ss.zzz")) +
           (direction == Direction::In ? QStringLiteral(" in  ") : QStringLiteral(" out ")) +
           kvt::visibleBytes(bytes);
}

} // namespace kvt::sim
