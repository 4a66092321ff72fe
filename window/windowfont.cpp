/*
 * Supplies the window font and swaps it in for a scope, whose end restores the font found at its
 * start.
 */
#include "window/windowfont.h"

#include <QApplication>

namespace kvt {

QFont windowFont()
{
    return msSansSerif(7.5);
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

} // namespace kvt
