#pragma once

#include "core/porterror.h"
#include "link/linesettings.h"
#include "link/port.h"

#include <QList>
#include <QObject>

#include <memory>
#include <optional>

namespace kvt::link {

class ExchangeLog;

// The port of a window: on QSerialPort and the tty on Linux (serialport_unix.cpp), on the
// Win32 communications API on Windows (serialport_win.cpp). Port numbers map to devices as
// portresolver.h says.
class SerialPort : public QObject, public Port {
    Q_OBJECT
public:
    // Enough for any answer (the largest wait needs 79 bytes), small enough that a device
    // that floods the line cannot grow memory, and the count always fits 16 bits.
    static constexpr qint64 kReadBufferBytes = 16 * 1024;

    explicit SerialPort(QObject *parent = nullptr);
    ~SerialPort() override;

    bool isOpen() const override;
    void setPortNumber(qint16 number) override;
    void setSettings(const QString &settings) override;
    void setInputLength(qint16 length) override;
    void open() override;
    void close() override;
    void setRts(bool on) override;
    void write(const QByteArray &bytes) override;
    // Both count what the driver holds as well as what Qt has read, without processing an
    // event. Both throw on a closed port; after the device went away, with that loss.
    qint64 bytesWaiting() override;
    QByteArray readAll() override;

    // Closes every port of the program, as the end of the program does before it ends the
    // process (fatal.h): a close removes the lock file that marks a port as in use, which the
    // process's end alone would leave behind, and it writes nothing to the line.
    static void closeAll();
    // Drops RTS on every open port that has modem lines, best effort: before a message that
    // waits for the user, and before the program ends, so that no RS-485 transmitter is left
    // driving the bus.
    static void dropRtsEverywhere();

    // Every frame written and every reply read from now on goes to the log as well; none
    // without one.
    void setExchangeLog(ExchangeLog *log) { m_log = log; }

    // The device of the last open, as resolved from the port number.
    const QString &device() const { return m_device; }
    bool hasModemLines() const { return m_hasModemLines; }
    // The RTS state the program wants; on a device without modem lines it is only recorded.
    bool rts() const { return m_rts; }

Q_SIGNALS:
    // The device went away while open (unplugged, or the far end of a pseudo-terminal
    // closed). The port has been closed already, and every later count, read or write throws
    // the same error until the next open. The programs do not act on it: the next operation
    // reports the loss.
    void deviceLost(const kvt::core::PortError &error);

private:
    // The device's handle and what only its platform needs.
    struct Native;

    void applyRts();
    void requireOpen() const;
    void configure();
    [[noreturn]] void failOpen();
    [[noreturn]] void failInUse();
    [[noreturn]] void failIo(const QString &what, int error);
    [[noreturn]] void failSettings(const char *refused, const QString &detail) const;
    void markLost();
    // The platform's part (serialport_unix.cpp, serialport_win.cpp): whether an error of its
    // I/O calls means that the device has gone, and letting go of an open device that has.
    bool isLossError(int error) const;
    void releaseLostDevice();
    [[noreturn]] void fail(core::PortError::Kind kind, const QString &what) const;
    QString where() const;
    // Every port there is, for closeAll() and dropRtsEverywhere().
    static QList<SerialPort *> &livePorts();

    std::unique_ptr<Native> m_native;
    qint16 m_number = 0;
    LineSettings m_settings;
    QString m_settingsText = QStringLiteral("9600,N,8,1");
    QString m_device;
    std::optional<core::PortError> m_lost;
    bool m_rts = false;
    bool m_hasModemLines = true;
    ExchangeLog *m_log = nullptr;
};

} // namespace kvt::link
