#include "startupbench.h"

#include "benchoptions.h"
#include "benchtable.h"
#include "clock.h"
#include "simulator.h"
#include "stats.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <array>

namespace kvt::bench {

namespace {

struct Program {
    const char *name;
    QString path;
    QList<double> seconds;
    QList<double> peakKb;
    int failed = 0;
};

// One start: from asking for the process to the probe's line that its window is painted.
void startOnce(Program &program)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(KVT_BENCH_PLUGINS));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("kvtshownprobe"));
    QProcess process;
    process.setProcessEnvironment(environment);
    const double start = Clock();
    process.start(program.path, {});
    QByteArray out;
    while (!out.contains('\n') && process.waitForReadyRead(20000))
        out += process.readAllStandardOutput();
    const double shown = Clock();
    if (!process.waitForFinished(5000))
        process.kill();
    if (!out.startsWith("shown ")) {
        ++program.failed;
        return;
    }
    program.seconds << shown - start;
    program.peakKb << out.mid(6).trimmed().toDouble();
}

} // namespace

void RunStartupBench(BenchTable &table, const BenchOptions &options)
{
    // kvt1 opens its port as it loads.
    Simulator simulator({QStringLiteral("--port"), QStringLiteral("2")});
    std::array<Program, 3> programs = {Program{"floor", QStringLiteral(KVT_BENCH_FLOOR), {}, {}},
                                       Program{"kvt1", QStringLiteral(KVT_BENCH_KVT1), {}, {}},
                                       Program{"kvtnet", QStringLiteral(KVT_BENCH_KVTNET), {}, {}}};
    // One start of each that is not counted (the files come into the page cache), then the
    // three in turn, so that a busy moment of the machine does not fall on one of them only.
    const int starts = Scaled(options, 25, 1);
    for (Program &program : programs) {
        startOnce(program);
        program.seconds.clear();
        program.peakKb.clear();
    }
    for (int i = 0; i < starts; ++i) {
        for (Program &program : programs)
            startOnce(program);
    }

    const Summary floorTime = Summarize(programs[0].seconds);
    const Summary floorPeak = Summarize(programs[0].peakKb);
    for (qsizetype p = 1; p < qsizetype(programs.size()); ++p) {
        const Program &program = programs[p];
        const QString failed =
            program.failed > 0 || !simulator.ok()
                ? QStringLiteral("; %1 starts failed%2")
                      .arg(program.failed)
                      .arg(simulator.ok() ? QString() : QStringLiteral(", no simulator"))
                : QString();
        const Summary time = Summarize(program.seconds);
        const double timeRatio = time.median / floorTime.median;
        table.add({QStringLiteral("start-up: %1 to its window painted").arg(program.name),
                   Ms(time.median, 0), Ms(time.max, 0),
                   QStringLiteral("floor ") + Ms(floorTime.median, 0), Times(timeRatio),
                   QStringLiteral("<= 1.2"), Verdict(timeRatio <= 1.2),
                   QStringLiteral("max; n=%1; fastest %2, the floor's %3%4")
                       .arg(time.count)
                       .arg(Ms(time.min, 0), Ms(floorTime.min, 0), failed)});
        const Summary peak = Summarize(program.peakKb);
        const double peakRatio = peak.median / floorPeak.median;
        table.add({QStringLiteral("memory: %1 peak RSS at window painted").arg(program.name),
                   Mb(peak.median), Mb(peak.max), QStringLiteral("floor ") + Mb(floorPeak.median),
                   Times(peakRatio), QStringLiteral("<= 1.2"), Verdict(peakRatio <= 1.2),
                   QStringLiteral("max; n=%1").arg(peak.count)});
    }
}

} // namespace kvt::bench
