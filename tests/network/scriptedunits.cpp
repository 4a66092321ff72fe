/*
 * Plays the units at the far end of a serial line: a thread collects bytes from the
 * pseudo-terminal, cuts them into frames at each line feed, records them with their time and sends
 * the scripted reply. The test's thread sets replies and reads frames meanwhile, so the script,
 * the frames and the hook are shared under one mutex. Replies have to be set before the frame they
 * answer arrives.
 */
#include "tests/network/scriptedunits.h"

#include "tests/support/ptyio.h"

#include <QStringList>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace kvt::test {

// The thread is the last member, so the mutex, the containers and the stop flag exist before run()
// uses them.
ScriptedUnits::ScriptedUnits(int masterFd)
    : m_master(masterFd)
    , m_thread([this] { run(); })
{
}

ScriptedUnits::~ScriptedUnits()
{
    // The thread sees the flag after its current poll of at most 20 ms, or after the frame it is
    // still answering. Joining keeps the members alive until then.
    m_stop = true;
    m_thread.join();
}

void ScriptedUnits::reset()
{
    const std::lock_guard lock(m_mutex);
    m_replies.clear();
    m_frames.clear();
    m_hook = nullptr;
}

void ScriptedUnits::setReply(const QString &address, const QByteArray &reply)
{
    setReply(address, QList<Part>{{reply, 0}});
}

void ScriptedUnits::setReply(const QString &address, const QList<Part> &parts)
{
    const std::lock_guard lock(m_mutex);
    m_replies.insert(address, parts);
}

void ScriptedUnits::onFrame(std::function<void(int)> hook)
{
    const std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

QList<ScriptedUnits::Frame> ScriptedUnits::frames() const
{
    const std::lock_guard lock(m_mutex);
    return m_frames;
}

int ScriptedUnits::frameCount() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_frames.size());
}

// Drops the leading control byte and the closing CR and LF, three bytes in all.
QStringList ScriptedUnits::bodies() const
{
    QStringList bodies;
    for (const Frame &frame : frames())
        bodies << QString::fromLatin1(frame.bytes.mid(1, frame.bytes.size() - 3));
    return bodies;
}

// "(P12/010T001/06)" gives "010": the scan starts after the five characters of the head and stops
// at the capital T. A frame without the head gives an empty address.
QString ScriptedUnits::address(const QByteArray &frame)
{
    const qsizetype head = frame.indexOf("(P12/");
    if (head < 0)
        return {};
    qsizetype end = head + 5;
    while (end < frame.size() && !(frame[end] >= 'A' && frame[end] <= 'Z'))
        ++end;
    return QString::fromLatin1(frame.mid(head + 5, end - head - 5));
}

void ScriptedUnits::run()
{
    // Keeps an incomplete frame until the rest of it arrives; one read may also bring several
    // frames.
    QByteArray pending;
    while (!m_stop) {
        pollfd readable{m_master, POLLIN, 0};
        if (::poll(&readable, 1, 20) <= 0)
            continue;
        char chunk[256];
        const ssize_t got = ::read(m_master, chunk, sizeof chunk);
        if (got <= 0)
            continue;
        pending.append(chunk, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            handle(pending.left(end + 1));
            pending.remove(0, end + 1);
        }
    }
}

void ScriptedUnits::handle(const QByteArray &frame)
{
    QList<Part> reply;
    std::function<void(int)> hook;
    int index = 0;
    {
        const std::lock_guard lock(m_mutex);
        index = static_cast<int>(m_frames.size());
        m_frames.append({Clock::now(), frame});
        // An address without a script gives an empty list, so the unit stays silent.
        reply = m_replies.value(address(frame));
        hook = m_hook;
    }
    // The lock is released by now: pauses do not block the test's thread, and the hook may call
    // frames() or setReply() without a deadlock.
    for (const Part &part : reply) {
        std::this_thread::sleep_for(std::chrono::milliseconds(part.afterMs));
        send(part.bytes);
    }
    if (hook)
        hook(index);
}

void ScriptedUnits::send(const QByteArray &bytes)
{
    writeMaster(m_master, bytes); // a closed line takes nothing more, as a real one would
}

double secondsBetween(ScriptedUnits::Clock::time_point from, ScriptedUnits::Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

} // namespace kvt::test
