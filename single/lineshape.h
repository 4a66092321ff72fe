#pragma once

#include <span>

namespace kvt::single {

// A line drawn on the window background from (x1, y1) to (x2, y2), in twips, with the
// toolkit's default thin solid pen.
struct LineShape {
    const char *name;
    int x1;
    int y1;
    int x2;
    int y2;
};

// Line1 to Line31 of Form1: the channel grid, the frames of the upper and the lower panel,
// and the frames of the two help boxes.
std::span<const LineShape> form1Lines();

} // namespace kvt::single
