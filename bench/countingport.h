#pragma once

#include "link/port.h"

namespace kvt::bench {

// Passes every operation on to a real port and counts the byte counts asked for: one per
// turn of a reply wait.
class CountingPort : public link::Port {
public:
    explicit CountingPort(link::Port &port)
        : m_port(port)
    {
    }

    bool isOpen() const override { return m_port.isOpen(); }
    void setPortNumber(qint16 number) override { m_port.setPortNumber(number); }
    void setSettings(const QString &settings) override { m_port.setSettings(settings); }
    void setInputLength(qint16 length) override { m_port.setInputLength(length); }
    void open() override { m_port.open(); }
    void close() override { m_port.close(); }
    void setRts(bool on) override { m_port.setRts(on); }
    void write(const QByteArray &bytes) override { m_port.write(bytes); }
    qint64 bytesWaiting() override
    {
        ++m_counts;
        return m_port.bytesWaiting();
    }
    QByteArray readAll() override { return m_port.readAll(); }

    qint64 takeCounts() { return std::exchange(m_counts, 0); }

private:
    link::Port &m_port;
    qint64 m_counts = 0;
};

} // namespace kvt::bench
