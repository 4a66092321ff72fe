#include "window/runprogram.h"

#include "link/endsignals.h"
#include "link/fatal.h"
#include "link/serialport.h"
#include "window/messagebox.h"
#include "window/programwindow.h"

#include <QApplication>

namespace kvt {

int RunProgram(int argc, char *argv[], const Program &program, const AfterShow &afterShow)
{
    QApplication app(argc, argv);
    // Lets a Wayland desktop match the window to its desktop entry and icon.
    QGuiApplication::setDesktopFileName(QLatin1String(program.desktopFileName));
    if (!hasFatalPresenter())
        setFatalPresenter(showErrorBox);

    endOnSignals();

    // A device that goes away while the program is idle is only closed; the next port
    // operation reports it, or a reopen finds it back.
    SerialPort port;
    const std::unique_ptr<ProgramWindow> window = program.makeWindow(port);
    window->showAsProgramWindow();
    return afterShow ? afterShow(*window) : QApplication::exec();
}

} // namespace kvt
