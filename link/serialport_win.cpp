#include "link/serialport.h"

#include "link/exchangelog.h"
#include "link/link.h"
#include "ports/portresolver.h"

#include <QTimer>
#include <QWinEventNotifier>

#include <algorithm>
#include <utility>
#include <windows.h>

namespace kvt::link {

namespace {

// A write that takes no byte for this long has stalled (the communications timeouts bound
// each WriteFile by it).
constexpr DWORD kWriteTimeoutMs = 5000;

// What a handle reports once its device has gone: a USB adapter pulled out fails every call
// with one of these until the handle is closed.
bool isLoss(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_COMMAND:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_GEN_FAILURE:
    case ERROR_INVALID_HANDLE:
    case ERROR_NOT_READY:
    case ERROR_OPERATION_ABORTED:
        return true;
    default:
        return false;
    }
}

BYTE parityOf(LineSettings::Parity parity)
{
    switch (parity) {
    case LineSettings::Parity::Even:
        return EVENPARITY;
    case LineSettings::Parity::Odd:
        return ODDPARITY;
    case LineSettings::Parity::Mark:
        return MARKPARITY;
    case LineSettings::Parity::Space:
        return SPACEPARITY;
    case LineSettings::Parity::None:
        break;
    }
    return NOPARITY;
}

BYTE stopBitsOf(LineSettings::StopBits stopBits)
{
    switch (stopBits) {
    case LineSettings::StopBits::Two:
        return TWOSTOPBITS;
    case LineSettings::StopBits::OneAndHalf:
        return ONE5STOPBITS;
    case LineSettings::StopBits::One:
        break;
    }
    return ONESTOPBIT;
}

} // namespace

// The handle is opened for overlapped I/O, and one overlapped ReadFile is always pending while
// the port is open: the timeouts make it end at the first byte that arrives, and its event
// object, watched by the event loop, wakes a reply wait. A wait costs no CPU between bytes (a
// pending WaitCommEvent would do the same on Windows, but Wine serves one by looking at the
// device hundreds of times a second). The read is of one byte: Wine ends a read with these
// timeouts only when its buffer is full. What the pending read takes from the driver belongs to
// the port from then on: it is kept in `held`, counted as waiting and handed out first.
struct SerialPort::Native {
    explicit Native(SerialPort &owner)
        : self(owner)
        , readEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
        , ioEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    ~Native()
    {
        closeHandle();
        ::CloseHandle(readEvent);
        ::CloseHandle(ioEvent);
    }
    Native(const Native &) = delete;
    Native &operator=(const Native &) = delete;

    bool isOpen() const { return handle != INVALID_HANDLE_VALUE; }
    // Starts the pending read, unless one is pending or the port holds all it may.
    void armRead();
    // Ends the pending read now, keeping what it got; the error it ended with, if any.
    DWORD cancelRead();
    // Ends the pending read as cancelRead() does, and handles its failure.
    void settleRead();
    // Takes the pending read's bytes if it has ended; the error it ended with, if any.
    DWORD collectRead();
    void onReadEvent();
    // The pending read failed on a device that is still there: see onReadEvent().
    void readFailed(DWORD error);
    void closeHandle();
    // Runs an overlapped ReadFile or WriteFile to its end: the bytes done, or the error.
    DWORD finish(BOOL started, DWORD &done, OVERLAPPED &overlapped);

    SerialPort &self;
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE readEvent;
    HANDLE ioEvent;
    OVERLAPPED pending{};
    bool readPending = false;
    char pendingByte = 0;
    // Received and taken from the driver, not yet read by the program.
    QByteArray held;
    DWORD openError = ERROR_SUCCESS;
    std::unique_ptr<QWinEventNotifier> notifier;
    std::unique_ptr<QTimer> looker;
    // A named mutex per port, held while it is open (see open()).
    HANDLE claim = nullptr;
};

