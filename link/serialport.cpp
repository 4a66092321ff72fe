#include "link/serialport.h"

#include "core/portresolver.h"
#include "link/exchangelog.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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
// A pseudo-terminal has no modem lines: TIOCMGET fails on it with ENOTTY, and QSerialPort's
// setRequestToSend with UnsupportedOperationError.
bool deviceHasModemLines(int fd)
{
    int lines = 0;
    return ::ioctl(fd, TIOCMGET, &lines) == 0;
}

// Qt reports a port held by another program (its lock file, or TIOCEXCL: EBUSY) and a device
// that we may not open (EACCES) both as PermissionError; only our own check tells them apart.
bool mayNotOpen(const QString &device)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(device).constData(), R_OK | W_OK, AT_EACCESS) !=
               0 &&
           errno == EACCES;
}

// What a device that failed to open as a terminal is instead, for the message: empty when it
// may well be a serial port that failed for another reason. A regular file, a directory, a
// pipe or a socket never is; a character device is none when the terminal calls fail on it
// (ENOTTY, which Qt reports as an unsupported operation), as on /dev/null.
QString notATerminal(const QString &device, QSerialPort::SerialPortError error)
{
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        return {};
    if (S_ISREG(st.st_mode))
        return QStringLiteral("a regular file");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a pipe");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(st.st_mode) && error == QSerialPort::UnsupportedOperationError)
        return QStringLiteral("a device that is no terminal");
    return {};
}

QString owningGroup(const QString &device)
{
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        return {};
    char buffer[1024];
    group entry{};
    group *found = nullptr;
    if (::getgrgid_r(st.st_gid, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr)
        return {};
    return QString::fromLocal8Bit(found->gr_name);
}
#endif

QString permissionAdvice(const QString &device)
{
#ifdef Q_OS_UNIX
    const QString group = owningGroup(device);
    if (!group.isEmpty() && group != u"root")
        return QStringLiteral("permission denied. Ask to be made a member of the group \"%1\" "
                              "that owns the device (usually dialout), then log in again.")
            .arg(group);
#else
    Q_UNUSED(device);
#endif
    return QStringLiteral("permission denied. Ask to be made a member of the group that owns "
                          "the device (usually dialout), then log in again.");
}

} // namespace

namespace {

// Every port there is, for closeAll().
QList<SerialPort *> &livePorts()
{
    static QList<SerialPort *> ports;
    return ports;
}

} // namespace

SerialPort::SerialPort(QObject *parent)
    : QObject(parent)
{
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPort::onError);
    livePorts().append(this);
}

SerialPort::~SerialPort()
{
    livePorts().removeOne(this);
}

void SerialPort::closeAll()
{
    for (SerialPort *port : livePorts())
        port->close();
}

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
    m_settings = parseLineSettings(settings);
    m_settingsText = settings;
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

void SerialPort::requireOpen() const
{
    if (m_port.isOpen())
        return;
    if (m_lost)
        throw *m_lost;
    fail(PortError::Kind::Other, QStringLiteral("the port is not open."));
}

void SerialPort::open()
{
    if (m_port.isOpen())
        fail(PortError::Kind::Other, QStringLiteral("the port is open already."));
    m_lost.reset();
    m_device.clear();
    // The canonical path: Qt locks a port by its name, and root passes TIOCEXCL, so one
    // device reached under two names must be opened under one.
    m_device = resolvePortDevice(m_number);
    m_port.setPortName(m_device);
    m_port.setReadBufferSize(kReadBufferBytes);
    if (!m_port.open(QIODevice::ReadWrite))
        failOpen();
    configure();
#ifdef Q_OS_UNIX
    m_hasModemLines = deviceHasModemLines(m_port.handle());
#endif
    // QSerialPort refuses RTS while closed, and a Linux tty raises RTS and DTR by itself at
    // open: the state the program wants goes on now, and an RTS meant off drops at once.
    try {
        applyRts();
    } catch (const PortError &) {
        m_port.close();
        throw;
    }
}

