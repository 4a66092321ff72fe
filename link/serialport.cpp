/*
 * Holds the part of SerialPort that does not depend on the platform: the wanted number, settings
 * and RTS state, the list of live ports, and the wording of errors. Failures leave here as a
 * thrown PortError whose text begins with where(). A loss is kept in m_lost, so later operations
 * report it again instead of a plain closed port.
 */
#include "link/serialport.h"

#include "core/safetext.h"
#include "ports/portholder.h"

namespace kvt::link {

QList<SerialPort *> &SerialPort::livePorts()
{
    // Built on first use, so a port constructed during static initialization still finds the list
    // ready.
    static QList<SerialPort *> ports;
    return ports;
}

void SerialPort::closeAll()
{
    for (SerialPort *port : livePorts())
        port->close();
}

void SerialPort::setPortNumber(qint16 number)
{
    m_number = number;
}

void SerialPort::setSettings(const QString &settings)
{
    m_settings = parseLineSettings(settings);
    m_settingsText = settings;
}

void SerialPort::setInputLength(qint16 length)
{
    // Every read returns all that waits; that is the only input length the link uses.
    Q_UNUSED(length);
}

void SerialPort::setRts(bool on)
{
    // Recorded even while closed, since open() applies the state.
    m_rts = on;
    if (isOpen())
        applyRts();
}

QString SerialPort::where() const
{
    return m_device.isEmpty()
               ? QStringLiteral("Port %1").arg(m_number)
               : QStringLiteral("Port %1 (%2)").arg(m_number).arg(core::safeText(m_device));
}

void SerialPort::fail(core::PortError::Kind kind, const QString &what) const
{
    throw core::PortError(kind, QStringLiteral("%1: %2").arg(where(), what));
}

void SerialPort::requireOpen() const
{
    if (isOpen())
        return;
    // A loss closes the port as well, so it is checked before the general message, which would
    // hide the cause.
    if (m_lost)
        throw *m_lost;
    fail(core::PortError::Kind::Other, QStringLiteral("the port is not open."));
}

void SerialPort::failIo(const QString &what, int error)
{
    // The error comes in by value, so system calls made while checking for a loss cannot change
    // it. A port already marked lost throws that loss, whatever this error says.
    if (isLossError(error))
        markLost();
    if (m_lost)
        throw *m_lost;
    fail(core::PortError::Kind::Other, QStringLiteral("%1: %2.").arg(what, qt_error_string(error)));
}

void SerialPort::failSettings(const char *refused, const QString &detail) const
{
    fail(core::PortError::Kind::Other,
         QStringLiteral("the device refused the line settings \"%1\" (%2): %3.")
             .arg(m_settingsText, QLatin1String(refused), detail));
}

void SerialPort::markLost()
{
    // The device is released only if still open; a port closed before this just gets the loss
    // recorded.
    if (isOpen())
        releaseLostDevice();
    m_lost.emplace(core::PortError::Kind::DeviceGone,
                   QStringLiteral("%1: the device went away (unplugged, or its other end closed).")
                       .arg(where()));
}

// "in use by socat, pid 4242" when the holder can be found.
void SerialPort::failInUse()
{
    const std::optional<ports::PortHolder> holder = ports::findPortHolder(m_device);
    fail(core::PortError::Kind::InUse,
         QStringLiteral("the port is in use by %1.")
             .arg(holder ? holder->text() : QStringLiteral("another program")));
}

} // namespace kvt::link
