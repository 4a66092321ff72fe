/*
 * A top-level widget that is sized in twips, puts the nesting guard in place when built and ends
 * the program when closed.
 */
#include "window/programwindow.h"

#include "core/exitstatus.h"
#include "link/fatal.h"
#include "window/nestingguard.h"
#include "window/twips.h"

#include <QCloseEvent>

namespace kvt::window {

ProgramWindow::ProgramWindow(int clientWidthTwips, int clientHeightTwips, QWidget *parent)
    : QWidget(parent)
{
    // This size is what the window returns to from maximised.
    resize(twips(clientWidthTwips), twips(clientHeightTwips));
    guardNesting();
}

void ProgramWindow::showAsProgramWindow()
{
    showMaximized();
}

void ProgramWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    link::endProgram(core::kExitOk);
}

} // namespace kvt::window
