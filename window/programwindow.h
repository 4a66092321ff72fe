#pragma once

#include <QWidget>

namespace kvt::window {

// The one window of a program. Closing it ends the program at once, as Exit does, also while
// a handler waits for a reply: nothing that was interrupted resumes.
class ProgramWindow : public QWidget {
    Q_OBJECT
public:
    // The client area the window has when restored, in twips.
    ProgramWindow(int clientWidthTwips, int clientHeightTwips, QWidget *parent = nullptr);

    // Shows the window maximised; restored, it has the client size given above, at a
    // position the window system chooses.
    void showAsProgramWindow();

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace kvt::window
