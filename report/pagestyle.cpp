#include "report/pagestyle.h"

#include "font/fontchoice.h"

#include <QPainter>

namespace kvt::report {

QFont pageFont(qreal points, bool bold)
{
    QFont font = font::msSansSerif(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    // Glyph shapes, not screen hinting: the page is scaled to every device.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFontMetricsF pageMetrics(const QPainter &painter, qreal points, bool bold)
{
    return QFontMetricsF(pageFont(points, bold), painter.device());
}

} // namespace kvt::report
