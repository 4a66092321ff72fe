#pragma once

#include <functional>
#include <memory>

namespace kvt {

class ProgramWindow;
class SerialPort;

// What makes one window program: its desktop entry, and its window built on the program's
// port and loaded, ready to be shown.
struct Program {
    const char *desktopFileName;
    std::unique_ptr<ProgramWindow> (*makeWindow)(SerialPort &port);
};

// What runs once the window is shown; the event loop unless a caller (a test's child run)
// drives the window itself. Its result is the program's exit status.
using AfterShow = std::function<int(ProgramWindow &window)>;

// The one way a window program starts: the application, the port, the window and its load,
// then the window shown. The error path shows its message in a message box unless a
// presenter has been set before.
int RunProgram(int argc, char *argv[], const Program &program, const AfterShow &afterShow = {});

} // namespace kvt
