#include "core/frames.h"

namespace kvt {

namespace {

const QString &addressHead()
{
    static const QString head = QLatin1String(kBodyHead) + QLatin1Char('0');
    return head;
}

} // namespace

QString BuildFrame(const QString &body)
{
    return QLatin1Char(kStx) + body + QLatin1Char(kCr) + QLatin1Char(kLf);
}

QString returnCountBody(const QString &unitText)
{
    return addressHead() + unitText + QStringLiteral("C001") + QLatin1String(kBodyTail);
}

QString calibrateBody(const QString &unitText)
{
    return addressHead() + unitText + QStringLiteral("T001") + QLatin1String(kBodyTail);
}

QString resetBody(const QString &unitText, const QString &channelText)
{
    return addressHead() + unitText + QStringLiteral("R") + channelText + QLatin1String(kBodyTail);
}

} // namespace kvt
