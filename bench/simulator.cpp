/*
 * Starts kvtsim, holds the constructor until the port banner appears, and ends the process on
 * destruction.
 */
#include "bench/simulator.h"

#include "bench/endprocess.h"

namespace kvt::bench {

Simulator::Simulator(const QStringList &arguments)
{
    m_process.start(QStringLiteral(KVT_BENCH_KVTSIM), arguments);
    QByteArray banner;
    // The banner may arrive in pieces, so they are joined; the 10 s limit applies to each wait,
    // not to the sum.
    while (!banner.contains("kvtsim: port") && m_process.waitForReadyRead(10000))
        banner += m_process.readAllStandardOutput();
    m_ok = banner.contains("kvtsim: port");
}

Simulator::~Simulator()
{
    endProcess(m_process);
}

QString Simulator::error()
{
    return QStringLiteral("kvtsim did not start: ") +
           QString::fromLocal8Bit(m_process.readAllStandardError());
}

} // namespace kvt::bench
