/*
 * Stands in for a serial port in tests: each call made on it is logged as text, and the bytes a
 * test lets arrive wait in a buffer until they are read. A write is handed to the test's
 * responder, which can answer through arrive.
 */
#include "tests/support/fakeport.h"

#include "core/frames.h"

#include <QTimer>

namespace kvt::test {

FakePort::FakePort(QObject *parent)
    : QObject(parent)
{
}

void FakePort::record(const QString &entry)
{
    // Repeated polls keep only the latest count, so the log does not depend on how often the
    // caller polled.
    if (entry.startsWith(u"count ") && !m_log.isEmpty() && m_log.last().startsWith(u"count "))
        m_log.last() = entry;
    else
        m_log.append(entry);
}

void FakePort::setPortNumber(qint16 number)
{
    record(QStringLiteral("port %1").arg(number));
}

void FakePort::setSettings(const QString &settings)
{
    record(QStringLiteral("settings %1").arg(settings));
}

void FakePort::setInputLength(qint16 length)
{
    record(QStringLiteral("input length %1").arg(length));
}

void FakePort::open()
{
    m_open = true;
    record(m_rts ? QStringLiteral("open rts on") : QStringLiteral("open"));
}

void FakePort::close()
{
    m_open = false;
    record(QStringLiteral("close"));
}

void FakePort::setRts(bool on)
{
    m_rts = on;
    record(on ? QStringLiteral("rts on") : QStringLiteral("rts off"));
}

void FakePort::write(const QByteArray &bytes)
{
    m_writes.append(bytes);
    record(QStringLiteral("write ") + core::visibleBytes(bytes));
    // Called after the write is logged, so whatever the responder causes is logged behind it.
    if (m_responder)
        m_responder(bytes);
}

qint64 FakePort::bytesWaiting()
{
    record(QStringLiteral("count %1").arg(m_waiting.size()));
    return m_waiting.size();
}

QByteArray FakePort::readAll()
{
    const QByteArray bytes = std::exchange(m_waiting, {});
    record(QStringLiteral("read ") +
           (bytes.isEmpty() ? QStringLiteral("<empty>") : core::visibleBytes(bytes)));
    return bytes;
}

void FakePort::arrive(const QByteArray &bytes, int afterMs)
{
    if (afterMs < 0) {
        m_waiting += bytes;
        return;
    }
    // The delayed bytes need a running event loop, and are dropped if the port is destroyed first.
    QTimer::singleShot(afterMs, Qt::PreciseTimer, this, [this, bytes] { m_waiting += bytes; });
}

void FakePort::onWrite(std::function<void(const QByteArray &)> responder)
{
    m_responder = std::move(responder);
}

} // namespace kvt::test
