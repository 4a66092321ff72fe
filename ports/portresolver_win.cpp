#include "ports/portresolver.h"

#include "core/porterror.h"

namespace kvt::ports {

// Port n is COMn, as the system names it; no alias directory and no fixed rule.
QString resolvePortDevice(int portNumber)
{
    if (portNumber < 1 || portNumber > 32767)
        throw core::PortError(
            core::PortError::Kind::NoSuchPort,
            QStringLiteral("Port %1: no such port (a port number is from 1 to 32767).")
                .arg(portNumber));
    // Whether it exists, only an open can tell: Wine, for one, maps COMn to a device of its
    // own that the system's list of names does not show.
    const QString device = QStringLiteral("COM%1").arg(portNumber);
    return device;
}

QString portAliasInUse(int portNumber)
{
    Q_UNUSED(portNumber);
    return {};
}

} // namespace kvt::ports
