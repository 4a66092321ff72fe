/*
 * Runs a kvt1 window on a flooded line through two phases of equal length, first idle and then
 * with a Return Count each second. Timers on the window's thread sample the memory and send the
 * commands, while a second thread posts clicks on the clear button and so finds out how long the
 * window keeps a user waiting. The thread is joined and its last clicks are handled before the
 * samples are summarised.
 */
#include "bench/floodbench.h"

#include "bench/benchoptions.h"
#include "bench/benchtable.h"
#include "bench/cputime.h"
#include "bench/idle.h"
#include "bench/procstatus.h"
#include "bench/stats.h"
#include "link/clock.h"
#include "link/serialport.h"
#include "single/form1.h"
#include "tests/support/simulatorprocess.h"

#include <QMetaObject>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace kvt::bench {

namespace {

constexpr double kClearTarget = 0.050;

// The person who clicks Clear Recv'd Data now and then, from a thread of its own, so that a
// click comes whatever the window thread is doing; each click notes how long it waited.
class ClearClicker {
public:
    // The thread only posts; the lambda that appends to waited runs on the button's thread, so the
    // list needs no lock. The list must outlive the clicks still queued when the clicker is
    // destroyed.
    ClearClicker(QPushButton *clear, QList<double> &waited)
        : m_thread([this, clear, &waited] {
            while (!m_stop) {
                // bounded(100) gives 0 to 99, so the pause is 50 to 149 ms.
                const auto pause = 50 + QRandomGenerator::global()->bounded(100);
                std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                const double posted = link::clock();
                QMetaObject::invokeMethod(
                    clear,
                    [clear, posted, &waited] {
                        clear->click();
                        // Taken after click() returns, so the time includes the button's handler
                        // as well as the wait in the queue.
                        waited << link::clock() - posted;
                    },
                    Qt::QueuedConnection);
            }
        })
    {
    }
    ~ClearClicker()
    {
        // The flag is read only at the top of the loop, so join() may last a whole pause, and one
        // more click may be posted after the flag is set.
        m_stop = true;
        m_thread.join();
    }
    ClearClicker(const ClearClicker &) = delete;
    ClearClicker &operator=(const ClearClicker &) = delete;

private:
    // Must stay above m_thread: members are initialised in this order, and the thread reads the
    // flag as soon as it starts.
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

} // namespace

void runFloodBench(BenchTable &table, const BenchOptions &options)
{
    test::SimulatorProcess simulator(QStringLiteral(KVTSIM_PATH),
                                     {QStringLiteral("--port"), QStringLiteral("2"),
                                      QStringLiteral("--units"), QStringLiteral("1"),
                                      QStringLiteral("--flood")});
    if (!simulator.started()) {
        table.add({QStringLiteral("flood: kvt1"), {}, {}, {}, {}, {}, {}, simulator.failure()});
        return;
    }
    link::SerialPort port;
    single::Form1 form(port);
    form.Form_Load();
    form.showAsProgramWindow();
    idle(200);
    auto *returnCount = form.findChild<QPushButton *>(QStringLiteral("Command1"));
    auto *clear = form.findChild<QPushButton *>(QStringLiteral("Command2"));

    const int phaseMs = scaled(options, 10000, 1000);
    QList<double> rss{statusKb("VmRSS")};
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &form, [&rss] { rss << statusKb("VmRSS"); });
    sampler.start(500);
    QTimer commands;
    int returnCounts = 0;
    QObject::connect(&commands, &QTimer::timeout, &form, [&] {
        ++returnCounts;
        returnCount->click();
    });

    QList<double> waited;
    // The CPU share covers both phases and the clicker thread, but not the simulator, which is a
    // process of its own.
    const double cpu = processCpuSeconds();
    const double wall = link::clock();
    {
        // The block ends the clicker's life before the idle() below it, so that no click is posted
        // after that last turn of the event loop.
        const ClearClicker clicker(clear, waited);
        idle(phaseMs); // idle: the noise waits in the port unread
        commands.start(1000);
        idle(phaseMs);
        commands.stop();
    }
    idle(100); // the last clicks posted are handled
    const double cpuShare = (processCpuSeconds() - cpu) / (link::clock() - wall);
    sampler.stop();
    rss << statusKb("VmRSS");

    const Summary memory = summarize(rss);
    // A full run takes about 40 samples over 20 s, so the middle one falls near the start of the
    // Return Counts. From there to the end the memory may grow by less than 1024 kB.
    const double halfway = rss.at(rss.size() / 2);
    table.add({QStringLiteral("flood: kvt1 RSS, %1 s idle then %2 Return Counts")
                   .arg(phaseMs / 1000)
                   .arg(returnCounts),
               mb(memory.median), mb(memory.max), QStringLiteral("at start ") + mb(rss.first()),
               times(memory.max / rss.first()), QStringLiteral("bounded"),
               verdict(rss.last() - halfway < 1024.0),
               QStringLiteral("max; second half grew %1 kB; CPU %2")
                   .arg(rss.last() - halfway, 0, 'f', 0)
                   .arg(percent(cpuShare, 1))});
    const Summary clearing = summarize(waited);
    // The slowest click decides, not the median, and a run without any click does not count as
    // met.
    table.add({QStringLiteral("flood: click on Clear Recv'd Data handled"),
               ms(clearing.median, 2),
               ms(clearing.max, 1),
               {},
               {},
               QStringLiteral("<= 50 ms"),
               verdict(clearing.count > 0 && clearing.max <= kClearTarget),
               QStringLiteral("max; n=%1, during reply waits and idle").arg(clearing.count)});
}

} // namespace kvt::bench
