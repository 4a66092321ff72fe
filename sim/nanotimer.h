#pragma once

#include <QObject>

#include <chrono>

class QSocketNotifier;

namespace kvt::sim {

// A single-shot timer to the nanosecond, on a Linux timerfd watched by the event loop. A QTimer
// counts whole milliseconds, and a line at 9600 baud carries a byte every 1.04 ms: waking on
// the next whole millisecond puts each byte up to a millisecond late.
class NanoTimer : public QObject {
    Q_OBJECT
public:
    explicit NanoTimer(QObject *parent = nullptr);
    ~NanoTimer() override;
    NanoTimer(const NanoTimer &) = delete;
    NanoTimer &operator=(const NanoTimer &) = delete;

    // Fires once, the wait from now; a later start replaces an earlier one.
    void start(std::chrono::nanoseconds wait);
    void stop();

Q_SIGNALS:
    void timeout();

private:
    void expired();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace kvt::sim
