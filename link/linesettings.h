#pragma once

#include <QString>

namespace kvt::link {

// A settings text such as "9600,N,8,1": baud rate, parity (N, E, O, M, S), data bits (5 to 8)
// and stop bits (1, 1.5, 2).
// Numbered as Qt SerialPort numbers them, so that the POSIX port passes them on by a cast.
struct LineSettings {
    enum class Parity { None = 0, Even = 2, Odd = 3, Space = 4, Mark = 5 };
    enum class StopBits { One = 1, Two = 2, OneAndHalf = 3 };

    qint32 baudRate = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    StopBits stopBits = StopBits::One;

    friend bool operator==(const LineSettings &, const LineSettings &) = default;
};

// Throws PortError (BadSettings) for a malformed text.
LineSettings parseLineSettings(const QString &text);

} // namespace kvt::link
