#include "ports/portholder.h"

namespace kvt::ports {

// Windows tells no program which process holds a communications port open (only a kernel
// debugger's handle search does): the message then says "another program".
std::optional<PortHolder> findPortHolder(const QString &device)
{
    Q_UNUSED(device);
    return std::nullopt;
}

} // namespace kvt::ports
