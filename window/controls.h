#pragma once

#include "window/twips.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QLabel;

namespace kvt::window {

// Gives a control its name from the window's table and its place in twips.
template <typename Control>
Control *place(Control *control, const char *name, int left, int top, int width, int height)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(twipsRect(left, top, width, height));
    return control;
}

// The label that names a box is also its name for screen readers and accessibility tools.
void nameAfterLabel(QWidget *box, const QLabel *label);

// A back colour that the window style does not paint over: the base of a text box, the face of
// a button.
void setBackColour(QWidget *control, const QColor &colour);
void setTextColour(QWidget *control, const QColor &colour);

// The Tab key visits the controls in the order given.
void setTabOrder(const QList<QWidget *> &controls);

} // namespace kvt::window
