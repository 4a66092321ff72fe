// The floor for the programs' start-up and memory: the smallest Qt Widgets program that shows
// a window with a line of text in it, maximised as theirs are.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Hello"));
    window.setWindowTitle(QStringLiteral("Floor"));
    window.showMaximized();
    return QApplication::exec();
}
