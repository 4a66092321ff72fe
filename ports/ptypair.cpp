/*
 * Opens a pseudo-terminal pair, sets it raw at 9600 baud and owns both descriptors, with -1 for
 * one not held. The constructor unlocks the master before it opens the slave by name, and makes
 * the master non-blocking, so its reader must expect EAGAIN. Moving hands both descriptors over.
 */
#include "ports/ptypair.h"

#include <QFile>

#include <fcntl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace kvt::ports {

namespace {

void makeRaw(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        throw std::runtime_error("tcgetattr on the pseudo-terminal failed");
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        throw std::runtime_error("tcsetattr on the pseudo-terminal failed");
}

} // namespace

PtyPair::PtyPair()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        throw std::runtime_error("posix_openpt failed");
    // The destructor does not run for a constructor that throws, so the master is closed by hand
    // here.
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        ::close(m_master);
        throw std::runtime_error("grantpt/unlockpt failed");
    }
    char name[128] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        ::close(m_master);
        throw std::runtime_error("ptsname_r failed");
    }
    m_slavePath = QFile::decodeName(name);
    // Holding the slave open ourselves keeps the pair usable between clients: without it
    // the master reads EIO whenever no program has the device open.
    m_slaveKeeper = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveKeeper < 0) {
        ::close(m_master);
        throw std::runtime_error("cannot open the pseudo-terminal slave");
    }
    makeRaw(m_slaveKeeper);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair()
{
    closeMaster();
}

// The source is left with -1 in both descriptors, so its destructor closes nothing.
PtyPair::PtyPair(PtyPair &&other) noexcept
    : m_master(std::exchange(other.m_master, -1))
    , m_slaveKeeper(std::exchange(other.m_slaveKeeper, -1))
    , m_slavePath(std::move(other.m_slavePath))
{
}

PtyPair &PtyPair::operator=(PtyPair &&other) noexcept
{
    if (this != &other) {
        // The pair held so far is closed first, or its descriptors would leak when overwritten.
        closeMaster();
        m_master = std::exchange(other.m_master, -1);
        m_slaveKeeper = std::exchange(other.m_slaveKeeper, -1);
        m_slavePath = std::move(other.m_slavePath);
    }
    return *this;
}

void PtyPair::discardUnread()
{
    // What the master wrote is the slave's input, hence TCIFLUSH on the slave's descriptor.
    if (m_slaveKeeper >= 0)
        ::tcflush(m_slaveKeeper, TCIFLUSH);
}

// Closes the kept slave as well as the master. Both become -1, so a second call does nothing.
void PtyPair::closeMaster()
{
    if (m_slaveKeeper >= 0)
        ::close(std::exchange(m_slaveKeeper, -1));
    if (m_master >= 0)
        ::close(std::exchange(m_master, -1));
}

} // namespace kvt::ports
