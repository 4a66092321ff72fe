#pragma once

#include <QFont>

namespace kvt::single {

// The window's fonts. The layout was made for MS Sans Serif, whose captions just fit their
// controls; where it is missing, as on Linux, a sans serif of about its width stands in
// rather than the system's default sans, which is wide enough to cut the captions short.

// The window's default font: MS Sans Serif, 8 points.
QFont WindowFont();
// The ID help box's own font: MS Sans Serif, 9.75 points, regular weight (400), western
// character set (every Qt font covers Latin-1), not italic, underlined or struck out.
QFont IdHelpFont();

} // namespace kvt::single
