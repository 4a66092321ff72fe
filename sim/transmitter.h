#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>

#include "sim/nanotimer.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>

namespace kvt::sim {

// The sending side of a simulated line: writes queued transmissions to a non-blocking file
// descriptor one after another, each no earlier than its due time and paced at one byte per
// byte time, so a byte is written when it would have arrived on a real line. Sleeps on one
// timer between writes and wakes at most every kBatch while sending, writing what is due by
// then: pacing costs a few hundred wake-ups a second, not a spinning core. A transmission's
// first and last bytes go when they are due, so that its start and its end keep the line's
// time.
class Transmitter : public QObject {
    Q_OBJECT
public:
    using Duration = std::chrono::nanoseconds;
    // Ten bit times (start, 8 data, stop) at 9600 baud.
    static constexpr Duration kByteTime9600{1'000'000'000LL * 10 / 9600};
    static constexpr std::chrono::milliseconds kBatch{2};
    // A client that sends frames faster than the answers can go out would otherwise grow the
    // queue without bound; like a busy unit, the line then lets further answers drop.
    static constexpr std::size_t kMaxQueued = 32;

    // byteTime zero sends each transmission in one write.
    Transmitter(int fd, Duration byteTime, QObject *parent = nullptr);

    // Queues bytes to start after the delay, or when the line is free if that is later.
    // False when the queue is full and the bytes were dropped.
    bool send(const QByteArray &bytes, Duration delay);
    // Writes at once, beside whatever is being sent: what an adapter echoes is on the line
    // while the frame is.
    void sendNow(const QByteArray &bytes);
    // Random bytes at the 9600 baud rate whenever nothing is queued or being sent.
    void setNoise(bool on, QRandomGenerator *random);
    // Asked before each write whether anyone is listening; bytes due while nobody is are lost
    // on their time, as on a line.
    void setListening(std::function<bool()> anyone);

Q_SIGNALS:
    // A transmission's last byte has been written.
    void sent(const QByteArray &bytes);

private:
    struct Transmission {
        QByteArray bytes;
        Duration due{};
        Duration start{-1}; // set when its first byte may go
        qsizetype written = 0;
    };

    Duration now() const { return Duration(m_clock.nsecsElapsed()); }
    void tick();
    // Writes what the descriptor takes now; returns how many bytes are done with (written, or
    // lost because the line is gone).
    qsizetype writeSome(const char *data, qsizetype size);
    void sendNoise(Duration now);
    void schedule(Duration now);

    int m_fd;
    Duration m_byteTime;
    QElapsedTimer m_clock;
    NanoTimer m_timer;
    std::deque<Transmission> m_queue;
    Duration m_lineFreeAt{0};
    bool m_noise = false;
    QRandomGenerator *m_random = nullptr;
    Duration m_noiseFrom{0};
    std::function<bool()> m_listening;
};

} // namespace kvt::sim
