/*
 * Converts layout measures from twips to whole pixels, each value rounded separately.
 */
#include "window/twips.h"

#include <cmath>

namespace kvt::window {

int twips(int twips)
{
    // Floating-point division keeps the fraction for rounding: 100 twips give 6.67, so 7.
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

QRect twipsRect(int left, int top, int width, int height)
{
    return {twips(left), twips(top), twips(width), twips(height)};
}

QLine twipsLine(int x1, int y1, int x2, int y2)
{
    return {twips(x1), twips(y1), twips(x2), twips(y2)};
}

} // namespace kvt::window
