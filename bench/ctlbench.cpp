#include "bench/ctlbench.h"

#include "bench/benchoptions.h"
#include "bench/benchtable.h"
#include "tests/support/simulatorprocess.h"

#include <QProcess>
#include <QRegularExpression>

#include <sys/resource.h>

namespace kvt::bench {

namespace {

constexpr double kByteSeconds = 10.0 / 9600.0; // 8N1: a start bit, 8 data bits, a stop bit
constexpr int kFrameBytes = 18;
constexpr int kReplyBytes = 64;
constexpr int kTurnaroundMs = 5;
constexpr int kPort = 8;

// CPU time of the children that have ended and been waited for.
double childrenCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval &time) {
        return double(time.tv_sec) + double(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct ScanRun {
    int polls = 0;
    double seconds = 0; // as the summary gives it, from the port's opening to the last poll
    double cpu = 0;     // the whole process, start-up included
    QString error;
};

ScanRun scan(const QStringList &limit)
{
    ScanRun run;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    const double cpuBefore = childrenCpuSeconds();
    process.start(QStringLiteral(KVTCTL_PATH),
                  QStringList{QStringLiteral("scan"), QStringLiteral("--port"),
                              QString::number(kPort), QStringLiteral("--units"),
                              QStringLiteral("1-3"), QStringLiteral("--interval"),
                              QStringLiteral("0")} +
                      limit);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.error = QStringLiteral("kvtctl did not end");
        return run;
    }
    run.cpu = childrenCpuSeconds() - cpuBefore;
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpressionMatch summary =
        QRegularExpression(QStringLiteral("Summary: (\\d+) polls in ([0-9.]+) s")).match(out);
    if (process.exitCode() != 0 || !summary.hasMatch()) {
        run.error = QStringLiteral("kvtctl ended with %1: %2")
                        .arg(process.exitCode())
                        .arg(QString::fromUtf8(process.readAllStandardError()).trimmed());
        return run;
    }
    run.polls = summary.captured(1).toInt();
    run.seconds = summary.captured(2).toDouble();
    return run;
}

} // namespace

void runCtlBench(BenchTable &table, const BenchOptions &options)
{
    const QString measure = QStringLiteral("scan: kvtctl --interval 0, 3 units");
    // The simulator as a user starts it: it hears the frame at the line's rate and answers
    // after its default turnaround, kTurnaroundMs.
    test::SimulatorProcess simulator(QStringLiteral(KVTSIM_PATH),
                                     {QStringLiteral("--port"), QString::number(kPort),
                                      QStringLiteral("--units"), QStringLiteral("1-3")});
    if (!simulator.started()) {
        table.add({measure, {}, {}, {}, {}, {}, {}, simulator.failure()});
        return;
    }
    const double floor = (kFrameBytes + kReplyBytes) * kByteSeconds + kTurnaroundMs / 1000.0;

    // A run of one round beside a long one: the difference is the cost of the polls alone,
    // without the process's start.
    const int seconds = scaled(options, 10, 2);
    const ScanRun shortRun = scan({QStringLiteral("--rounds"), QStringLiteral("1")});
    const ScanRun longRun = scan({QStringLiteral("--for"), QString::number(seconds)});
    if (!shortRun.error.isEmpty() || !longRun.error.isEmpty()) {
        table.add({measure, {}, {}, {}, {}, {}, {}, shortRun.error + longRun.error});
        return;
    }
    const double rate = longRun.polls / longRun.seconds;
    const double ratio = rate * floor; // 1 at the line's own limit
    table.add({QStringLiteral("%1, %2 s, polls per second").arg(measure).arg(seconds),
               QString::number(rate, 'f', 2),
               {},
               QStringLiteral("line %1").arg(1.0 / floor, 0, 'f', 2),
               QString::number(ratio, 'f', 2),
               QStringLiteral(">= 0.95 of the line"),
               verdict(ratio >= 0.95),
               QStringLiteral("%1 polls; a poll on the line: %2 + %3 bytes and %4 ms")
                   .arg(longRun.polls)
                   .arg(kFrameBytes)
                   .arg(kReplyBytes)
                   .arg(kTurnaroundMs)});
    const int polls = longRun.polls - shortRun.polls;
    const double cpuPerPoll = polls > 0 ? (longRun.cpu - shortRun.cpu) / polls : 0;
    table.add({QStringLiteral("CPU: kvtctl per poll, back to back"),
               ms(cpuPerPoll, 3),
               {},
               {},
               {},
               QStringLiteral("<= 3 % of a core"),
               verdict(polls > 0 && cpuPerPoll * rate <= 0.03),
               QStringLiteral("%1 of a core; the start of the process, %2 CPU, left out")
                   .arg(percent(cpuPerPoll * rate, 2), ms(shortRun.cpu, 1))});
}

} // namespace kvt::bench
