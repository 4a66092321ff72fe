/*
 * Creates the window's buttons, labels and text boxes, passing each its parent.
 */
#include "newcontrols.h"

#include "textbox.h"
#include "wrappingbutton.h"

#include <QLabel>
#include <QPushButton>

namespace kvt {

QPushButton *NewButton(const QString &caption, QWidget *parent)
{
    return new WrappingButton(caption, parent);
}

QLabel *NewLabel(const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    // Shows a caption such as "<b>" literally; by default QLabel would detect and render it as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

TextBox *NewBox(const QString &text, QWidget *parent)
{
    return new TextBox(text, parent);
}

} // namespace kvt
