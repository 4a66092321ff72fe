#pragma once

#include "window/textbox.h"

namespace kvt::window {

// What the tooltip of a port box says for its text: the device the number stands for and
// the alias that leads there, if one does, or why no device answers to it (the text is no
// port number, or the number has no device behind it).
QString portDeviceTip(const QString &portText);

// The window's port box. Its tooltip is worked out each time it is asked for, so it follows
// what has been typed into the box and what has been plugged in or aliased since. Resolving
// only looks at the file system: the port itself is not touched.
class PortBox : public TextBox {
    Q_OBJECT
public:
    explicit PortBox(const QString &text, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
};

} // namespace kvt::window