void SerialPort::Native::armRead()
{
    if (readPending || looker || held.size() >= kReadBufferBytes)
        return;
    pending = OVERLAPPED{};
    pending.hEvent = readEvent;
    DWORD done = 0;
    readPending = true;
    if (::ReadFile(handle, &pendingByte, 1, &done, &pending)) {
        // Done at once: the event is set, and collectRead() takes the bytes.
        return;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_IO_PENDING)
        return;
    readPending = false;
    readFailed(error);
}

DWORD SerialPort::Native::collectRead()
{
    if (!readPending)
        return ERROR_SUCCESS;
    DWORD done = 0;
    DWORD error = ERROR_SUCCESS;
    if (!::GetOverlappedResult(handle, &pending, &done, FALSE)) {
        error = ::GetLastError();
        if (error == ERROR_IO_INCOMPLETE)
            return ERROR_SUCCESS;
    }
    readPending = false;
    if (done == 1)
        held.append(pendingByte);
    // A read that the timeouts ended with nothing, or that a cancel ended, is no fault.
    return error == ERROR_OPERATION_ABORTED || error == ERROR_SEM_TIMEOUT ? ERROR_SUCCESS : error;
}

DWORD SerialPort::Native::cancelRead()
{
    if (!readPending)
        return ERROR_SUCCESS;
    if (!HasOverlappedIoCompleted(&pending)) {
        ::CancelIoEx(handle, &pending);
        DWORD done = 0;
        ::GetOverlappedResult(handle, &pending, &done, TRUE);
    }
    return collectRead();
}

void SerialPort::Native::settleRead()
{
    if (const DWORD error = cancelRead(); error != ERROR_SUCCESS)
        readFailed(error);
}

// Wine cannot keep a read pending on some devices; a reply wait then looks every few
// milliseconds instead of sleeping until a byte comes. Any other failure of a device that no
// longer answers is its loss.
void SerialPort::Native::readFailed(DWORD error)
{
    DWORD errors = 0;
    COMSTAT status{};
    if (isLoss(error) && !::ClearCommError(handle, &errors, &status)) {
        self.markLost();
        Q_EMIT self.deviceLost(*self.m_lost);
        return;
    }
    if (looker)
        return;
    looker = std::make_unique<QTimer>();
    looker->setTimerType(Qt::PreciseTimer);
    looker->start(5);
}

void SerialPort::Native::onReadEvent()
{
    if (!isOpen() || !readPending)
        return;
    if (const DWORD error = collectRead(); error != ERROR_SUCCESS) {
        readFailed(error);
        return;
    }
    if (!readPending)
        armRead();
}

void SerialPort::Native::closeHandle()
{
    if (!isOpen())
        return;
    // This may run from the notifier's own signal (a device lost during a wait).
    if (notifier) {
        notifier->setEnabled(false);
        notifier.release()->deleteLater();
    }
    looker.reset();
    // The pending read must end before its OVERLAPPED and buffer go.
    cancelRead();
    held.clear();
    ::CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    if (claim != nullptr) {
        ::CloseHandle(claim);
        claim = nullptr;
    }
}

DWORD SerialPort::Native::finish(BOOL started, DWORD &done, OVERLAPPED &overlapped)
{
    if (!started && ::GetLastError() != ERROR_IO_PENDING)
        return ::GetLastError();
    // The write timeout bounds a write, and a read returns at once; a driver that keeps neither
    // (Wine on a pseudo-terminal whose other end has gone retries for ever) is given up on.
    if (::WaitForSingleObject(overlapped.hEvent, kWriteTimeoutMs + 1000) != WAIT_OBJECT_0) {
        ::CancelIoEx(handle, &overlapped);
        ::GetOverlappedResult(handle, &overlapped, &done, TRUE);
        return ERROR_SEM_TIMEOUT;
    }
    return ::GetOverlappedResult(handle, &overlapped, &done, FALSE) ? ERROR_SUCCESS
                                                                    : ::GetLastError();
}

SerialPort::SerialPort(QObject *parent)
    : QObject(parent)
    , m_native(std::make_unique<Native>(*this))
{
    livePorts().append(this);
}

SerialPort::~SerialPort()
{
    livePorts().removeOne(this);
}

