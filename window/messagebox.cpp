#include "window/messagebox.h"

#include <QApplication>
#include <QMessageBox>

namespace kvt::window {

void showErrorBox(const QString &message)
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

} // namespace kvt::window
