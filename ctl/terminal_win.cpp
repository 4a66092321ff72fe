#include "ctl/terminal.h"

#include <algorithm>
#include <windows.h>

namespace kvt::ctl {

// A Windows 10 console draws the live table's control sequences once it is told to; a
// redirected output, or an older console that refuses, gets the plain lines.
bool onTerminal()
{
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out == INVALID_HANDLE_VALUE || !::GetConsoleMode(out, &mode))
        return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

Screen screen()
{
    Screen screen;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
        if (columns > 0)
            screen.width = std::max(std::min(columns, 80) - 1, 20);
        if (rows > 0)
            screen.height = std::max(rows - 1, 4);
    }
    return screen;
}

} // namespace kvt::ctl
