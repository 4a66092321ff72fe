#include "core/bytenotation.h"

namespace kvt {

QByteArray lineBytes(const QString &text)
{
    return text.toLatin1();
}

QString lineText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

QString visibleBytes(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        switch (c) {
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
            if (c >= 0x20 && c < 0x7f)
                out += QLatin1Char(c);
            else
                out += QStringLiteral("<%1>")
                           .arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0'))
                           .toUpper();
        }
    }
    return out;
}

} // namespace kvt
