/*
 * Measures what a kvtctl scan costs in CPU while its port is gone. The simulator pulls the line,
 * and the scan's events file tells when the loss has been noticed; only then does the measure
 * begin. The scan's CPU time is read before and after a fixed wait and divided by the wall time,
 * and the events file is searched once more to make sure that the port stayed away.
 */
#include "bench/outagebench.h"

#include "bench/benchoptions.h"
#include "bench/benchtable.h"
#include "link/clock.h"
#include "tests/support/programrun.h"
#include "tests/support/simulatorprocess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace kvt::bench {

namespace {

constexpr int kPort = 9;

// The time a process has run on a CPU, from the scheduler's own count in nanoseconds; -1 when
// it cannot be read.
double runSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // A missing or unreadable first field leaves ok false and gives -1; a field of 2500000000
    // gives 2.5 s.
    bool ok = false;
    const double ns = file.readAll().split(' ').value(0).toDouble(&ok);
    return ok ? ns / 1e9 : -1;
}

// False as well while the file does not exist, so a caller may start asking before kvtctl has
// created it.
bool contains(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
}

} // namespace

void runOutageBench(BenchTable &table, const BenchOptions &options)
{
    const double seconds = scaled(options, 20, 3);
    const QString measure =
        QStringLiteral("CPU: kvtctl scan with its port lost, %1 s").arg(seconds);
    // The line is pulled 1 s in and stays away for longer than the measure.
    test::SimulatorProcess simulator(QStringLiteral(KVTSIM_PATH),
                                     {QStringLiteral("--port"), QString::number(kPort),
                                      QStringLiteral("--units"), QStringLiteral("1-2"),
                                      QStringLiteral("--unplug"),
                                      QStringLiteral("1:%1").arg(seconds + 30)});
    if (!simulator.started()) {
        table.add({measure, {}, {}, {}, {}, {}, {}, simulator.failure()});
        return;
    }
    QTemporaryDir dir;
    const QString events = dir.filePath(QStringLiteral("events.jsonl"));
    QProcess scan;
    test::startKvtctl(scan,
                      {QStringLiteral("scan"), QStringLiteral("--port"), QString::number(kPort),
                       QStringLiteral("--units"), QStringLiteral("1-2"),
                       QStringLiteral("--interval"), QStringLiteral("0.3"), QStringLiteral("--csv"),
                       dir.filePath(QStringLiteral("w.csv")), QStringLiteral("--events"), events},
                      {.outputFile = QProcess::nullDevice()});
    // The loss has ten seconds to show up in the events file, which is read anew every 50 ms.
    const QDeadlineTimer lostBy(10000);
    while (!contains(events, "\"port-lost\"") && !lostBy.hasExpired())
        QTest::qWait(50);
    // The loop also ends at its deadline, so the file has to be asked again.
    if (!contains(events, "\"port-lost\"")) {
        scan.kill();
        scan.waitForFinished();
        table.add({measure, {}, {}, {}, {}, {}, {}, QStringLiteral("the port was never lost")});
        return;
    }
    // Read only after the loss, which keeps the scan's start and its polls on the live line out of
    // the figure.
    const double cpu = runSeconds(scan.processId());
    const double wall = link::clock();
    QTest::qWait(int(seconds * 1000));
    // Has to come before the SIGINT, because the /proc entry goes away with the process. As an
    // example, 0.1 s used in 20 s is a share of 0.5 %.
    const double used = runSeconds(scan.processId()) - cpu;
    const double share = used / (link::clock() - wall);
    ::kill(pid_t(scan.processId()), SIGINT);
    scan.waitForFinished(5000);
    // Had the port come back, the figure would include polling, so the verdict needs the loss to
    // have lasted.
    const bool stillLost = !contains(events, "\"port-back\"");
    table.add({measure,
               percent(share, 2),
               {},
               {},
               {},
               QStringLiteral("< 2 % of a core"),
               verdict(cpu >= 0 && stillLost && share < 0.02),
               QStringLiteral("trying again up to every 2 s, a lost row every 0.5 s")});
}

} // namespace kvt::bench
