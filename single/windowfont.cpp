#include "windowfont.h"

#include <QStringList>

namespace kvt::single {

namespace {

// Arial's metrics are close to MS Sans Serif's; the others are metric clones of Arial or of
// Helvetica that Debian ships (fonts-liberation2, fonts-croscore, fonts-urw-base35), the one
// with the tightest line spacing first, so that the help texts fit their boxes.
QFont MsSansSerif(qreal points)
{
    static const bool standInsKnown = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                                    QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                    QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans")});
        return true;
    }();
    Q_UNUSED(standInsKnown);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

} // namespace

QFont WindowFont()
{
    return MsSansSerif(8.0);
}

QFont IdHelpFont()
{
    return MsSansSerif(9.75);
}

} // namespace kvt::single
