/*
 * Makes one alias per given port number, all leading to one pseudo-terminal.
 */
#include "tests/support/ptyport.h"

namespace kvt::test {

PtyPort::PtyPort(std::initializer_list<int> ports)
{
    for (const int port : ports)
        m_aliases.push_back(std::make_unique<kvt::ports::PortAlias>(port, m_pty.slavePath()));
}

} // namespace kvt::test
