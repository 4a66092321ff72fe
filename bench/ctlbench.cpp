#include "bench/ctlbench.h"

#include "bench/benchoptions.h"
#include "bench/benchtable.h"
#include "bench/stats.h"
#include "tests/support/programrun.h"
#include "tests/support/simulatorprocess.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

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
    const double cpuBefore = childrenCpuSeconds();
    const test::ProgramRun ran = test::runKvtctl(
        QStringList{QStringLiteral("scan"), QStringLiteral("--port"), QString::number(kPort),
                    QStringLiteral("--units"), QStringLiteral("1-3"), QStringLiteral("--interval"),
                    QStringLiteral("0")} +
            limit,
        {}, 120000);
    if (!ran.ended) {
        run.error = ran.err;
        return run;
    }
    run.cpu = childrenCpuSeconds() - cpuBefore;
    const QRegularExpressionMatch summary =
        QRegularExpression(QStringLiteral("Summary: (\\d+) polls in ([0-9.]+) s")).match(ran.out);
    if (ran.status != 0 || !summary.hasMatch()) {
        run.error =
            QStringLiteral("kvtctl ended with %1: %2").arg(ran.status).arg(ran.err.trimmed());
        return run;
    }
    run.polls = summary.captured(1).toInt();
    run.seconds = summary.captured(2).toDouble();
    return run;
}

struct TestRun {
    double seconds = 0;     // the whole process, from its start to its end
    double lineSeconds = 0; // what its exchanges take on the line, from its --log
    int frames = 0;
    QString error;
};

// The line time of a test's exchanges from its --log: each frame sent and each answer read at
// 9600 8N1, and a turnaround before each answer.
double lineSecondsOf(const QString &log, int *frames)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    double seconds = 0;
    for (const QByteArray &row : file.readAll().split('\n')) {
        const QList<QByteArray> fields = row.split(',');
        if (fields.size() < 6 || (fields.at(4) != "sent" && fields.at(4) != "read"))
            continue;
        seconds += fields.at(5).toInt() * kByteSeconds;
        if (fields.at(4) == "sent") {
            seconds += kTurnaroundMs / 1000.0;
            ++*frames;
        }
    }
    return seconds;
}

// kvtctl test of the built-in plan as a station runs it: unit 1, its record into an SQLite file
// (made by the first run), and the exchanges logged.
TestRun unitTest(const QTemporaryDir &folder, int n)
{
    TestRun run;
    const QString log = folder.filePath(QStringLiteral("test-%1.log").arg(n));
    const test::ProgramRun ran = test::runKvtctl(
        {QStringLiteral("test"), QStringLiteral("--port"), QString::number(kPort),
         QStringLiteral("--serial"), QStringLiteral("SN-%1").arg(n), QStringLiteral("--log"), log,
         QStringLiteral("--db"),
         QStringLiteral("sqlite:") + folder.filePath(QStringLiteral("records.sqlite"))});
    if (!ran.ended) {
        run.error = ran.err;
        return run;
    }
    run.seconds = double(ran.ms) / 1000;
    if (ran.status != 0) {
        run.error =
            QStringLiteral("kvtctl test ended with %1: %2").arg(ran.status).arg(ran.err.trimmed());
        return run;
    }
    run.lineSeconds = lineSecondsOf(log, &run.frames);
    return run;
}

void runTestBench(BenchTable &table, const BenchOptions &options)
{
    const QString measure = QStringLiteral("test: kvtctl test, built-in plan, whole program");
    QTemporaryDir folder;
    QList<double> seconds;
    QList<double> ratios;
    TestRun last;
    const int samples = scaled(options, 9, 2);
    for (int n = 0; n <= samples; ++n) {
        last = unitTest(folder, n);
        if (!last.error.isEmpty()) {
            table.add({measure, {}, {}, {}, {}, {}, QStringLiteral("NOT RUN"), last.error});
            return;
        }
        // The first run makes the records file: a station's first test, not its every one.
        if (n > 0) {
            seconds << last.seconds;
            ratios << last.seconds / last.lineSeconds;
        }
    }
    const Summary time = summarize(seconds);
    const Summary ratio = summarize(ratios);
    table.add({measure, ms(time.median, 0), ms(time.max, 0),
               QStringLiteral("line %1").arg(ms(last.lineSeconds, 0)),
               QString::number(ratio.median, 'f', 3), QStringLiteral("<= 1.03 of the line"),
               verdict(ratio.median <= 1.03),
               QStringLiteral("%1 frames; process start, port, log and record included")
                   .arg(last.frames)});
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
    runTestBench(table, options);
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
