#include "serialport.h"

#include "portresolver.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace kvt {

namespace {

constexpr int kWriteTimeoutMs = 5000;

#ifdef Q_OS_UNIX
// A pseudo-terminal has no modem lines: TIOCMGET fails on it.
bool deviceHasModemLines(int fd)
{
    int lines = 0;
    return ::ioctl(fd, TIOCMGET, &lines) == 0;
}
#endif

} // namespace

SerialPort::SerialPort(QObject *parent) : QObject(parent)
{
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPort::onError);
}

SerialPort::~SerialPort() = default;

bool SerialPort::isOpen() const
{
    return m_port.isOpen();
}

void SerialPort::setPortNumber(qint16 number)
{
    m_number = number;
}

void SerialPort::setSettings(const QString &settings)
{
    m_settings = ParseLineSettings(settings);
}

void SerialPort::setInputLength(qint16 length)
{
    // Every read returns all that waits; that is the only input length the link uses.
    Q_UNUSED(length);
}

QString SerialPort::where() const
{
    return m_device.isEmpty() ? QStringLiteral("Port %1").arg(m_number)
                              : QStringLiteral("Port %1 (%2)").arg(m_number).arg(m_device);
}

void SerialPort::fail(PortError::Kind kind, const QString &what) const
{
    throw PortError(kind, QStringLiteral("%1: %2").arg(where(), what));
}

void SerialPort::open()
{
    if (m_port.isOpen())
        fail(PortError::Kind::InUse, QStringLiteral("the port is open already."));
    m_device.clear();
    m_device = resolvePortDevice(m_number);
    m_port.setPortName(m_device);
    m_port.setReadBufferSize(kReadBufferBytes);
    if (!m_port.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = m_port.error();
        const QString detail = m_port.errorString();
        m_port.clearError();
        switch (error) {
        case QSerialPort::DeviceNotFoundError:
            fail(PortError::Kind::NoSuchPort, QStringLiteral("no such port."));
        case QSerialPort::PermissionError:
#ifdef Q_OS_UNIX
            // Qt reports a port held by another program and a device we may not open alike.
            if (::access(QFile::encodeName(m_device).constData(), R_OK | W_OK) != 0 &&
                errno == EACCES)
                fail(PortError::Kind::PermissionDenied,
                     QStringLiteral("permission denied. Ask for membership of the group that "
                                    "owns the device (usually dialout), then log in again."));
#endif
            fail(PortError::Kind::InUse, QStringLiteral("the port is in use by another program."));
        default:
            fail(PortError::Kind::Other, QStringLiteral("cannot open the port: %1.").arg(detail));
        }
    }
    const bool configured = m_port.setBaudRate(m_settings.baudRate) &&
                            m_port.setParity(m_settings.parity) &&
                            m_port.setDataBits(m_settings.dataBits) &&
                            m_port.setStopBits(m_settings.stopBits) &&
                            m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        const QString detail = m_port.errorString();
        m_port.close();
        fail(PortError::Kind::Other, QStringLiteral("cannot configure the port: %1.").arg(detail));
    }
#ifdef Q_OS_UNIX
    m_hasModemLines = deviceHasModemLines(m_port.handle());
#endif
    // A Linux tty raises RTS and DTR by itself at open; the state we want goes on at once.
    applyRts();
}

void SerialPort::close()
{
    if (m_port.isOpen())
        m_port.close();
}

void SerialPort::setRts(bool on)
{
    m_rts = on;
    if (m_port.isOpen())
        applyRts();
}

void SerialPort::applyRts()
{
    if (!m_hasModemLines)
        return; // a pseudo-terminal: the state is only recorded
    if (!m_port.setRequestToSend(m_rts)) {
        const QString detail = m_port.errorString();
        m_port.clearError();
        fail(PortError::Kind::Other, QStringLiteral("cannot set RTS: %1.").arg(detail));
    }
}

void SerialPort::write(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        fail(PortError::Kind::Other, QStringLiteral("the port is not open."));
    if (m_port.write(bytes) != bytes.size())
        fail(PortError::Kind::Other, QStringLiteral("write failed: %1.").arg(m_port.errorString()));
    while (m_port.bytesToWrite() > 0) {
        if (!m_port.waitForBytesWritten(kWriteTimeoutMs))
            fail(PortError::Kind::Other,
                 QStringLiteral("write did not complete: %1.").arg(m_port.errorString()));
    }
    // QSerialPort has handed the bytes to the driver; wait until they are on the line, since
    // an RS-485 transmitter keyed by RTS is switched off the moment this returns.
#ifdef Q_OS_UNIX
    while (::tcdrain(m_port.handle()) != 0) {
        if (errno != EINTR)
            fail(PortError::Kind::Other, QStringLiteral("write did not drain."));
    }
#elif defined(Q_OS_WIN)
    if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(m_port.handle())))
        fail(PortError::Kind::Other, QStringLiteral("write did not drain."));
#endif
}

qint64 SerialPort::bytesWaiting()
{
    return m_port.isOpen() ? m_port.bytesAvailable() : 0;
}

QByteArray SerialPort::readAll()
{
    return m_port.isOpen() ? m_port.readAll() : QByteArray();
}

void SerialPort::onError(QSerialPort::SerialPortError error)
{
    if (!m_port.isOpen())
        return;
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    // Qt keeps the port open and repeats the error on every pass of the event loop; one is
    // enough to know the device has gone.
    const QString detail = m_port.errorString();
    m_port.clearError();
    m_port.close();
    Q_EMIT deviceLost(PortError(PortError::Kind::DeviceGone,
                                QStringLiteral("%1: the device went away (%2).").arg(where(), detail)));
}

} // namespace kvt
