#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace kvt::test {

// Units on the master end of a pseudo-terminal that answer from a script: each unit address
// ("01", "010", "0") gets its reply, given as parts sent with pauses between them, or nothing.
// It runs on its own thread, so frames are read and stamped as they leave the program even
// while the program's thread sleeps in a hold.
class ScriptedUnits {
public:
    using Clock = std::chrono::steady_clock;

    struct Part {
        QByteArray bytes;
        int afterMs = 0; // pause before this part
    };
    struct Frame {
        Clock::time_point at;
        QByteArray bytes;
    };

    explicit ScriptedUnits(int masterFd);
    ~ScriptedUnits();
    ScriptedUnits(const ScriptedUnits &) = delete;
    ScriptedUnits &operator=(const ScriptedUnits &) = delete;

    // Forgets the frames seen, the replies and the frame hook.
    void reset();
    void setReply(const QString &address, const QByteArray &reply);
    void setReply(const QString &address, const QList<Part> &parts);
    // Runs on the responder's thread after each frame has been answered; index counts from 0.
    void onFrame(std::function<void(int index)> hook);

    QList<Frame> frames() const;
    int frameCount() const;
    // The bodies of the frames seen, "(P12/01C001/06)" etc.
    QStringList bodies() const;

    // The unit address of a frame: the characters after "(P12/" up to the command letter.
    static QString address(const QByteArray &frame);

private:
    void run();
    void handle(const QByteArray &frame);
    void send(const QByteArray &bytes);

    int m_master;
    mutable std::mutex m_mutex;
    QHash<QString, QList<Part>> m_replies;
    QList<Frame> m_frames;
    std::function<void(int)> m_hook;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// Seconds between two moments.
double secondsBetween(ScriptedUnits::Clock::time_point from, ScriptedUnits::Clock::time_point to);

} // namespace kvt::test
