/*
 * Sets the port up before opening it and lowers RTS before closing it.
 */
#include "ctl/openport.h"

#include "core/porterror.h"
#include "link/link.h"

namespace kvt::ctl {

OpenPort::OpenPort(qint16 portNumber)
{
    m_port.setPortNumber(portNumber);
    m_port.setSettings(QString::fromLatin1(link::kLineSettings));
    m_port.setInputLength(0);
    m_port.setRts(false);
    m_port.open();
}

OpenPort::~OpenPort()
{
    // Caught here, as an exception leaving a destructor would end the program.
    try {
        if (m_port.isOpen())
            m_port.setRts(false);
    } catch (const core::PortError &) {
    }
    m_port.close();
}

} // namespace kvt::ctl
