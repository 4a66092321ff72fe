#include "bench/startupbench.h"

#include "bench/benchoptions.h"
#include "bench/benchtable.h"
#include "bench/stats.h"
#include "bench/virtualdisplay.h"
#include "link/clock.h"
#include "tests/support/simulatorprocess.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <array>
#include <cmath>

namespace kvt::bench {

namespace {

struct Program {
    const char *name;
    QString path;
    QList<double> seconds; // of each round; NaN where the start failed
    QList<double> peakKb;  // of the starts that worked
};

QList<double> worked(const QList<double> &samples)
{
    QList<double> worked;
    for (double sample : samples) {
        if (!std::isnan(sample))
            worked << sample;
    }
    return worked;
}

// Each round starts the floor and the programs one after another, so a busy moment of the
// machine falls on all of a round's starts: the ratio of each start to its round's floor cancels
// most of it, where the ratio of two medians would not.
QList<double> roundRatios(const Program &program, const Program &floor)
{
    QList<double> ratios;
    for (qsizetype i = 0; i < program.seconds.size() && i < floor.seconds.size(); ++i) {
        if (!std::isnan(program.seconds[i]) && !std::isnan(floor.seconds[i]))
            ratios << program.seconds[i] / floor.seconds[i];
    }
    return ratios;
}

// Where the windows show: on a display of our own, or on the offscreen platform, which draws
// the same window into memory with no window system behind it.
struct Platform {
    QString qpa;     // QT_QPA_PLATFORM
    QString display; // DISPLAY, where there is one
    QString where;   // as the rows say it
    bool timeTarget; // whether the start-up target is judged here
};

// One start: from asking for the process to the probe's line that its window is painted.
void startOnce(Program &program, const Platform &platform)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform.qpa);
    if (platform.display.isEmpty())
        environment.remove(QStringLiteral("DISPLAY"));
    else
        environment.insert(QStringLiteral("DISPLAY"), platform.display);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(KVT_BENCH_PLUGINS));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("kvtshownprobe"));
    QProcess process;
    process.setProcessEnvironment(environment);
    const double start = link::clock();
    process.start(program.path, {});
    QByteArray out;
    while (!out.contains('\n') && process.waitForReadyRead(20000))
        out += process.readAllStandardOutput();
    const double shown = link::clock();
    if (!process.waitForFinished(5000))
        process.kill();
    if (!out.startsWith("shown ")) {
        program.seconds << qQNaN();
        return;
    }
    program.seconds << shown - start;
    program.peakKb << out.mid(6).trimmed().toDouble();
}

void measure(BenchTable &table, const BenchOptions &options, const Platform &platform,
             bool simulatorOk)
{
    std::array<Program, 3> programs = {
        Program{"floor", QStringLiteral(KVT_BENCH_FLOOR_PATH), {}, {}},
        Program{"kvt1", QStringLiteral(KVT1_PATH), {}, {}},
        Program{"kvtnet", QStringLiteral(KVTNET_PATH), {}, {}}};
    // One start of each that is not counted (the files come into the page cache), then rounds
    // of the three in turn.
    const int starts = scaled(options, 60, 1);
    for (Program &program : programs) {
        startOnce(program, platform);
        program.seconds.clear();
        program.peakKb.clear();
    }
    for (int i = 0; i < starts; ++i) {
        for (Program &program : programs)
            startOnce(program, platform);
    }

    const Summary floorTime = summarize(worked(programs[0].seconds));
    const Summary floorPeak = summarize(programs[0].peakKb);
    for (qsizetype p = 1; p < qsizetype(programs.size()); ++p) {
        const Program &program = programs[p];
        const Summary time = summarize(worked(program.seconds));
        const qsizetype failures = program.seconds.size() - time.count;
        const QString failed =
            failures > 0 || !simulatorOk
                ? QStringLiteral("; %1 starts failed%2")
                      .arg(failures)
                      .arg(simulatorOk ? QString() : QStringLiteral(", no simulator"))
                : QString();
        const double timeRatio = summarize(roundRatios(program, programs[0])).median;
        table.add({QStringLiteral("start-up %1: %2 to its window painted")
                       .arg(platform.where, QLatin1String(program.name)),
                   ms(time.median, 0), ms(time.max, 0),
                   QStringLiteral("floor ") + ms(floorTime.median, 0), times(timeRatio),
                   platform.timeTarget ? QStringLiteral("<= 1.2") : QStringLiteral("-"),
                   platform.timeTarget ? verdict(timeRatio <= 1.2) : QString(),
                   QStringLiteral("max; n=%1; ratio: median of each round's; fastest %2, the "
                                  "floor's %3%4")
                       .arg(time.count)
                       .arg(ms(time.min, 0), ms(floorTime.min, 0), failed)});
        const Summary peak = summarize(program.peakKb);
        const double peakRatio = peak.median / floorPeak.median;
        table.add({QStringLiteral("memory %1: %2 peak RSS at window painted")
                       .arg(platform.where, QLatin1String(program.name)),
                   mb(peak.median), mb(peak.max), QStringLiteral("floor ") + mb(floorPeak.median),
                   times(peakRatio), QStringLiteral("<= 1.2"), verdict(peakRatio <= 1.2),
                   QStringLiteral("max; n=%1").arg(peak.count)});
    }
}

} // namespace

void runStartupBench(BenchTable &table, const BenchOptions &options)
{
    // kvt1 opens its port as it loads.
    test::SimulatorProcess simulator(QStringLiteral(KVTSIM_PATH),
                                     {QStringLiteral("--port"), QStringLiteral("2")});
    {
        // A user waits for a window on a display; the start-up target is judged there.
        const VirtualDisplay display;
        if (display.name().isEmpty())
            table.add({QStringLiteral("start-up on a display"),
                       {},
                       {},
                       {},
                       {},
                       QStringLiteral("<= 1.2"),
                       QStringLiteral("NOT RUN"),
                       display.error()});
        else
            measure(table, options,
                    {QStringLiteral("xcb"), display.name(), QStringLiteral("on a display"), true},
                    simulator.started());
    }
    // With no window system the floor leaves out the connection to it that every real start
    // pays, and the programs' own work weighs more: shown for what it tells, with no target.
    measure(table, options, {QStringLiteral("offscreen"), {}, QStringLiteral("offscreen"), false},
            simulator.started());
}

} // namespace kvt::bench
