#include "link/serialport.h"

#include "link/deviceaccess.h"
#include "link/endsignals.h"
#include "link/exchangelog.h"
#include "link/link.h"
#include "ports/portresolver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kvt::link {

namespace {

constexpr int kWriteTimeoutMs = 5000;

// A pseudo-terminal has no modem lines: TIOCMGET fails on it with ENOTTY, and QSerialPort's
// setRequestToSend with UnsupportedOperationError.
bool deviceHasModemLines(int fd)
{
    int lines = 0;
    return ::ioctl(fd, TIOCMGET, &lines) == 0;
}

} // namespace

struct SerialPort::Native {
    explicit Native(SerialPort &owner)
        : self(owner)
    {
    }

    bool waitWritable(const QDeadlineTimer &stalled);
    bool deviceGone() const;
    qint64 driverBytes();
    void onError(QSerialPort::SerialPortError error);

    SerialPort &self;
    QSerialPort port;
};

SerialPort::SerialPort(QObject *parent)
    : QObject(parent)
    , m_native(std::make_unique<Native>(*this))
{
    connect(&m_native->port, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) { m_native->onError(error); });
    livePorts().append(this);
}

SerialPort::~SerialPort()
{
    livePorts().removeOne(this);
}

bool SerialPort::isOpen() const
{
    return m_native->port.isOpen();
}

void SerialPort::open()
{
    if (m_native->port.isOpen())
        fail(core::PortError::Kind::Other, QStringLiteral("the port is open already."));
    m_lost.reset();
    m_device.clear();
    // The canonical path: Qt locks a port by its name, and root passes TIOCEXCL, so one
    // device reached under two names must be opened under one.
    m_device = ports::resolvePortDevice(m_number);
    m_native->port.setPortName(m_device);
    m_native->port.setReadBufferSize(kReadBufferBytes);
    if (!m_native->port.open(QIODevice::ReadWrite))
        failOpen();
    // Qt's lock file is only seen by programs that use one, and root passes TIOCEXCL: an
    // advisory lock on the device itself is what other serial programs take.
    if (::flock(m_native->port.handle(), LOCK_EX | LOCK_NB) != 0) {
        m_native->port.close();
        failInUse();
    }
    configure();
    m_hasModemLines = deviceHasModemLines(m_native->port.handle());
    // What arrived while nobody had the port open (a pseudo-terminal, or a device that another
    // program also holds, keeps it) is no answer to anything this open will send.
    ::tcflush(m_native->port.handle(), TCIFLUSH);
    // QSerialPort refuses RTS while closed, and a Linux tty raises RTS and DTR by itself at
    // open: the state the program wants goes on now, and an RTS meant off drops at once.
    try {
        applyRts();
    } catch (const core::PortError &) {
        m_native->port.close();
        throw;
    }
}

void SerialPort::configure()
{
    // A pseudo-terminal keeps 8 data bits and no parity whatever it is told, and Qt reports
    // that as a failure; the unit's line, 8N1, is unaffected.
    const char *refused = nullptr;
    if (!m_native->port.setBaudRate(m_settings.baudRate))
        refused = "baud rate";
    else if (!m_native->port.setParity(QSerialPort::Parity(m_settings.parity)))
        refused = "parity";
    else if (!m_native->port.setDataBits(QSerialPort::DataBits(m_settings.dataBits)))
        refused = "data bits";
    else if (!m_native->port.setStopBits(QSerialPort::StopBits(m_settings.stopBits)))
        refused = "stop bits";
    else if (!m_native->port.setFlowControl(QSerialPort::NoFlowControl))
        refused = "flow control";
    if (refused == nullptr)
        return;
    const QString detail = m_native->port.errorString();
    m_native->port.clearError();
    m_native->port.close();
    failSettings(refused, detail);
}

void SerialPort::failOpen()
{
    const QSerialPort::SerialPortError error = m_native->port.error();
    const QString detail = m_native->port.errorString();
    m_native->port.clearError();
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        fail(core::PortError::Kind::NoSuchPort, QStringLiteral("no such port."));
    case QSerialPort::PermissionError:
        if (mayNotOpen(m_device))
            fail(core::PortError::Kind::PermissionDenied, permissionAdvice(m_device));
        failInUse();
    default:
        if (const QString what =
                notATerminal(m_device, error == QSerialPort::UnsupportedOperationError);
            !what.isEmpty())
            fail(core::PortError::Kind::NoSuchPort,
                 QStringLiteral("not a serial port (%1).").arg(what));
        fail(core::PortError::Kind::Other, QStringLiteral("cannot open the port: %1.").arg(detail));
    }
}

void SerialPort::close()
{
    if (!m_native->port.isOpen())
        return;
    // A close discards what was received and not read, on every kind of device.
    ::tcflush(m_native->port.handle(), TCIFLUSH);
    m_native->port.close();
}

void SerialPort::dropRtsEverywhere()
{
    for (SerialPort *port : livePorts()) {
        if (!port->m_native->port.isOpen() || !port->m_hasModemLines)
            continue;
        port->m_native->port.setRequestToSend(false);
        port->m_native->port.clearError();
    }
}

