/*
 * Splits a settings text into four comma-separated fields and fills a LineSettings from them, left
 * to right. The first field that does not fit ends the parse through malformed(), which throws, so
 * a caller gets a complete value or an exception, never a half-filled one.
 */
#include "link/linesettings.h"

#include "core/porterror.h"

#include <QStringList>

namespace kvt::link {

namespace {

[[noreturn]] void malformed(const QString &text, const QString &why)
{
    throw core::PortError(
        core::PortError::Kind::BadSettings,
        QStringLiteral("The line settings \"%1\" are malformed: %2.").arg(text, why));
}

} // namespace

LineSettings parseLineSettings(const QString &text)
{
    const QStringList fields = text.split(u',');
    // Empty fields are kept by split(), so "9600,,8,1" still counts four and fails later, at the
    // parity.
    if (fields.size() != 4)
        malformed(text, QStringLiteral("expected baud,parity,data bits,stop bits"));

    LineSettings settings;
    bool ok = false;
    // A field must be a number as a whole: "9600x" and an empty field both leave ok false.
    const int baud = fields[0].toInt(&ok);
    if (!ok || baud <= 0)
        malformed(text, QStringLiteral("bad baud rate"));
    settings.baudRate = baud;

    const QString parity = fields[1].toUpper();
    if (parity == u"N")
        settings.parity = LineSettings::Parity::None;
    else if (parity == u"E")
        settings.parity = LineSettings::Parity::Even;
    else if (parity == u"O")
        settings.parity = LineSettings::Parity::Odd;
    else if (parity == u"M")
        settings.parity = LineSettings::Parity::Mark;
    else if (parity == u"S")
        settings.parity = LineSettings::Parity::Space;
    else
        malformed(text, QStringLiteral("bad parity"));

    const int dataBits = fields[2].toInt(&ok);
    if (!ok || dataBits < 5 || dataBits > 8)
        malformed(text, QStringLiteral("bad data bits"));
    settings.dataBits = dataBits;

    // Compared as text, not as a number, so "1.0" and "01" are refused.
    if (fields[3] == u"1")
        settings.stopBits = LineSettings::StopBits::One;
    else if (fields[3] == u"1.5")
        settings.stopBits = LineSettings::StopBits::OneAndHalf;
    else if (fields[3] == u"2")
        settings.stopBits = LineSettings::StopBits::Two;
    else
        malformed(text, QStringLiteral("bad stop bits"));
    return settings;
}

} // namespace kvt::link
