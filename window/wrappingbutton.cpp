/*
 * A push button that wraps its caption and treats Enter like Space. Key events for a plain Enter
 * are replaced by Space events before the base class sees them, so both keys press and release the
 * button in the same way. Painting leaves the face to the style and draws the caption separately.
 */
#include "window/wrappingbutton.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace kvt::window {

namespace {

bool isPlainEnter(const QKeyEvent *event)
{
    // Enter on the numeric pad carries the keypad modifier, so that one is ignored; Shift+Enter is
    // not plain.
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The same key event with Space in place of Enter.
QKeyEvent asSpace(const QKeyEvent *event)
{
    return QKeyEvent(event->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                     event->isAutoRepeat(), ushort(event->count()));
}

} // namespace

WrappingButton::WrappingButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
    setAutoDefault(false);
    setDefault(false);
}

void WrappingButton::keyPressEvent(QKeyEvent *event)
{
    if (!isPlainEnter(event))
        return QPushButton::keyPressEvent(event);
    QKeyEvent space = asSpace(event);
    QPushButton::keyPressEvent(&space);
    // Qt looks at the original event to decide whether the parent gets it next, so the result is
    // copied back.
    event->setAccepted(space.isAccepted());
}

void WrappingButton::keyReleaseEvent(QKeyEvent *event)
{
    if (!isPlainEnter(event))
        return QPushButton::keyReleaseEvent(event);
    QKeyEvent space = asSpace(event);
    QPushButton::keyReleaseEvent(&space);
    event->setAccepted(space.isAccepted());
}

void WrappingButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // With its text emptied, the option makes the style draw no caption, which would otherwise
    // appear unwrapped beneath the wrapped one.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option); // the face and the focus frame
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                         option.palette, isEnabled(), caption, QPalette::ButtonText);
}

} // namespace kvt::window
