#pragma once

#include <QByteArray>

#include <functional>

namespace kvt::link {
class Port;
}

class QTimer;

namespace kvt::ctl {

struct Exchanged {
    // Everything taken as the answer: up to its first LF (past an echo of the frame), or
    // what had come by the limit; and for an answer shorter than a whole one, the rest of it
    // that followed by the limit without a pause. Never more than kMaxAnswerBytes.
    QByteArray answer;
    // Bytes that were waiting before the frame went out, and so were nobody's answer.
    qint64 strayBefore = 0;
    // Bytes beyond kMaxAnswerBytes that the answer did not keep.
    qint64 dropped = 0;
    // From the frame's last byte leaving the port to the answer's end (or the limit).
    double seconds = 0;
    bool ended = false; // the answer ended with its LF before the limit
};

// One exchange on an open port, strictly: bytes waiting beforehand are discarded and
// counted, RTS is keyed around the frame on RS-485, and the wait ends at the answer's first
// LF (an echo of the frame itself is not the end), or once more than the limit has passed.
// An answer shorter than expectedBytes is read on until the line is quiet, so that the next
// frame never goes out while a unit is still answering (a collision on an RS-485 line) and no
// unit's bytes are taken for the next unit's answer: what comes by the limit is the answer's,
// what comes after it is stray before the next frame.
// It sleeps between arrivals; a flood costs no more memory than the port's buffer and the
// answer's bound. Port failures throw PortError.
class StrictExchange {
public:
    // A real answer is at most 70 bytes; a flood is cut here.
    static constexpr qsizetype kMaxAnswerBytes = 1024;

    // The line time of one byte at 9600 baud 8N1.
    static constexpr double kByteSeconds = 10.0 / 9600.0;

    StrictExchange(link::Port &port, bool rs485);

    // Told of what the exchange took off the line and put on it, in order, as it happens: the
    // stray bytes (only when there were some), the frame, then the answer, possibly empty.
    enum class Seen { Stray, Frame, Answer };
    using Observer = std::function<void(Seen seen, const QByteArray &bytes)>;
    void setObserver(Observer observer) { m_observer = std::move(observer); }

    // expectedBytes, the length of a whole answer, lets the wait sleep through the bytes still
    // to come instead of waking for each one; it does not decide where a whole answer ends, only
    // that a shorter one is read to its end.
    Exchanged exchange(const QByteArray &frame, double limitSeconds, qsizetype expectedBytes = 0);

    // Throws PortError when the port has gone meanwhile (a device lost while events were
    // processed), so that a long pause between exchanges ends at the loss.
    void lookAtPort();

private:
    qint64 discardWaiting();
    void take(Exchanged &result, const QByteArray &bytes);
    void waitForBytes(QTimer &deadline, double until);
    // Reads what is left of an answer that is shorter than expectedBytes past `from`, until the
    // line has been quiet for a whole answer's line time or the whole length has come; what
    // comes after `end` (a clock() time) is stray before the next frame.
    void readRest(Exchanged &result, qsizetype from, qsizetype expectedBytes, QTimer &deadline,
                  double start, double end);
    void tell(Seen seen, const QByteArray &bytes) const;

    link::Port &m_port;
    bool m_rs485;
    // Bytes read after an answer's end, discarded as stray before the next frame.
    qint64 m_afterAnswer = 0;
    QByteArray m_afterAnswerBytes; // as many of them as an answer keeps
    Observer m_observer;
};

} // namespace kvt::ctl
