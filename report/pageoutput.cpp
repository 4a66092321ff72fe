/*
 * Turns a page, given as a size in points and a function that paints it, into the bytes of a file,
 * and writes such bytes to disk. The output name's suffix picks the format, and the format picks
 * the encoder. The painting function works in points whichever encoder runs it, so one function
 * serves them all. A PNG that cannot be made travels on as an empty byte array, which writeFile
 * turns into a message, so a caller need only look at writeFile's answer.
 */
#include "report/pageoutput.h"

#include "core/wholefile.h"
#include "report/svgpage.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace kvt::report {

namespace {

constexpr int kPngWidth = 1920;
constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr double kInchesPerMetre = 39.3701;

QByteArray pngBytes(const QSizeF &size, const PagePainter &paint)
{
    // A page 842 points wide gives a scale of 1920 / 842 = 2.28; its 595 points of height come to
    // 1356.8 and are rounded up to 1357 pixels, so the lowest edge is not cut off. The width must
    // be above zero.
    const double scale = kPngWidth / size.width();
    QImage image(kPngWidth, int(std::ceil(size.height() * scale)), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // Painted at 72 dots an inch, so that a point is a unit before scaling, as on the others.
    image.setDotsPerMeterX(qRound(72 * kInchesPerMetre));
    image.setDotsPerMeterY(qRound(72 * kInchesPerMetre));
    image.fill(Qt::white);
    {
        // The scope ends the painter before the density changes and the image is encoded; the text
        // has by then been sized at 72 dots an inch.
        QPainter painter(&image);
        painter.scale(scale, scale);
        paint(painter);
    }
    // What the pixels measure on the page: A4's width at 1920 pixels is about 164 dpi.
    image.setDotsPerMeterX(qRound(72 * scale * kInchesPerMetre));
    image.setDotsPerMeterY(qRound(72 * scale * kInchesPerMetre));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // An image too large to be had, or an encoder that fails, gives no bytes: no page.
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return {};
    return buffer.data();
}

QByteArray pdfBytes(const QSizeF &size, const QString &title, const PagePainter &paint)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("kvtctl report"));
        pdf.setResolution(72);
        // 842 points are 842 * 25.4 / 72 = 297 mm, the long side of A4. The size is already wider
        // than high, so the orientation stays Portrait: Landscape would swap the sides.
        pdf.setPageLayout(
            QPageLayout(QPageSize(QSizeF(size.width() * kMmPerPoint, size.height() * kMmPerPoint),
                                  QPageSize::Millimeter),
                        QPageLayout::Portrait, QMarginsF()));
        // The painter ends first, then the writer, both at the closing brace; the buffer holds a
        // finished document only after that.
        QPainter painter(&pdf);
        paint(painter);
    }
    return buffer.data();
}

} // namespace

std::optional<PageFormat> pageFormat(const QString &file)
{
    // What follows the last dot decides: "scan.csv.PNG" is a PNG, and a name without a dot has no
    // format.
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == u"svg")
        return PageFormat::Svg;
    if (suffix == u"png")
        return PageFormat::Png;
    if (suffix == u"pdf")
        return PageFormat::Pdf;
    if (suffix == u"html" || suffix == u"htm")
        return PageFormat::Html;
    return std::nullopt;
}

QByteArray pageBytes(PageFormat format, const QSizeF &size, const QString &title,
                     const PagePainter &paint)
{
    switch (format) {
    case PageFormat::Svg:
        return svgBytes(size, title, paint);
    case PageFormat::Png:
        return pngBytes(size, paint);
    case PageFormat::Pdf:
        return pdfBytes(size, title, paint);
    case PageFormat::Html:
        return htmlFigure(size, title, paint).toUtf8();
    }
    return {};
}

QString writeFile(const QString &file, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QStringLiteral("cannot draw %1: the page could not be made").arg(file);
    if (const QString problem = core::writeWholeFile(file, bytes); !problem.isEmpty())
        return QStringLiteral("cannot write %1: %2").arg(file, problem);
    return {};
}

} // namespace kvt::report
