#pragma once

#include "font/fontchoice.h"

#include <QFont>

namespace kvt::window {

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

} // namespace kvt::window
