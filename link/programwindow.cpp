/*
 * Sizes a window given in twips, shows it maximized, and calls EndProgram(0) when the window is
 * closed, whatever else is open.
 */
#include "programwindow.h"

#include "fatal.h"
#include "twips.h"

#include <QCloseEvent>

namespace kvt {

ProgramWindow::ProgramWindow(int clientWidthTwips, int clientHeightTwips, QWidget *parent)
    : QWidget(parent)
{
    resize(Twips(clientWidthTwips), Twips(clientHeightTwips));
}

void ProgramWindow::showAsProgramWindow()
{
    showMaximized();
}

void ProgramWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    EndProgram(0);
}

} // namespace kvt
