/*
 * A line edit that passes what the user enters through oneLineText and reports clicks. Paste, drop
 * and input method text each have their own handler, which cuts the text before it is inserted;
 * textEdited leads to a last check of the whole content. Text set by the program takes neither
 * path and stays as given. Clicks are reported on release, with one flag carried over from a
 * double click to the release that ends it.
 */
#include "window/textbox.h"

#include "core/boxrules.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <limits>
#include <utility>

namespace kvt::window {

TextBox::TextBox(const QString &text, QWidget *parent)
    : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max());
    setText(text);
    // Whatever other way a user edit finds into the box, it leaves no frame delimiter.
    connect(this, &QLineEdit::textEdited, this, &TextBox::keepOneLine);
}

void TextBox::pasteOneLine(QClipboard::Mode mode)
{
    if (isReadOnly())
        return;
    const QString pasted = QGuiApplication::clipboard()->text(mode);
    // An empty paste still replaces a selection, that is, deletes it.
    if (!pasted.isEmpty() || hasSelectedText())
        insert(core::oneLineText(pasted));
}

void TextBox::keepOneLine()
{
    const QString edited = text();
    const QString kept = core::oneLineText(edited);
    // setText moves the cursor and drops the undo history, so it runs only on a real change. It
    // does not emit textEdited, so this does not call itself.
    if (kept != edited)
        setText(kept);
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        pasteOneLine(QClipboard::Clipboard);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TextBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (auto *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"))) {
        // Without this, Qt's own paste would run too and insert the uncut text.
        paste->disconnect();
        connect(paste, &QAction::triggered, this, [this] { pasteOneLine(QClipboard::Clipboard); });
    }
    menu->popup(event->globalPos());
}

void TextBox::dropEvent(QDropEvent *event)
{
    if (isReadOnly() || !event->mimeData()->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    insert(core::oneLineText(event->mimeData()->text()));
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}

void TextBox::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = core::oneLineText(event->commitString());
    if (commit == event->commitString()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // Only the committed text is cut; the composition in progress and the replacement range carry
    // over unchanged.
    QInputMethodEvent oneLine(event->preeditString(), event->attributes());
    oneLine.setCommitString(commit, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&oneLine);
}

void TextBox::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    m_releaseEndsDoubleClick = false;
}

void TextBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    // The order is press, release, double click, release: the first release emits clicked, the
    // second finds this flag and does not.
    m_releaseEndsDoubleClick = true;
}

void TextBox::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the selection where the window system has one.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        pasteOneLine(QClipboard::Selection);
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
    if (std::exchange(m_releaseEndsDoubleClick, false))
        return;
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace kvt::window
