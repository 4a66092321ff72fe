#pragma once

namespace kvt::ctl {

// Whether standard output is a terminal that takes the live table's control sequences: on
// Linux a tty whose TERM is not "dumb"; on Windows a console, which is then switched to take
// them (Windows 10 and later).
bool onTerminal();

// The widest line that never wraps (one column short of the terminal, however narrow, and no
// more than 79), and the most lines that can be redrawn in place (one short of its height),
// read at every redraw, so that a resized terminal is followed.
struct Screen {
    int width = 79;
    int height = 23;
};

Screen screen();

} // namespace kvt::ctl
