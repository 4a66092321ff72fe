/*
 * Measures the link's waits on a pseudo-terminal whose master end the bench writes to itself, so
 * that it decides when bytes arrive. runWaitBench opens one port and hands the waits as callables
 * to three measures: the delay after the threshold byte, the lateness after a limit, and the CPU
 * share. Their results become table rows with verdicts. The silent waits follow the reaction runs
 * and count on nothing being left in the port.
 */
#include "bench/waitbench.h"

#include "bench/benchoptions.h"
#include "bench/benchtable.h"
#include "bench/countingport.h"
#include "bench/cputime.h"
#include "bench/spinningwaits.h"
#include "bench/stats.h"
#include "link/clock.h"
#include "link/link.h"
#include "link/serialport.h"
#include "ports/portalias.h"
#include "ports/ptypair.h"

#include <QRandomGenerator>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <unistd.h>

namespace kvt::bench {

namespace {

constexpr int kPort = 5;
// A wait ends at more than this many bytes, so 63 waiting bytes hold it and the 64th ends it.
constexpr qint16 kMoreThan = 63;
constexpr double kToleranceSeconds = 0.005; // how late a wait may end after its limit

using Wait = std::function<QString(link::Port &, double, qint16)>;

void writeAll(int fd, const QByteArray &bytes)
{
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        std::fprintf(stderr, "a write to the pseudo-terminal was cut short\n");
}

// From the byte that crosses the threshold reaching the port to the wait returning: 63 bytes
// wait already, and a thread writes the 64th at a random moment 10 to 40 ms into the wait.
Summary reaction(link::Port &port, int masterFd, const Wait &wait, int samples)
{
    QList<double> delays;
    for (int i = 0; i < samples; ++i) {
        // The port must be empty here: bytes left by the previous sample would cross the threshold
        // before the writer's byte.
        writeAll(masterFd, QByteArray(kMoreThan, 'a'));
        std::atomic<double> written{0};
        const int afterMs = 10 + int(QRandomGenerator::global()->bounded(30));
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
            writeAll(masterFd, QByteArray(1, 'b'));
            written = link::clock();
        });
        // The limit of 1 s lies far beyond the writer's longest sleep of 39 ms, so that the byte
        // and not the limit ends the wait.
        wait(port, 1.0, kMoreThan);
        const double returned = link::clock();
        // Joined before written is read: the wait may return before the writer has stored its
        // time, and written would still be 0.
        writer.join();
        delays << returned - written;
    }
    return summarize(delays);
}

// How far beyond the limit each wait ended: 0.503 s for a limit of 0.5 s gives 0.003, and an early
// end gives a negative value.
Summary overshoot(const std::function<void()> &wait, double limit, int samples)
{
    QList<double> late;
    for (int i = 0; i < samples; ++i) {
        const double start = link::clock();
        wait();
        late << link::clock() - start - limit;
    }
    return summarize(late);
}

// cpuShare is CPU time over wall time, so 1 is one core kept busy; turns is the count per wait,
// rounded down.
struct Cost {
    double cpuShare = 0;
    qint64 turns = 0;
};

Cost cost(CountingPort &port, const std::function<void()> &wait, int times)
{
    port.takeCounts();
    const double cpu = processCpuSeconds();
    const double wall = link::clock();
    for (int i = 0; i < times; ++i)
        wait();
    return {(processCpuSeconds() - cpu) / (link::clock() - wall), port.takeCounts() / times};
}

void addLimitRow(BenchTable &table, const QString &measure, const Summary &late)
{
    // The extremes decide, not the median: one wait that ends early or more than 5 ms late fails
    // the row.
    const bool met = late.min > 0 && late.max <= kToleranceSeconds;
    table.add({measure,
               ms(late.median, 2),
               ms(late.max, 2),
               {},
               {},
               QStringLiteral("0 < late <= 5 ms"),
               verdict(met),
               QStringLiteral("late by; n=%1, earliest %2").arg(late.count).arg(ms(late.min, 2))});
}

} // namespace

void runWaitBench(BenchTable &table, const BenchOptions &options)
{
    // The alias needs the pair's slave path, and the port is opened by the alias's number. On
    // leaving they go in reverse, the port before the pair.
    ports::PtyPair pty;
    const ports::PortAlias alias(kPort, pty.slavePath());
    link::SerialPort serial;
    CountingPort port(serial);
    link::OpenPortIfClosed(port, QString::number(kPort));

    const Summary linked =
        reaction(port, pty.masterFd(), &link::CollectReply, scaled(options, 200, 5));
    const Summary spinning =
        reaction(port, pty.masterFd(), &spinningCollectReply, scaled(options, 100, 5));
    table.add(
        {QStringLiteral("reaction: threshold byte to reply wait returned"), ms(linked.median, 3),
         ms(linked.p99, 3), QStringLiteral("spinning ") + ms(spinning.median, 3),
         times(linked.median / spinning.median), QStringLiteral("median <= 1 ms"),
         verdict(linked.median <= 0.001),
         QStringLiteral("p99; n=%1; spinning p99 %2").arg(linked.count).arg(ms(spinning.p99, 3))});

    const int limitSamples = scaled(options, 10, 1);
    for (const double limit : {0.5, 0.2}) {
        addLimitRow(
            table, QStringLiteral("limit: silent reply wait of %1 s").arg(limit),
            overshoot([&] { link::CollectReply(port, limit, kMoreThan); }, limit, limitSamples));
    }
    addLimitRow(table, QStringLiteral("limit: hold of 0.5 s"),
                overshoot([] { link::HoldPause(0.5); }, 0.5, limitSamples));
    addLimitRow(table, QStringLiteral("limit: hold of 2 s"),
                overshoot([] { link::HoldPause(2.0); }, 2.0, scaled(options, 3, 1)));

    const int cpuSamples = scaled(options, 6, 1);
    // With six waits of 0.5 s, about 3 s in all, 0.09 s of CPU time is the most that meets the 3
    // %.
    const Cost silent = cost(
        port, [&] { link::CollectReply(port, 0.5, kMoreThan); }, cpuSamples);
    const Cost silentSpinning = cost(
        port, [&] { spinningCollectReply(port, 0.5, kMoreThan); }, cpuSamples);
    table.add(
        {QStringLiteral("CPU: silent reply wait of 0.5 s"),
         percent(silent.cpuShare, 2),
         {},
         QStringLiteral("spinning ") + percent(silentSpinning.cpuShare, 0),
         {},
         QStringLiteral("<= 3 % of a core"),
         verdict(silent.cpuShare <= 0.03),
         QStringLiteral("%1 turns, spinning %2").arg(silent.turns).arg(silentSpinning.turns)});
    const double holdSeconds = options.quick ? 0.5 : 2.0;
    // The hold does not use the port; cost takes one for its count, which this row leaves out.
    const Cost hold = cost(
        port, [holdSeconds] { link::HoldPause(holdSeconds); }, 1);
    const Cost holdSpinning = cost(
        port, [holdSeconds] { spinningHoldPause(holdSeconds); }, 1);
    table.add({QStringLiteral("CPU: hold of %1 s").arg(holdSeconds),
               percent(hold.cpuShare, 2),
               {},
               QStringLiteral("spinning ") + percent(holdSpinning.cpuShare, 0),
               {},
               QStringLiteral("<= 3 % of a core"),
               verdict(hold.cpuShare <= 0.03),
               {}});
}

} // namespace kvt::bench
