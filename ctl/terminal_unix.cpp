/*
 * Asks the system whether standard output is a capable terminal and how large it is.
 */
#include "ctl/terminal.h"

#include <QString>

#include <algorithm>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kvt::ctl {

bool onTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1 && qEnvironmentVariable("TERM") != u"dumb";
}

Screen screen()
{
    winsize size{};
    Screen screen;
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
        // 200 columns give 79, 60 give 59; a reported zero keeps the default.
        if (size.ws_col > 0)
            screen.width = std::max(std::min<int>(size.ws_col, 80) - 1, 1);
        if (size.ws_row > 0)
            screen.height = std::max(size.ws_row - 1, 4);
    }
    return screen;
}

} // namespace kvt::ctl
