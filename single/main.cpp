// kvt1: the single-unit tester. It takes no command line of its own.
#include "fatal.h"
#include "form1.h"
#include "serialport.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Lets a Wayland desktop match the window to its desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kvttools.kvt1"));
    kvt::SerialPort port;
    // A device that goes away while open is a failed port operation like any other.
    QObject::connect(&port, &kvt::SerialPort::deviceLost, &port, &kvt::Fatal);
    kvt::single::Form1 window(port);
    window.Form_Load();
    window.showAsProgramWindow();
    return QApplication::exec();
}
