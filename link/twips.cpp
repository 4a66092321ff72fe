/*
 * Scales twips to pixels by kTwipsPerPixel, passing each coordinate and size through lround on its
 * own.
 */
#include "twips.h"

#include <cmath>

namespace kvt {

int Twips(int twips)
{
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

QRect TwipsRect(int left, int top, int width, int height)
{
    return {Twips(left), Twips(top), Twips(width), Twips(height)};
}

QLine TwipsLine(int x1, int y1, int x2, int y2)
{
    return {Twips(x1), Twips(y1), Twips(x2), Twips(y2)};
}

} // namespace kvt
