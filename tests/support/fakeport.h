#pragma once

#include "link/port.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <functional>

namespace kvt::test {

// A port that records every operation in order and answers from a script, so that a test can
// assert the whole sequence of a command. Bytes "arrive" through the event loop, as they do
// from a real port, so waits see them at the same moments.
class FakePort : public QObject, public link::Port {
    Q_OBJECT
public:
    explicit FakePort(QObject *parent = nullptr);

    bool isOpen() const override { return m_open; }
    void setPortNumber(qint16 number) override;
    void setSettings(const QString &settings) override;
    void setInputLength(qint16 length) override;
    void open() override;
    void close() override;
    void setRts(bool on) override;
    void write(const QByteArray &bytes) override;
    qint64 bytesWaiting() override;
    QByteArray readAll() override;

    // Makes bytes wait now, or after a delay in the event loop.
    void arrive(const QByteArray &bytes, int afterMs = -1);
    // Called with each frame written, e.g. to script an answer with arrive().
    void onWrite(std::function<void(const QByteArray &)> responder);

    // Every operation, e.g. "open", "rts on", "write <STX>(P12/01C001/06)<CR><LF>",
    // "read <empty>"; a run of byte counts is one "count" entry with the last value seen.
    const QStringList &log() const { return m_log; }
    void clearLog() { m_log.clear(); }
    bool rts() const { return m_rts; }
    QList<QByteArray> writes() const { return m_writes; }

private:
    void record(const QString &entry);

    QStringList m_log;
    QList<QByteArray> m_writes;
    QByteArray m_waiting;
    std::function<void(const QByteArray &)> m_responder;
    bool m_open = false;
    bool m_rts = false;
};

} // namespace kvt::test
