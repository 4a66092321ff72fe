#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace kvt::window {

class TextBox;

// The controls of the windows' tables, made with their caption or starting text; place()
// (controls.h) then names them and puts them where the table says.
// A button caption wider than the button wraps at word boundaries.
QPushButton *newButton(const QString &caption, QWidget *parent);
// A caption is plain text; one that does not fit its width wraps inside the label's box, from
// its top left.
QLabel *newLabel(const QString &caption, QWidget *parent);
TextBox *newBox(const QString &text, QWidget *parent);

} // namespace kvt::window
