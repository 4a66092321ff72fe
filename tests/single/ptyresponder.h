#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSocketNotifier>

namespace kvt::test {

// A unit on the master end of a pseudo-terminal that answers from a script, exact bytes at
// chosen moments. It runs in the test's event loop, so it answers while the window's reply
// wait processes events.
class PtyResponder : public QObject {
    Q_OBJECT
public:
    struct Part {
        QByteArray bytes;
        int afterMs = 0; // after the frame has arrived
    };
    using Answer = QList<Part>;

    explicit PtyResponder(int masterFd, QObject *parent = nullptr);

    // The answers to the frames to come, in turn; a frame beyond them gets none.
    void setAnswers(const QList<Answer> &answers);
    // Everything the program wrote, framed or not.
    const QByteArray &received() const { return m_received; }

private:
    void readMaster();
    void send(const QByteArray &bytes);

    int m_master;
    QSocketNotifier m_notifier;
    QList<Answer> m_answers;
    QByteArray m_received;
    QByteArray m_pending;
};

} // namespace kvt::test
