#pragma once

#include <QFont>
#include <QStringList>

namespace kvt::font {

// The font the windows and the reports are drawn in.
//
// The windows were laid out for MS Sans Serif, whose captions just fit their controls. Where it
// is missing, as on Linux, a sans serif of about its width stands in (Arial or one of its metric
// clones, e.g. Liberation Sans), rather than the system's default sans, which is wide enough to
// cut the captions short. Whatever face is drawn in the end, it is drawn at the size
// fallbackScale() gives for it.
QFont msSansSerif(qreal points);

// The factor the drawn face is scaled by: at most 1, and such that a text of the windows'
// captions takes no more width, and a line of the help texts no more height, than in Arial's
// metrics (1 for Arial and its metric clones). It measures the face the font resolves to.
qreal fallbackScale(const QFont &font);

// The family MS Sans Serif is drawn in, given the installed families (as QFontDatabase lists
// them, "Name [Foundry]" where several foundries make one): itself, or else the first stand-in
// installed, or else none (empty), which leaves the choice to the platform's sans serif, at the
// size fallbackScale() gives. The font names the family found, so that the lookup goes
// straight to it.
QString msSansSerifFamily(const QStringList &installed);

} // namespace kvt::font
