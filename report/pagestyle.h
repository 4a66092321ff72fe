#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>

class QPainter;

namespace kvt::report {

// Pages are drawn in points (1/72 inch) on every device: an SVG's view box, a PDF at 72 dpi, a
// PNG scaled from them. Type no smaller than 6.5 pt stays readable printed on A4 and shown on a
// 1080p screen.
inline constexpr qreal kPageWidth = 842; // A4 landscape
inline constexpr qreal kA4LandscapeHeight = 595;
inline constexpr qreal kMargin = 28;

// The windows' font (font/fontchoice.h), so a report looks the same where Liberation is missing.
QFont pageFont(qreal points, bool bold = false);
// The page font measured as the painter's device draws it, in points: every page device is at
// 72 dots an inch, where the screen's metrics would be a third larger.
QFontMetricsF pageMetrics(const QPainter &painter, qreal points, bool bold = false);

// Greys only, told apart by lightness and shape, so a page prints the same in black and white.
inline const QColor kInk(0, 0, 0);
inline const QColor kDark(85, 85, 85);
inline const QColor kMid(140, 140, 140);
inline const QColor kLight(200, 200, 200);
inline const QColor kFaint(235, 235, 235);
inline const QColor kAlarm(165, 165, 165);
// Laid over what is drawn, so that the panels beneath still show through.
inline const QColor kOutage(0, 0, 0, 40);

} // namespace kvt::report
