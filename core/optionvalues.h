#pragma once

#include "core/parsed.h"

#include <QString>

#include <optional>

namespace kvt::core {

// The one grammar of a number in an option's value, for every program: digits (and for a
// decimal one point), no sign, space, exponent, "inf" or "nan". A port number alone is read as
// the windows' port box reads it.

// A whole number of up to `digits` digits from `low` to `high`, or none.
std::optional<int> readWhole(const QString &text, int low, int high, qsizetype digits);

// A number of digits and one point, or none.
std::optional<double> readDecimal(const QString &text);

// --port N, read as the windows' port box reads it (blanks around it and a sign allowed, as a
// number typed there), from 1 to 32767; the error names the option.
Parsed<qint16> parsePortOption(const QString &value);

// Seconds above 0 from "90", "1.5s", "10m" or "2h"; the error follows the option's name
// ("needs a duration such as ...").
Parsed<double> parseDuration(const QString &text);

} // namespace kvt::core
