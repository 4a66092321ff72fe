#include "report/svgpage.h"

#include "core/bytenotation.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

#include <cmath>

namespace kvt::report {

bool writesSvg()
{
    return true;
}

QString pageSuffixes()
{
    return QStringLiteral(".svg, .png, .pdf or .html");
}

QByteArray svgBytes(const QSizeF &size, const QString &title, const PagePainter &paint)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    // QSvgGenerator writes the title into its <title> element as it is: markup in a file's name
    // or a station's would be taken as such, and a bare & makes the file no XML.
    svg.setTitle(core::visibleText(title).toHtmlEscaped());
    svg.setResolution(72);
    svg.setSize(QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))));
    svg.setViewBox(QRectF(QPointF(0, 0), size));
    QPainter painter(&svg);
    paint(painter);
    painter.end();
    return buffer.data();
}

QString htmlFigure(const QSizeF &size, const QString &title, const PagePainter &paint)
{
    const QString svg = QString::fromUtf8(svgBytes(size, title, paint));
    // The element alone, without the XML declaration and document type before it.
    const qsizetype start = svg.indexOf(QStringLiteral("<svg"));
    return start < 0 ? svg : svg.mid(start);
}

} // namespace kvt::report
