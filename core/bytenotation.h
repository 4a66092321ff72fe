#pragma once

#include <QByteArray>
#include <QString>

namespace kvt::core {

// The delimiters of every frame on the line.
inline constexpr char kStx = 0x02;
inline constexpr char kCr = 0x0d;
inline constexpr char kLf = 0x0a;

// Texts on the line are one byte per character, Latin-1 both ways. A typed character outside
// Latin-1 goes out as "?".
QByteArray lineBytes(const QString &text);
QString lineText(const QByteArray &bytes);

// Bytes as a person reads them in a trace: printable ASCII as itself, STX, CR and LF as
// <STX>, <CR>, <LF>, and any other byte as its hex value, <1B>.
QString visibleBytes(const QByteArray &bytes);
// Text as a person reads it in a message: every character as itself, but a control character
// in the same notation, so that a typed or pasted line end shows as <CR><LF>.
QString visibleText(QStringView text);

} // namespace kvt::core
