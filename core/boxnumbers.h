#pragma once

#include "core/parsed.h"

#include <QString>

namespace kvt::core {

// The value of a box text: the decimal number at its start (leading blanks skipped, a sign,
// digits, a fraction after a point, an exponent such as "1e3"), with whatever follows
// ignored. A text that does not start with a number, the empty text included, reads as 0.
// Hexadecimal and octal prefixes are not numbers here: "&H10" reads as 0.
double boxNumber(const QString &text);

// A number written back into a box: a whole number as its decimal digits, with a minus sign
// when negative and nothing else; a fraction, or a value too large to be written exactly, in
// the shortest form that reads back as the same double ("3.5", "1e+20").
QString wholeNumberText(double value);

// The strict conversion of a port box text to a 16-bit port number: blanks around it are
// allowed, then an optional sign and decimal digits only; "2.5", "" and a number outside
// -32768..32767 are none.
Parsed<qint16> parsePortNumber(const QString &text);
// The same for the port operations, whose failures are port errors: throws PortError with the
// kind NotANumber or OutOfRange, and the same sentence.
qint16 portNumber(const QString &text);

} // namespace kvt::core
