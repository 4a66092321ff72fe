/*
 * Supplies the window font and swaps it with the application's default for the lifetime of a scope
 * object.
 */
#include "window/windowfont.h"

#include <QApplication>

namespace kvt::window {

QFont windowFont()
{
    return font::msSansSerif(7.5);
}

WindowFontAsDefault::WindowFontAsDefault()
    : m_previous(QApplication::font())
{
    QApplication::setFont(windowFont());
}

WindowFontAsDefault::~WindowFontAsDefault()
{
    QApplication::setFont(m_previous);
}

} // namespace kvt::window
