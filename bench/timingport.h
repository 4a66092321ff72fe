/*
 * Wraps a port and stamps the clock around calls that pass through it, so that one exchange can be
 * split into its steps afterwards. An exchange runs close, open, write, then repeated bytesWaiting
 * calls. open starts a new record, so moments() must be read before the next one.
 */
#pragma once

#include "link/clock.h"
#include "link/port.h"

namespace kvt::bench {

// Passes every operation on to a real port and notes when the steps of one exchange happened:
// the reopen done, the frame written, the first byte of the answer seen, all of it seen.
class TimingPort : public link::Port {
public:
    struct Moments {
        double closing = 0;
        double closed = 0;
        double opened = 0;
        double written = 0;
        double firstByte = 0;
        double complete = 0;
    };

    TimingPort(link::Port &port, qint64 completeBytes)
        : m_port(port)
        , m_completeBytes(completeBytes)
    {
    }

    bool isOpen() const override { return m_port.isOpen(); }
    void setPortNumber(qint16 number) override { m_port.setPortNumber(number); }
    void setSettings(const QString &settings) override { m_port.setSettings(settings); }
    void setInputLength(qint16 length) override { m_port.setInputLength(length); }
    void open() override
    {
        m_port.open();
        m_moments = {};
        // The close comes before the open that clears the record, so its two times are kept aside
        // and copied in here.
        m_moments.closing = m_closing;
        m_moments.closed = m_closed;
        m_moments.opened = link::clock();
    }
    void close() override
    {
        m_closing = link::clock();
        m_port.close();
        m_closed = link::clock();
    }
    void setRts(bool on) override { m_port.setRts(on); }
    void write(const QByteArray &bytes) override
    {
        m_port.write(bytes);
        m_moments.written = link::clock();
    }
    qint64 bytesWaiting() override
    {
        const qint64 waiting = m_port.bytesWaiting();
        // Zero means not seen yet, so later calls keep the first time. With m_completeBytes at 64,
        // counts of 0, 10 and 64 set firstByte at the 10 and complete at the 64.
        if (waiting > 0 && m_moments.firstByte == 0)
            m_moments.firstByte = link::clock();
        if (waiting >= m_completeBytes && m_moments.complete == 0)
            m_moments.complete = link::clock();
        return waiting;
    }
    QByteArray readAll() override { return m_port.readAll(); }

    const Moments &moments() const { return m_moments; }

private:
    // Not owned: the port must outlive this object.
    link::Port &m_port;
    qint64 m_completeBytes;
    Moments m_moments;
    double m_closing = 0;
    double m_closed = 0;
};

} // namespace kvt::bench
