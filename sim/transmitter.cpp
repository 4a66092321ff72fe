#include "sim/transmitter.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unistd.h>

namespace kvt::sim {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kNoiseInterval{10};
// After a stall (a busy machine, a client that stopped reading) noise does not catch up on
// all it missed.
constexpr qsizetype kMaxNoiseBurst = 64;

} // namespace

Transmitter::Transmitter(int fd, Duration byteTime, QObject *parent)
    : QObject(parent)
    , m_fd(fd)
    , m_byteTime(byteTime)
{
    m_clock.start();
    connect(&m_timer, &NanoTimer::timeout, this, &Transmitter::tick);
}

bool Transmitter::send(const QByteArray &bytes, Duration delay)
{
    if (bytes.isEmpty())
        return true;
    if (m_queue.size() >= kMaxQueued)
        return false;
    const Duration t = now();
    m_queue.push_back(Transmission{bytes, t + std::max(delay, Duration(0))});
    schedule(t);
    return true;
}

void Transmitter::sendNow(const QByteArray &bytes)
{
    writeSome(bytes.constData(), bytes.size());
}

void Transmitter::setNoise(bool on, QRandomGenerator *random)
{
    m_noise = on && random != nullptr;
    m_random = random;
    m_noiseFrom = now();
    schedule(m_noiseFrom);
}

void Transmitter::setListening(std::function<bool()> anyone)
{
    m_listening = std::move(anyone);
}

qsizetype Transmitter::writeSome(const char *data, qsizetype size)
{
    if (m_listening && !m_listening())
        return size;
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, static_cast<size_t>(size - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break; // the client does not read; the rest goes at a later tick
        } else {
            return size; // the line is gone: what is left is lost, as on a cut cable
        }
    }
    return done;
}

void Transmitter::tick()
{
    const Duration t = now();
    QList<QByteArray> finished;
    while (!m_queue.empty()) {
        Transmission &tx = m_queue.front();
        if (tx.start < Duration(0)) {
            if (t < tx.due)
                break;
            tx.start = std::max(tx.due, m_lineFreeAt);
        }
        const qsizetype size = tx.bytes.size();
        // Byte i has fully arrived one byte time after byte i-1.
        const qsizetype due =
            m_byteTime > Duration(0)
                ? std::min<qsizetype>(size, static_cast<qsizetype>((t - tx.start) / m_byteTime))
                : size;
        if (due > tx.written)
            tx.written += writeSome(tx.bytes.constData() + tx.written, due - tx.written);
        if (tx.written < size)
            break;
        m_lineFreeAt = tx.start + m_byteTime * size;
        m_noiseFrom = std::max(m_noiseFrom, m_lineFreeAt);
        finished.append(std::move(tx.bytes));
        m_queue.pop_front();
    }
    if (m_noise && (m_queue.empty() || m_queue.front().start < Duration(0)))
        sendNoise(t);
    schedule(t);
    for (const QByteArray &bytes : finished)
        Q_EMIT sent(bytes);
}

void Transmitter::sendNoise(Duration t)
{
    if (t <= m_noiseFrom)
        return;
    const auto owed = static_cast<qsizetype>((t - m_noiseFrom) / kByteTime9600);
    const qsizetype count = std::min(owed, kMaxNoiseBurst);
    if (count == 0)
        return;
    QByteArray noise(count, Qt::Uninitialized);
    for (char &byte : noise)
        byte = static_cast<char>(m_random->bounded(256));
    writeSome(noise.constData(), noise.size()); // noise the client does not take is lost
    m_noiseFrom =
        owed > count ? t : m_noiseFrom + kByteTime9600 * static_cast<Duration::rep>(count);
}

void Transmitter::schedule(Duration t)
{
    std::optional<Duration> wait;
    if (!m_queue.empty()) {
        const Transmission &tx = m_queue.front();
        if (tx.start < Duration(0)) {
            wait = tx.due - t;
        } else {
            const Duration next = tx.start + m_byteTime * (tx.written + 1) - t;
            // Batched wake-ups would hold a byte back by up to kBatch; a program sees an
            // answer begin at its first byte and reads it as complete from its last, so those
            // two go when they are due.
            const bool exact = tx.written == 0 || tx.written + 1 == tx.bytes.size();
            wait = exact ? next : std::max<Duration>(next, kBatch);
        }
    }
    if (m_noise)
        wait = std::min<Duration>(wait.value_or(kNoiseInterval), kNoiseInterval);
    if (!wait) {
        m_timer.stop();
        return;
    }
    m_timer.start(std::max(*wait, Duration(0)));
}

} // namespace kvt::sim