void SerialPort::configure()
{
    // A pseudo-terminal keeps 8 data bits and no parity whatever it is told, and Qt reports
    // that as a failure; the unit's line, 8N1, is unaffected.
    const char *refused = nullptr;
    if (!m_port.setBaudRate(m_settings.baudRate))
        refused = "baud rate";
    else if (!m_port.setParity(m_settings.parity))
        refused = "parity";
    else if (!m_port.setDataBits(m_settings.dataBits))
        refused = "data bits";
    else if (!m_port.setStopBits(m_settings.stopBits))
        refused = "stop bits";
    else if (!m_port.setFlowControl(QSerialPort::NoFlowControl))
        refused = "flow control";
    if (refused == nullptr)
        return;
    const QString detail = m_port.errorString();
    m_port.clearError();
    m_port.close();
    fail(PortError::Kind::Other,
         QStringLiteral("the device refused the line settings \"%1\" (%2): %3.")
             .arg(m_settingsText, QLatin1String(refused), detail));
}

void SerialPort::failOpen()
{
    const QSerialPort::SerialPortError error = m_port.error();
    const QString detail = m_port.errorString();
    m_port.clearError();
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        fail(PortError::Kind::NoSuchPort, QStringLiteral("no such port."));
    case QSerialPort::PermissionError:
#ifdef Q_OS_UNIX
        if (mayNotOpen(m_device))
            fail(PortError::Kind::PermissionDenied, permissionAdvice(m_device));
#endif
        fail(PortError::Kind::InUse, QStringLiteral("the port is in use by another program."));
    default:
#ifdef Q_OS_UNIX
        if (const QString what = notATerminal(m_device, error); !what.isEmpty())
            fail(PortError::Kind::NoSuchPort, QStringLiteral("not a serial port (%1).").arg(what));
#endif
        fail(PortError::Kind::Other, QStringLiteral("cannot open the port: %1.").arg(detail));
    }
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
        fail(PortError::Kind::Other,
             QStringLiteral("cannot switch RTS %1: %2.").arg(m_rts ? u"on" : u"off", detail));
    }
}

void SerialPort::write(const QByteArray &bytes)
{
    requireOpen();
    if (m_port.write(bytes) != bytes.size()) {
        requireOpen();
        fail(PortError::Kind::Other, QStringLiteral("write failed: %1.").arg(m_port.errorString()));
    }
    // QSerialPort::write only fills its own buffer; the bytes go to the driver here.
    while (m_port.bytesToWrite() > 0) {
        const bool progressed = m_port.waitForBytesWritten(kWriteTimeoutMs);
        requireOpen(); // the wait also reads, and may find the device gone
        if (!progressed)
            fail(PortError::Kind::Other,
                 QStringLiteral("the write did not complete: %1.").arg(m_port.errorString()));
    }
    // The driver has the bytes; wait until they are on the line, since an RS-485 transmitter
    // keyed by RTS is switched off the moment this returns. (A pseudo-terminal returns at once.)
#ifdef Q_OS_UNIX
    while (::tcdrain(m_port.handle()) != 0) {
        if (errno != EINTR)
            fail(PortError::Kind::Other,
                 QStringLiteral("the write did not drain: %1.").arg(qt_error_string(errno)));
    }
#elif defined(Q_OS_WIN)
    if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(m_port.handle())))
        fail(PortError::Kind::Other,
             QStringLiteral("the write did not drain: %1.").arg(qt_error_string()));
#endif
    if (m_log)
        m_log->record(LogRow::Direction::Sent, m_number, m_device, bytes);
}

qint64 SerialPort::bytesWaiting()
{
    requireOpen();
    return m_port.bytesAvailable();
}

QByteArray SerialPort::readAll()
{
    requireOpen();
    const QByteArray bytes = m_port.readAll();
    if (m_log)
        m_log->record(LogRow::Direction::Read, m_number, m_device, bytes);
    return bytes;
}

void SerialPort::onError(QSerialPort::SerialPortError error)
{
    // Qt raises a resource error for a modem-line query on a closed port; nothing is lost then.
    if (!m_port.isOpen())
        return;
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    // Qt keeps the port open and repeats a read error on every pass of the event loop (about
    // 100,000 a second, a full core). One is enough to know that the device has gone; its
    // text is a stale errno ("Inappropriate ioctl for device"), so it is not shown.
    m_port.clearError();
    m_port.close();
    m_lost.emplace(PortError::Kind::DeviceGone,
                   QStringLiteral("%1: the device went away (unplugged, or its other end closed).")
                       .arg(where()));
    Q_EMIT deviceLost(*m_lost);
}

} // namespace kvt