void SerialPort::applyRts()
{
    if (!m_hasModemLines)
        return; // a pseudo-terminal: the state is only recorded
    if (!m_native->port.setRequestToSend(m_rts)) {
        const QString detail = m_native->port.errorString();
        m_native->port.clearError();
        fail(core::PortError::Kind::Other,
             QStringLiteral("cannot switch RTS %1: %2.").arg(m_rts ? u"on" : u"off", detail));
    }
}

void SerialPort::write(const QByteArray &bytes)
{
    requireOpen();
    // Straight to the driver: Qt's own write waits also read, and give up as soon as its read
    // buffer is full, whatever became of the bytes written. Each pass must make progress
    // within the bound; a frame of any length goes out whole.
    const int fd = m_native->port.handle();
    qsizetype sent = 0;
    QDeadlineTimer stalled(kWriteTimeoutMs);
    while (sent < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + sent, size_t(bytes.size() - sent));
        if (n > 0) {
            sent += n;
            stalled.setRemainingTime(kWriteTimeoutMs);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            failIo(QStringLiteral("write failed"), errno);
        if (!m_native->waitWritable(stalled))
            fail(core::PortError::Kind::Other,
                 QStringLiteral("the write did not complete: the device took no byte for %1 s.")
                     .arg(kWriteTimeoutMs / 1000));
    }
    // The driver has the bytes; wait until they are on the line, since an RS-485 transmitter
    // keyed by RTS is switched off the moment this returns. (A pseudo-terminal returns at once.)
    // With flow control off this lasts as long as the bytes take at the line's speed.
    while (::tcdrain(fd) != 0) {
        if (errno != EINTR)
            failIo(QStringLiteral("the write did not drain"), errno);
    }
    if (m_log)
        m_log->record(LogRow::Direction::Sent, m_number, m_device, bytes, replyWaitDepth());
}

bool SerialPort::Native::waitWritable(const QDeadlineTimer &stalled)
{
    const int fd = port.handle();
    for (;;) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {endSignalFd(), POLLIN, 0}};
        const int timeout = int(std::max<qint64>(0, stalled.remainingTime()));
        const int ready = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (fds[1].revents & POLLIN)
            endOnSignal();
        if (ready <= 0)
            return false;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            self.failIo(QStringLiteral("write failed"), EIO);
        return true;
    }
}

bool SerialPort::isLossError(int error) const
{
    return m_native->deviceGone() || error == EIO || error == ENXIO || error == ENODEV;
}

// A tty whose device has gone (unplugged, or the master of a pseudo-terminal closed) is hung
// up: poll reports it at once.
bool SerialPort::Native::deviceGone() const
{
    pollfd pfd{int(port.handle()), POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// Bytes the driver holds that Qt has not yet pulled into its buffer.
qint64 SerialPort::Native::driverBytes()
{
    int waiting = 0;
    if (::ioctl(port.handle(), FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

qint64 SerialPort::bytesWaiting()
{
    requireOpen();
    // Qt pulls bytes from the driver only while events are processed; a hold processes none,
    // yet the bytes received during it are waiting all the same.
    qint64 waiting = m_native->port.bytesAvailable();
    waiting += m_native->driverBytes();
    return std::min(waiting, kReadBufferBytes);
}

QByteArray SerialPort::readAll()
{
    requireOpen();
    QByteArray bytes = m_native->port.readAll();
    // Then what the driver holds, after Qt's older bytes, up to the buffer's bound; beyond it
    // bytes stay in the driver for the next read.
    const int fd = m_native->port.handle();
    while (bytes.size() < kReadBufferBytes && m_native->driverBytes() > 0) {
        const qsizetype before = bytes.size();
        bytes.resize(kReadBufferBytes);
        const ssize_t n = ::read(fd, bytes.data() + before, size_t(kReadBufferBytes - before));
        bytes.resize(before + std::max<ssize_t>(n, 0));
        if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            failIo(QStringLiteral("read failed"), errno);
        if (n <= 0 && errno != EINTR)
            break;
    }
    if (m_log)
        m_log->record(LogRow::Direction::Read, m_number, m_device, bytes, replyWaitDepth());
    return bytes;
}

void SerialPort::releaseLostDevice()
{
    // A device that is only half gone (an adapter whose line stays powered) must not be left
    // driving an RS-485 bus.
    if (m_hasModemLines)
        m_native->port.setRequestToSend(false);
    m_native->port.clearError();
    m_native->port.close();
}

void SerialPort::Native::onError(QSerialPort::SerialPortError error)
{
    // Qt raises a resource error for a modem-line query on a closed port; nothing is lost then.
    if (!port.isOpen())
        return;
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    // Our own reads may have emptied the driver between Qt's poll and its read, which then
    // fails with nothing lost; a device that has gone leaves the tty hung up.
    if (!deviceGone()) {
        port.clearError();
        return;
    }
    // Qt keeps the port open and repeats a read error on every pass of the event loop (about
    // 100,000 a second, a full core). One is enough to know that the device has gone; its
    // text is a stale errno ("Inappropriate ioctl for device"), so it is not shown. Nothing
    // else happens now: the next port operation reports the loss, and a reopen may find the
    // device back.
    self.markLost();
    Q_EMIT self.deviceLost(*self.m_lost);
}

} // namespace kvt::link
