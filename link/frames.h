#pragma once

#include <QByteArray>
#include <QString>

namespace kvt {

// STX, the body, CR, LF.
QString BuildFrame(const QString &body);

// Command bodies for the unit whose number text is given exactly as typed: "1" addresses unit
// 01, "10" unit 010, and an empty text gives the bare address "0". Nothing is padded, trimmed
// or checked.
QString ReturnCountBody(const QString &unitText);
QString CalibrateBody(const QString &unitText);
QString ResetBody(const QString &unitText, const QString &channelText);

// Texts on the line are one byte per character, Latin-1 both ways. A typed character outside
// Latin-1 goes out as "?".
QByteArray LineBytes(const QString &text);
QString LineText(const QByteArray &bytes);

// Bytes as a person reads them in a trace: printable ASCII as itself, STX, CR and LF as
// <STX>, <CR>, <LF>, and any other byte as its hex value, <1B>.
QString VisibleBytes(const QByteArray &bytes);

} // namespace kvt
