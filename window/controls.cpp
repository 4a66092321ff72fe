/*
 * Helpers that finish controls after they are made: accessible name, palette colours and focus
 * order.
 */
#include "window/controls.h"

#include <QLabel>

namespace kvt::window {

void nameAfterLabel(QWidget *box, const QLabel *label)
{
    box->setAccessibleName(label->text().trimmed());
}

void setBackColour(QWidget *control, const QColor &colour)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Button, colour);
    palette.setColor(QPalette::Window, colour);
    control->setPalette(palette);
    // A plain widget such as a label otherwise leaves its background to its parent, and the colour
    // would not show.
    control->setAutoFillBackground(true);
}

void setTextColour(QWidget *control, const QColor &colour)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::WindowText, colour);
    control->setPalette(palette);
}

void setTabOrder(const QList<QWidget *> &controls)
{
    // Links neighbours pairwise: A, B, C gives A to B, then B to C. A list of fewer than two links
    // nothing.
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1], controls[i]);
}

} // namespace kvt::window
