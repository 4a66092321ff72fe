#include "ctl/exchange.h"

#include "core/bytenotation.h"
#include "link/clock.h"
#include "link/port.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>

namespace kvt::ctl {

StrictExchange::StrictExchange(link::Port &port, bool rs485)
    : m_port(port)
    , m_rs485(rs485)
{
}

void StrictExchange::tell(Seen seen, const QByteArray &bytes) const
{
    if (m_observer)
        m_observer(seen, bytes);
}

qint64 StrictExchange::discardWaiting()
{
    // The port takes in what the driver holds only when its notifier runs.
    QCoreApplication::processEvents();
    qint64 discarded = m_afterAnswer;
    m_afterAnswer = 0;
    QByteArray kept = std::exchange(m_afterAnswerBytes, {});
    while (m_port.bytesWaiting() > 0) {
        const QByteArray bytes = m_port.readAll();
        discarded += bytes.size();
        kept += bytes.left(kMaxAnswerBytes - kept.size());
    }
    if (!kept.isEmpty())
        tell(Seen::Stray, kept);
    return discarded;
}

void StrictExchange::take(Exchanged &result, const QByteArray &bytes)
{
    const qsizetype room = kMaxAnswerBytes - result.answer.size();
    result.answer += bytes.left(room);
    result.dropped += std::max<qsizetype>(0, bytes.size() - room);
}

// Sleeps until bytes arrive or `until` (a clock() time) has passed.
void StrictExchange::waitForBytes(QTimer &deadline, double until)
{
    if (m_port.bytesWaiting() > 0)
        return;
    deadline.start(link::msecondsUntilPast(until, link::clock()));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void StrictExchange::readRest(Exchanged &result, qsizetype from, qsizetype expectedBytes,
                              QTimer &deadline, double start, double end)
{
    const double quiet = double(expectedBytes) * kByteSeconds;
    double last = link::clock();
    result.seconds = last - start;
    qint64 read = result.answer.size() + result.dropped - from;
    while (read < expectedBytes) {
        waitForBytes(deadline, last + quiet);
        const QByteArray bytes = m_port.readAll();
        if (bytes.isEmpty()) {
            if (link::clock() > last + quiet)
                break;
            continue;
        }
        last = link::clock();
        read += bytes.size();
        if (last <= end) {
            take(result, bytes);
            result.seconds = last - start;
        } else {
            // Come after the limit: no part of the answer, but still this unit's, and stray
            // before the next frame as a late answer is.
            m_afterAnswer += bytes.size();
            m_afterAnswerBytes += bytes.left(kMaxAnswerBytes - m_afterAnswerBytes.size());
        }
    }
}

void StrictExchange::lookAtPort()
{
    m_port.bytesWaiting();
}

Exchanged StrictExchange::exchange(const QByteArray &frame, double limitSeconds,
                                   qsizetype expectedBytes)
{
    Exchanged result;
    result.strayBefore = discardWaiting();

    if (m_rs485)
        m_port.setRts(true);
    try {
        m_port.write(frame); // returns once the frame has left the port
    } catch (...) {
        if (m_rs485 && m_port.isOpen())
            m_port.setRts(false);
        throw;
    }
    if (m_rs485)
        m_port.setRts(false);
    tell(Seen::Frame, frame);

    QTimer deadline;
    deadline.setTimerType(Qt::PreciseTimer);
    deadline.setSingleShot(true);
    const double start = link::clock();
    const double end = start + limitSeconds;
    // An answer shorter than a whole one, ended early by a byte garbled into LF or cut off by the
    // limit, may still be coming: it is read to its end before the next frame can go out over
    // it.
    const auto readToItsEnd = [&](qsizetype from) {
        readRest(result, from, expectedBytes, deadline, start, end);
        result.ended = result.answer.endsWith(core::kLf);
        tell(Seen::Answer, result.answer);
        return result;
    };
    for (;;) {
        take(result, m_port.readAll());
        // An answer that starts with the frame itself is an echo, and its LF is not the end.
        const qsizetype from = result.answer.startsWith(frame) ? frame.size() : 0;
        if (const qsizetype lf = result.answer.indexOf(core::kLf, from); lf >= 0) {
            if (lf + 1 - from < expectedBytes)
                return readToItsEnd(from);
            m_afterAnswer += result.answer.size() - (lf + 1) + result.dropped;
            m_afterAnswerBytes += result.answer.mid(lf + 1);
            result.dropped = 0;
            result.answer.truncate(lf + 1);
            result.ended = true;
            result.seconds = link::clock() - start;
            tell(Seen::Answer, result.answer);
            return result;
        }
        double now = link::clock();
        if (now > end) {
            if (result.answer.size() > from && result.answer.size() - from < expectedBytes)
                return readToItsEnd(from);
            result.seconds = now - start;
            tell(Seen::Answer, result.answer);
            return result;
        }
        // An answer under way comes at the line's pace; the bytes before its last are taken in
        // one read after their line time, not one wake-up each.
        if (!result.answer.isEmpty() && result.answer.size() + 1 < expectedBytes) {
            const double nap = std::min(
                double(expectedBytes - result.answer.size() - 1) * kByteSeconds, end - now);
            if (nap > 0.002) {
                std::this_thread::sleep_for(std::chrono::duration<double>(nap));
                QCoreApplication::processEvents();
                continue;
            }
        }
        deadline.start(result.answer.isEmpty() ? link::msecondsUntilPast(end, now)
                                               : link::msecondsUntilNextLook(end, now));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace kvt::ctl
