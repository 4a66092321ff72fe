#pragma once

#include <QString>

namespace kvt::core {

// The channel selector box after one click: "000" .. "008" and back to "000". The box text is
// read as a number, one is added and "00" put in front; only the exact text "009" wraps, so a
// typed "9" grows to "0010" and on.
QString NextChannelText(const QString &boxText);

// The unit that the next poll of a scan addresses: one more than the current unit while that
// stays within the number of units, otherwise unit "1".
QString NextUnitText(const QString &unitsText, const QString &currentText);

// The auto scan flag after a click on its toggle: "Off" and "On" swap; any other text stays.
QString toggledFlagText(const QString &flagText);

// What a paste or a drop puts into a single-line box: the text before its first line end (CR
// or LF), without STX. These three delimit a frame on the line, so none may reach one from a
// box; every other character stays as it is.
QString oneLineText(const QString &pasted);

} // namespace kvt::core
