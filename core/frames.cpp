#include "core/frames.h"

namespace kvt::core {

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

QString frameUnit(const QByteArray &frame)
{
    const QString text = lineText(frame);
    const QString head = BuildFrame(addressHead()).chopped(2);
    const QString tail = QLatin1String(kBodyTail) + QStringLiteral("\r\n");
    if (!text.startsWith(head) || !text.endsWith(tail) || text.size() < head.size() + tail.size())
        return {};
    const QString inner = text.sliced(head.size(), text.size() - head.size() - tail.size());
    for (const QString &command : {QStringLiteral("C001"), QStringLiteral("T001")}) {
        if (inner.endsWith(command))
            return inner.chopped(4);
    }
    // Reset: the unit is before the first "R", the channel text after it.
    const qsizetype r = inner.indexOf(u'R');
    if (r < 0)
        return {};
    const QString unit = inner.first(r);
    return BuildFrame(resetBody(unit, inner.sliced(r + 1))) == text ? unit : QString();
}

} // namespace kvt::core
