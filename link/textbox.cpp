/*
 * Extends QLineEdit with a clicked signal for left-button releases inside its own bounds.
 */
#include "textbox.h"

#include <QMouseEvent>

#include <limits>

namespace kvt {

TextBox::TextBox(const QString &text, QWidget *parent)
    : QLineEdit(parent)
{
    // Lifts QLineEdit's default limit of 32767 characters first, as setText would cut a longer
    // text to it.
    setMaxLength(std::numeric_limits<int>::max());
    setText(text);
}

void TextBox::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace kvt
