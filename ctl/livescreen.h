#pragma once

#include <QStringList>

namespace kvt::ctl {

// Lines drawn in place on a terminal: each drawing goes over the one before it, and clears
// what a taller drawing left below.
class LiveScreen {
public:
    void draw(const QStringList &lines);

private:
    int m_drawn = 0;
};

} // namespace kvt::ctl
