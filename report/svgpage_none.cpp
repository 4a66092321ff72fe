#include "report/svgpage.h"

namespace kvt::report {

bool writesSvg()
{
    return false;
}

QString pageSuffixes()
{
    return QStringLiteral(".png, .pdf or .html");
}

QByteArray svgBytes(const QSizeF &, const QString &, const PagePainter &)
{
    return {};
}

// The PNG a .png file would hold, scaled down to the column by the browser: its 1920 pixels
// stay sharp on a 1080p screen, as the SVG would.
QString htmlFigure(const QSizeF &size, const QString &title, const PagePainter &paint)
{
    const QByteArray png = pageBytes(PageFormat::Png, size, title, paint);
    return QStringLiteral("<img style=\"width:100%;height:auto\" alt=\"%1\" "
                          "src=\"data:image/png;base64,%2\">")
        .arg(title.toHtmlEscaped(), QString::fromLatin1(png.toBase64()));
}

} // namespace kvt::report
