#include "ctl/livescreen.h"

#include "ctl/output.h"

namespace kvt::ctl {

void LiveScreen::draw(const QStringList &lines)
{
    QString text;
    if (m_drawn > 0)
        text += QStringLiteral("\x1b[%1A").arg(m_drawn);
    for (const QString &line : lines)
        text += u'\r' + line + QStringLiteral("\x1b[K\n");
    // What a taller table drawn before left below this one.
    text += QStringLiteral("\x1b[J");
    m_drawn = int(lines.size());
    standardOutput().write(text.toUtf8());
}

} // namespace kvt::ctl
