#pragma once

#include <QStringList>

namespace kvt::ctl {

// Lines drawn in place on a terminal: each drawing goes over the one before it, and clears
// what a taller drawing left below.
class LiveScreen {
public:
    void draw(const QStringList &lines);
    // Lines were written beneath the drawing (a message on standard error, the same terminal):
    // the next drawing starts below them, leaving them to be read.
    void writtenBeneath() { m_drawn = 0; }

private:
    int m_drawn = 0;
};

} // namespace kvt::ctl
