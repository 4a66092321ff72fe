/*
 * Factories that hide the concrete button and box classes from the code that lays out windows.
 */
#include "window/newcontrols.h"

#include "window/textbox.h"
#include "window/wrappingbutton.h"

#include <QLabel>
#include <QPushButton>

namespace kvt::window {

QPushButton *newButton(const QString &caption, QWidget *parent)
{
    return new WrappingButton(caption, parent);
}

QLabel *newLabel(const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    // With the default, automatic format, a caption that looks like markup would be rendered as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

TextBox *newBox(const QString &text, QWidget *parent)
{
    return new TextBox(text, parent);
}

} // namespace kvt::window
