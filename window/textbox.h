#pragma once

#include <QLineEdit>

namespace kvt {

// A single-line text box as the windows use them: it holds text of any length (QLineEdit
// alone cuts it at 32767 characters) and reports a click, which the channel selector box
// needs. The click comes after the press has placed the cursor, so a click made for typing
// also counts. A double click is one click, as it is on Windows: its second press is a double
// click, not a second click.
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

private:
    bool m_releaseEndsDoubleClick = false;
};

} // namespace kvt
