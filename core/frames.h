#pragma once

#include "core/bytenotation.h"
#include "core/commandtable.h"

#include <QString>

namespace kvt::core {

// Every command body, and every answer of a unit, stands between these two texts.
inline constexpr char kBodyHead[] = "(P12/";
inline constexpr char kBodyTail[] = "/06)";

// STX, the body, CR, LF.
QString BuildFrame(const QString &body);

// Command bodies for the unit whose number text is given exactly as typed: "1" addresses unit
// 01, "10" unit 010, and an empty text gives the bare address "0". Nothing is padded, trimmed
// or checked; the channel text is read only for a command whose argument is a channel.
QString commandBody(Command command, const QString &unitText, const QString &channelText = {});
QString returnCountBody(const QString &unitText);
QString calibrateBody(const QString &unitText);
QString resetBody(const QString &unitText, const QString &channelText);

// The unit text that a command frame (STX to LF, as on the line) addresses, as the bodies
// above take it; empty for bytes that are no command. A frame carries its unit, so a record of
// it needs nothing else to name it.
QString frameUnit(const QByteArray &frame);

} // namespace kvt::core
