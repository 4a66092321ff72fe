#pragma once

#include <QClipboard>
#include <QLineEdit>

namespace kvt::window {

// A single-line text box as the windows use them: it holds text of any length (QLineEdit
// alone cuts it at 32767 characters) and reports a click, which the channel selector box
// needs. The click comes after the press has placed the cursor, so a click made for typing
// also counts. A double click is one click, as it is on Windows: its second press is a double
// click, not a second click. It holds one line, as single-line boxes on the desktop do: what
// the user pastes, drops or composes keeps only its text before the first line end, and no
// STX (oneLineText, core/boxrules.h), so no user edit can put a frame delimiter into a frame.
// Texts the program sets (a frame shown, a reply) stay exact.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(const QString &text, QWidget *parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void pasteOneLine(QClipboard::Mode mode);
    void keepOneLine();
    bool m_releaseEndsDoubleClick = false;
};

} // namespace kvt::window
