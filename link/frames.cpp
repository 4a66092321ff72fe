/*
 * Builds the texts sent to a unit and converts between line bytes and strings. The three body
 * functions share one head and add no control characters; BuildFrame() puts those around a body.
 * VisibleBytes() is for reading by people, with control and non-ASCII bytes spelled out.
 */
#include "frames.h"

namespace kvt {

namespace {

const QString &addressHead()
{
    static const QString head = QStringLiteral("(P12/0");
    return head;
}

} // namespace

QString BuildFrame(const QString &body)
{
    return QChar(2) + body + QChar(13) + QChar(10);
}

QString ReturnCountBody(const QString &unitText)
{
    return addressHead() + unitText + QStringLiteral("C001/06)");
}

QString CalibrateBody(const QString &unitText)
{
    return addressHead() + unitText + QStringLiteral("T001/06)");
}

QString ResetBody(const QString &unitText, const QString &channelText)
{
    // Unit "1" and channel "003" give "(P12/01R003/06)"; neither text is padded here.
    return addressHead() + unitText + QStringLiteral("R") + channelText + QStringLiteral("/06)");
}

QByteArray LineBytes(const QString &text)
{
    return text.toLatin1();
}

QString LineText(const QByteArray &bytes)
{
    // Latin-1 makes one character of each byte, 0x80 and above included, so positions in the text
    // match those in the bytes.
    return QString::fromLatin1(bytes);
}

QString VisibleBytes(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // char may be signed, and 0xE9 would then be a negative number, not 233, when it is
        // written in hex.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case 2:
            out += QStringLiteral("<STX>");
            break;
        case 13:
            out += QStringLiteral("<CR>");
            break;
        case 10:
            out += QStringLiteral("<LF>");
            break;
        default:
            if (byte >= 0x20 && byte < 0x7f)
                out += QLatin1Char(c);
            else
                out += QStringLiteral("<%1>").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return out;
}

} // namespace kvt
