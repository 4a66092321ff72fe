#pragma once

#include "ports/ptypair.h"

#include <thread>

namespace kvt::test {

// Pulls the plug on a pseudo-terminal the moment the program on it has sent its n-th frame, as
// a unit's cable comes out in the middle of a reply wait: a thread watches the master end,
// reading what arrives, and closes it then. Nothing answers on this line.
class LineCutter {
public:
    LineCutter(ports::PtyPair &pty, int frames);
    ~LineCutter();
    LineCutter(const LineCutter &) = delete;
    LineCutter &operator=(const LineCutter &) = delete;

    // Whether the line was cut, once the program has ended.
    bool cut();

private:
    std::thread m_thread;
    bool m_cut = false;
};

} // namespace kvt::test
