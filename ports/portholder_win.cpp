#include "ports/portholder.h"

namespace kvt::ports {

QString PortHolder::text() const
{
    return QStringLiteral("%1, pid %2").arg(program).arg(pid);
}

// Windows tells no program which process holds a communications port open (only a kernel
// debugger's handle search does): the message then says "another program".
std::optional<PortHolder> findPortHolder(const QString &device)
{
    Q_UNUSED(device);
    return std::nullopt;
}

} // namespace kvt::ports
