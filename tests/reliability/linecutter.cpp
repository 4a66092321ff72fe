#include "tests/reliability/linecutter.h"

#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace kvt::test {

LineCutter::LineCutter(ports::PtyPair &pty, int frames)
    : m_thread([this, &pty, frames] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int seen = 0;
        while (seen < frames && std::chrono::steady_clock::now() < giveUp) {
            pollfd readable{pty.masterFd(), POLLIN, 0};
            if (::poll(&readable, 1, 20) <= 0)
                continue;
            char chunk[256];
            const ssize_t got = ::read(pty.masterFd(), chunk, sizeof chunk);
            for (ssize_t i = 0; i < got; ++i)
                seen += chunk[i] == '\n' ? 1 : 0;
        }
        if (seen >= frames) {
            pty.closeMaster();
            m_cut = true;
        }
    })
{
}

LineCutter::~LineCutter()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool LineCutter::cut()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_cut;
}

} // namespace kvt::test
