/*
 * Checks the characters of an option's text before Qt converts it, since Qt's own number parsing
 * also accepts signs, blanks and exponents. Durations go through readDecimal() after their unit is
 * cut off, while ports go to parsePortNumber() and have its error reworded to name the option.
 */
#include "core/optionvalues.h"

#include "core/boxnumbers.h"

#include <cmath>

namespace kvt::core {

std::optional<int> readWhole(const QString &text, int low, int high, qsizetype digits)
{
    // Up to 9 digits always fit an int; a larger limit could let through a number that toInt()
    // cannot hold and turns into 0.
    if (text.isEmpty() || text.size() > digits)
        return {};
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return {};
    }
    const int value = text.toInt();
    if (value < low || value > high)
        return {};
    return value;
}

std::optional<double> readDecimal(const QString &text)
{
    for (const QChar c : text) {
        if ((c < u'0' || c > u'9') && c != u'.')
            return {};
    }
    // The loop lets an empty text and "1.2.3" through; the conversion is what refuses them.
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return {};
    return value;
}

Parsed<qint16> parsePortOption(const QString &value)
{
    // The port box takes any number, but one below 1 can never open a port: as for kvt1's
    // --port, that is a usage error rather than a port error.
    const Parsed<qint16> port = parsePortNumber(value);
    if (!port.ok())
        return {{}, QStringLiteral("--port needs a port number, not \"%1\"").arg(value)};
    if (port.value < 1)
        return {
            {},
            QStringLiteral("--port needs a port number from 1 to 32767, not \"%1\"").arg(value)};
    return port;
}

Parsed<double> parseDuration(const QString &text)
{
    Parsed<double> parsed;
    double scale = 1;
    QString number = text;
    if (text.endsWith(u's')) {
        number.chop(1);
    } else if (text.endsWith(u'm')) {
        number.chop(1);
        scale = 60;
    } else if (text.endsWith(u'h')) {
        number.chop(1);
        scale = 3600;
    }
    // "10m" leaves "10" and gives 600 seconds. A unit on its own, as in "m", leaves nothing and is
    // an error.
    const std::optional<double> value = number.isEmpty() ? std::nullopt : readDecimal(number);
    if (value && *value > 0)
        parsed.value = *value * scale;
    else
        parsed.error =
            QStringLiteral("needs a duration such as 90, 30s, 10m or 2h, not \"%1\"").arg(text);
    return parsed;
}

} // namespace kvt::core
