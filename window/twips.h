#pragma once

#include <QLine>
#include <QRect>

namespace kvt::window {

// Window layouts are given in twips, 1/1440 inch: 15 twips are one pixel at 96 dots per
// inch, that is one device-independent pixel, so Qt's high-DPI scaling keeps the layout on
// any screen.
inline constexpr double kTwipsPerPixel = 15.0;

int twips(int twips);
QRect twipsRect(int left, int top, int width, int height);
QLine twipsLine(int x1, int y1, int x2, int y2);

} // namespace kvt::window
