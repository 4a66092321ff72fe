#pragma once

#include <QFont>
#include <QStringList>

namespace kvt {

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

// The windows' default font: MS Sans Serif at 7.5 points, half a point under the platform's
// usual 8, since the stand-ins run a little wider: so the captions, the two-line labels ("Number
// of Units on Network" in 375 twips) and the help lines ("Click on box to change channel, " in
// 2295 twips) fit the boxes laid out for them.
QFont windowFont();

// While one lives, the application's default font is the window font. A window builds its
// controls inside one: a text box lays its text out as it is made, in the default font before it
// takes its window's, and would otherwise load the platform's font only to drop it. The default
// is put back at the end, so that message boxes, menus and tooltips keep the platform's font.
class WindowFontAsDefault {
public:
    WindowFontAsDefault();
    ~WindowFontAsDefault();
    WindowFontAsDefault(const WindowFontAsDefault &) = delete;
    WindowFontAsDefault &operator=(const WindowFontAsDefault &) = delete;

private:
    QFont m_previous;
};

} // namespace kvt
