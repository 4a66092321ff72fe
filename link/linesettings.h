#pragma once

#include <QSerialPort>
#include <QString>

namespace kvt {

// A settings text such as "9600,N,8,1": baud rate, parity (N, E, O, M, S), data bits (5 to 8)
// and stop bits (1, 1.5, 2).
struct LineSettings {
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    friend bool operator==(const LineSettings &, const LineSettings &) = default;
};

// Throws PortError (BadSettings) for a malformed text.
LineSettings parseLineSettings(const QString &text);

} // namespace kvt
