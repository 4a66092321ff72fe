#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace kvt::test {

// The window's controls, found by the names the window gives them.
template <typename Control> Control *find(QWidget &form, const char *name)
{
    auto *control = form.findChild<Control *>(QLatin1String(name));
    if (control == nullptr)
        qFatal("no control %s", name);
    return control;
}

inline QPushButton *button(QWidget &form, const char *name)
{
    return find<QPushButton>(form, name);
}

inline QLineEdit *box(QWidget &form, const char *name)
{
    return find<QLineEdit>(form, name);
}

// A mouse click as the user makes it; the handler runs to its end before this returns.
inline void click(QWidget *control)
{
    QTest::mouseClick(control, Qt::LeftButton);
}

} // namespace kvt::test
