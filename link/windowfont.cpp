#include "windowfont.h"

#include <QStringList>

namespace kvt {

QFont MsSansSerif(qreal points)
{
    // The stand-ins in order of preference: the one with the tightest line spacing first, so
    // that multi-line help texts fit their boxes.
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

QFont WindowFont()
{
    return MsSansSerif(7.5);
}

} // namespace kvt
