#pragma once

#include <QFont>

namespace kvt {

// The windows were laid out for MS Sans Serif, whose captions just fit their controls. Where it
// is missing, as on Linux, a sans serif of about its width stands in (Arial or one of its metric
// clones, e.g. Liberation Sans), rather than the system's default sans, which is wide enough to
// cut the captions short.
QFont MsSansSerif(qreal points);

// The windows' default font: MS Sans Serif at 7.5 points, half a point under the platform's
// usual 8, since the stand-ins run a little wider: so the captions, the two-line labels ("Number
// of Units on Network" in 375 twips) and the help lines ("Click on box to change channel, " in
// 2295 twips) fit the boxes laid out for them.
QFont WindowFont();

} // namespace kvt
