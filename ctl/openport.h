#pragma once

#include "link/serialport.h"

namespace kvt::ctl {

// The port for the whole run: opened once, with RTS off from the moment it opens (a Linux
// tty raises RTS by itself at open), and left with RTS off and closed at the end, whatever
// ended the run. Opening throws PortError.
class OpenPort {
public:
    explicit OpenPort(qint16 portNumber);
    ~OpenPort();
    OpenPort(const OpenPort &) = delete;
    OpenPort &operator=(const OpenPort &) = delete;

    link::SerialPort &port() { return m_port; }

private:
    link::SerialPort m_port;
};

} // namespace kvt::ctl