bool SerialPort::isOpen() const
{
    return m_native->isOpen();
}

void SerialPort::open()
{
    if (isOpen())
        fail(core::PortError::Kind::Other, QStringLiteral("the port is open already."));
    m_lost.reset();
    m_device.clear();
    m_device = ports::resolvePortDevice(m_number);
    // The device namespace reaches COM10 and beyond, which the plain name does not.
    const QString path = QStringLiteral("\\\\.\\") + m_device;
    // No sharing: a communications port is one program's at a time.
    m_native->handle =
        ::CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                      0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (m_native->handle == INVALID_HANDLE_VALUE) {
        m_native->openError = ::GetLastError();
        failOpen();
    }
    // Windows keeps a second program off an open port by itself; Wine does not, and its
    // programs would share the line. A named mutex for the port keeps our own programs apart
    // there too, as the advisory lock does on Linux.
    const QString claimName = QStringLiteral("Local\\kvt-port-") + m_device;
    m_native->claim =
        ::CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t *>(claimName.utf16()));
    if (m_native->claim == nullptr || ::GetLastError() == ERROR_ALREADY_EXISTS) {
        m_native->closeHandle();
        failInUse();
    }
    configure();
    DWORD lines = 0;
    // A pseudo-terminal behind Wine's COMn has no modem lines, as on Linux.
    m_hasModemLines = ::GetCommModemStatus(m_native->handle, &lines) != 0;
    // What arrived while nobody had the port open is no answer to anything this open sends.
    ::PurgeComm(m_native->handle, PURGE_RXCLEAR | PURGE_RXABORT);
    try {
        applyRts();
    } catch (const core::PortError &) {
        m_native->closeHandle();
        throw;
    }
    m_native->notifier = std::make_unique<QWinEventNotifier>(m_native->readEvent);
    connect(m_native->notifier.get(), &QWinEventNotifier::activated, this,
            [this] { m_native->onReadEvent(); });
    m_native->armRead();
}

void SerialPort::configure()
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    const char *refused = nullptr;
    DWORD error = ERROR_SUCCESS;
    if (!::GetCommState(m_native->handle, &dcb)) {
        error = ::GetLastError();
        refused = "reading the state";
    } else {
        dcb.BaudRate = DWORD(m_settings.baudRate);
        dcb.ByteSize = BYTE(m_settings.dataBits);
        dcb.Parity = parityOf(m_settings.parity);
        dcb.StopBits = stopBitsOf(m_settings.stopBits);
        dcb.fBinary = TRUE;
        dcb.fParity = m_settings.parity != LineSettings::Parity::None;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fNull = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fAbortOnError = FALSE;
        // As a Linux tty does at its open: DTR up; RTS as the program wants it.
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = m_rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
        if (!::SetCommState(m_native->handle, &dcb)) {
            error = ::GetLastError();
            refused = "line settings";
        }
    }
    // A read returns at once with what is there, or with the first bytes to arrive (the
    // pending read ends empty after a minute and is started again); a write gives up after
    // the timeout.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = 60000;
    timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
    if (refused == nullptr && !::SetCommTimeouts(m_native->handle, &timeouts)) {
        error = ::GetLastError();
        refused = "timeouts";
    }
    if (refused == nullptr)
        return;
    m_native->closeHandle();
    failSettings(refused, qt_error_string(int(error)));
}

void SerialPort::failOpen()
{
    const DWORD error = m_native->openError;
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        fail(core::PortError::Kind::NoSuchPort, QStringLiteral("no such port."));
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        // Windows opens a communications port for one program only: another has it.
        failInUse();
    default:
        fail(core::PortError::Kind::Other,
             QStringLiteral("cannot open the port: %1.").arg(qt_error_string(int(error))));
    }
}

void SerialPort::close()
{
    if (!isOpen())
        return;
    // A close discards what was received and not read.
    ::PurgeComm(m_native->handle, PURGE_RXCLEAR | PURGE_RXABORT);
    m_native->closeHandle();
}

