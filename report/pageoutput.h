#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace kvt::report {

enum class PageFormat { Svg, Png, Pdf, Html };

// The format a file name asks for by its suffix (.svg, .png, .pdf, .html or .htm, any case).
std::optional<PageFormat> pageFormat(const QString &file);

// A page of `size` points drawn by `paint`, as the bytes of an SVG, PNG or PDF file. A PNG is
// 1920 pixels wide, to be read on a 1080p screen; an SVG and a PDF keep the size in points.
// SVG comes from report/svgpage.h, and so does an HTML page's figure.
using PagePainter = std::function<void(QPainter &)>;
QByteArray pageBytes(PageFormat format, const QSizeF &size, const QString &title,
                     const PagePainter &paint);

// Writes the bytes to the file whole or not at all (core/wholefile.h: a full disk, a directory
// that cannot be written, a FIFO without a reader); an empty text, or what went wrong. No bytes
// are a page that could not be made (pageBytes), and write nothing.
QString writeFile(const QString &file, const QByteArray &bytes);

} // namespace kvt::report
