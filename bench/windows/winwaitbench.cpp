// What a wait costs under Wine: kvt1's reply wait on the Windows port, on a kvtsim line where
// nothing arrives (a silent unit), and one that ends at a whole count reply; the process's CPU
// time (all its threads, Wine's own included) over the wall time. Run by scripts/windows.sh
// bench, which adds the Wine server's CPU time over the same run.
#include "core/frames.h"
#include "link/link.h"
#include "link/serialport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <windows.h>

namespace {

double processCpuSeconds()
{
    FILETIME created{}, exited{}, kernel{}, user{};
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto seconds = [](const FILETIME &time) {
        return double((quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

void row(const char *what, double cpu, double wall)
{
    std::printf("| %s | %.2f %% of a core | %.2f s |\n", what, 100.0 * cpu / wall, wall);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    kvt::link::SerialPort port;
    port.setPortNumber(qint16(qEnvironmentVariableIntValue("KVT_TEST_PORT")));
    port.setSettings(QString::fromLatin1(kvt::link::kLineSettings));
    port.open();

    // Ten silent reply waits of 0.5 s: the unit addressed (99) is not on the line.
    QElapsedTimer wall;
    wall.start();
    double cpu = processCpuSeconds();
    for (int i = 0; i < 10; ++i) {
        kvt::link::SendFrame(
            port, kvt::core::BuildFrame(kvt::core::returnCountBody(QStringLiteral("99"))));
        kvt::link::CollectReply(port, 0.5, 63);
    }
    row("silent reply wait of 0.5 s, ten", processCpuSeconds() - cpu, double(wall.elapsed()) / 1e3);

    // Ten Return Counts, each waited for to its 64th byte: the wait wakes at each byte.
    wall.restart();
    cpu = processCpuSeconds();
    for (int i = 0; i < 10; ++i) {
        kvt::link::SendFrame(
            port, kvt::core::BuildFrame(kvt::core::returnCountBody(QStringLiteral("1"))));
        kvt::link::CollectReply(port, 1.0, 63);
    }
    row("Return Count and its reply wait, ten", processCpuSeconds() - cpu,
        double(wall.elapsed()) / 1e3);

    // Ten holds of 0.5 s (the thread sleeps).
    wall.restart();
    cpu = processCpuSeconds();
    for (int i = 0; i < 10; ++i)
        kvt::link::HoldPause(0.5);
    row("hold of 0.5 s, ten", processCpuSeconds() - cpu, double(wall.elapsed()) / 1e3);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
