/*
 * Converts between text and the Latin-1 bytes of the line, and renders either readably; both
 * renderers hand what they do not show as itself to appendNotation.
 */
#include "core/bytenotation.h"

namespace kvt::core {

QByteArray lineBytes(const QString &text)
{
    return text.toLatin1();
}

QString lineText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

namespace {

// A control character, or a byte that is not printable ASCII: <STX>, <CR>, <LF> or <1B>.
void appendNotation(QString &out, unsigned value)
{
    switch (value) {
    case kStx:
        out += QStringLiteral("<STX>");
        break;
    case kCr:
        out += QStringLiteral("<CR>");
        break;
    case kLf:
        out += QStringLiteral("<LF>");
        break;
    default:
        // At least two digits, zero-filled: 0x1b gives <1B>.
        out += QStringLiteral("<%1>").arg(value, 2, 16, QLatin1Char('0')).toUpper();
    }
}

} // namespace

QString visibleBytes(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up are negative and fail the first test; the cast
        // below keeps 0xE9 as <E9>, without sign extension.
        if (c >= 0x20 && c < 0x7f)
            out += QLatin1Char(c);
        else
            appendNotation(out, static_cast<unsigned char>(c));
    }
    return out;
}

QString visibleText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // This category also takes in 0x7f to 0x9f.
        if (c.category() == QChar::Other_Control)
            appendNotation(out, c.unicode());
        else
            out += c;
    }
    return out;
}

} // namespace kvt::core
