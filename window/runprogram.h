#pragma once

#include "link/exchangelog.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace kvt::link {
class SerialPort;
}

namespace kvt::window {

class ProgramWindow;

// What makes one window program: its name and desktop entry, its window built on the program's
// port, the window's load if it has one, and the program's own columns of the exchange log.
struct Program {
    const char *name;
    const char *description; // one line for --help
    const char *desktopFileName;
    std::unique_ptr<ProgramWindow> (*makeWindow)(link::SerialPort &port);
    // Runs once the port box holds its starting text, before the window is shown; may be null.
    void (*load)(ProgramWindow &window);
    QStringList (*logHeader)();
    link::ExchangeLog::Columns (*logColumns)(const ProgramWindow &window);
};

// What runs once the window is shown; the event loop unless a caller (a test's child run)
// drives the window itself. Its result is the program's exit status.
using AfterShow = std::function<int(ProgramWindow &window)>;

// The one way a window program starts: the command line, the exchange log, the application,
// the port, the window with its port box's starting text, its load, then the window shown.
// Options that end the program at once (--help, --version, --list-ports, a bad one) and a
// missing display need no window system. The error path shows its message in a message box
// unless a presenter has been set before.
int runProgram(int argc, char *argv[], const Program &program, const AfterShow &afterShow = {});

} // namespace kvt::window
