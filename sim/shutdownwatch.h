#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

namespace kvt::sim {

// Turns the ways a user ends a command-line program into one signal in the event loop, so
// that the program can unwind and remove what it registered: SIGINT, SIGTERM and SIGHUP (on
// the pipe of endsignalpipe.h, since a signal handler may do no more than write a byte), and the
// end of standard input when it is a terminal or a pipe. Standard input that is /dev/null or a
// file, as under nohup or a service manager, is left alone: its end says nothing. One at a time.
class ShutdownWatch : public QObject {
    Q_OBJECT
public:
    explicit ShutdownWatch(QObject *parent = nullptr);
    ~ShutdownWatch() override;
    ShutdownWatch(const ShutdownWatch &) = delete;
    ShutdownWatch &operator=(const ShutdownWatch &) = delete;

Q_SIGNALS:
    void shutdownRequested(const QString &reason);

private:
    void onSignal();
    void onInput();

    std::unique_ptr<QSocketNotifier> m_signals;
    std::unique_ptr<QSocketNotifier> m_input;
    QTimer m_inputRetry;
    bool m_requested = false;
};

} // namespace kvt::sim
