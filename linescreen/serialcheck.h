#pragma once

#include "core/parsed.h"

#include <QRegularExpression>
#include <QString>

namespace kvt::linescreen {

// A station's --serial-pattern: a regular expression that a serial must match whole. No text is
// the default: any serial.
struct SerialPattern {
    QString text;
    QRegularExpression whole;
};
core::Parsed<SerialPattern> parseSerialPattern(const QString &text);

// Why a serial is not tested, for the operator: an empty text, a control character (a scanner
// set up wrong), or no match of the station's pattern; empty when it may be tested.
QString serialRefusal(const QString &serial, const SerialPattern &pattern);

} // namespace kvt::linescreen
