#pragma once

#include "report/pageoutput.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>

namespace kvt::report {

// SVG is drawn by Qt SVG, which a build may leave out (the Windows build's Qt has none): CMake
// then takes svgpage_none.cpp, which writes no SVG and puts the page into HTML as a PNG.

// Whether this build writes SVG.
bool writesSvg();

// The suffixes -o takes in this build, for messages and the help: ".svg, .png, .pdf or .html".
QString pageSuffixes();

// The page as the bytes of an SVG file; empty where this build writes no SVG.
QByteArray svgBytes(const QSizeF &size, const QString &title, const PagePainter &paint);

// The page as an element of an HTML page, as wide as the page's column: the SVG inline, or
// where there is no SVG, an image with the PNG inside it as a data: URI.
QString htmlFigure(const QSizeF &size, const QString &title, const PagePainter &paint);

} // namespace kvt::report