void SerialPort::dropRtsEverywhere()
{
    for (SerialPort *port : livePorts()) {
        if (port->isOpen() && port->m_hasModemLines)
            ::EscapeCommFunction(port->m_native->handle, CLRRTS);
    }
}

void SerialPort::applyRts()
{
    if (!m_hasModemLines)
        return; // a pseudo-terminal: the state is only recorded
    if (!::EscapeCommFunction(m_native->handle, m_rts ? SETRTS : CLRRTS))
        fail(core::PortError::Kind::Other, QStringLiteral("cannot switch RTS %1: %2.")
                                               .arg(m_rts ? u"on" : u"off", qt_error_string()));
}

void SerialPort::write(const QByteArray &bytes)
{
    requireOpen();
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = m_native->ioEvent;
        DWORD done = 0;
        const DWORD chunk = DWORD(std::min<qsizetype>(bytes.size() - sent, 1 << 20));
        const BOOL started =
            ::WriteFile(m_native->handle, bytes.constData() + sent, chunk, &done, &overlapped);
        const DWORD error = m_native->finish(started, done, overlapped);
        if (error != 0 && error != ERROR_SEM_TIMEOUT)
            failIo(QStringLiteral("write failed"), int(error));
        if (done == 0)
            fail(core::PortError::Kind::Other,
                 QStringLiteral("the write did not complete: the device took no byte for %1 s.")
                     .arg(kWriteTimeoutMs / 1000));
        sent += done;
    }
    // Returns once the bytes are on the line, since an RS-485 transmitter keyed by RTS is
    // switched off the moment this returns.
    if (!::FlushFileBuffers(m_native->handle))
        failIo(QStringLiteral("the write did not drain"), int(::GetLastError()));
    if (m_log)
        m_log->record(LogRow::Direction::Sent, m_number, m_device, bytes, replyWaitDepth());
}

bool SerialPort::isLossError(int error) const
{
    return isLoss(DWORD(error));
}

// What the pending read got counts as waiting. The read is not ended for a count: its end
// sets the event that wakes a reply wait, which would count again at once, and so on. A byte
// that the read is taking at this very moment is counted as soon as the read ends, which wakes
// the wait.
qint64 SerialPort::bytesWaiting()
{
    requireOpen();
    if (const DWORD error = m_native->collectRead(); error != ERROR_SUCCESS)
        m_native->readFailed(error);
    if (m_lost)
        throw *m_lost;
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(m_native->handle, &errors, &status))
        failIo(QStringLiteral("cannot count the bytes received"), int(::GetLastError()));
    m_native->armRead();
    return std::min<qint64>(m_native->held.size() + qint64(status.cbInQue), kReadBufferBytes);
}

QByteArray SerialPort::readAll()
{
    requireOpen();
    m_native->settleRead();
    if (m_lost)
        throw *m_lost;
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(m_native->handle, &errors, &status))
        failIo(QStringLiteral("cannot count the bytes received"), int(::GetLastError()));
    QByteArray bytes = std::exchange(m_native->held, {});
    const qint64 queued = std::min<qint64>(status.cbInQue, kReadBufferBytes - bytes.size());
    if (queued > 0) {
        const qsizetype before = bytes.size();
        bytes.resize(before + queued);
        OVERLAPPED overlapped{};
        overlapped.hEvent = m_native->ioEvent;
        DWORD done = 0;
        const BOOL started =
            ::ReadFile(m_native->handle, bytes.data() + before, DWORD(queued), &done, &overlapped);
        if (const DWORD error = m_native->finish(started, done, overlapped); error != 0)
            failIo(QStringLiteral("read failed"), int(error));
        bytes.resize(before + qsizetype(done));
    }
    m_native->armRead();
    if (m_log)
        m_log->record(LogRow::Direction::Read, m_number, m_device, bytes, replyWaitDepth());
    return bytes;
}

void SerialPort::releaseLostDevice()
{
    // A device that is only half gone must not be left driving an RS-485 bus.
    if (m_hasModemLines)
        ::EscapeCommFunction(m_native->handle, CLRRTS);
    m_native->closeHandle();
}

} // namespace kvt::link
