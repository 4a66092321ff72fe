#pragma once

#include <QFont>

namespace kvt {

// The windows were laid out for MS Sans Serif, whose captions just fit their controls. Where it
// is missing, as on Linux, a sans serif of about its width stands in (Arial or one of its metric
// clones, e.g. Liberation Sans), rather than the system's default sans, which is wide enough to
// cut the captions short.
QFont MsSansSerif(qreal points);

// The windows' default font: MS Sans Serif, 8 points.
QFont WindowFont();

} // namespace kvt
