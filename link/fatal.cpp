#include "fatal.h"

#include "porterror.h"
#include "serialport.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace kvt {

namespace {

std::function<void(const QString &)> &presenter()
{
    static std::function<void(const QString &)> show;
    return show;
}

void showMessageBox(const QString &message)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr)
        return;
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message,
                    QMessageBox::Ok);
    // A message quotes what the user typed: "<b>3</b>" is shown as typed, not in bold.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

void Fatal(const PortError &error)
{
    static bool reporting = false;
    if (reporting)
        EndProgram(EXIT_FAILURE); // a second failure while the first one's message is shown
    reporting = true;
    std::fprintf(stderr, "%s\n", qUtf8Printable(error.message()));
    std::fflush(stderr);
    if (presenter())
        presenter()(error.message());
    else
        showMessageBox(error.message());
    EndProgram(EXIT_FAILURE);
}

void EndProgram(int status)
{
    // Left open, a port would keep its lock file, and the next program to open it would have
    // to clear that stale lock first.
    SerialPort::closeAll();
    std::fflush(nullptr);
    std::_Exit(status);
}

void setFatalPresenter(std::function<void(const QString &)> show)
{
    presenter() = std::move(show);
}

} // namespace kvt
