#include "floodbench.h"

#include "../single/form1.h"
#include "benchoptions.h"
#include "benchtable.h"
#include "clock.h"
#include "cputime.h"
#include "idle.h"
#include "procstatus.h"
#include "serialport.h"
#include "simulator.h"
#include "stats.h"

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
    ClearClicker(QPushButton *clear, QList<double> &waited)
        : m_thread([this, clear, &waited] {
            while (!m_stop) {
                const auto pause = 50 + QRandomGenerator::global()->bounded(100);
                std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                const double posted = Clock();
                QMetaObject::invokeMethod(
                    clear,
                    [clear, posted, &waited] {
                        clear->click();
                        waited << Clock() - posted;
                    },
                    Qt::QueuedConnection);
            }
        })
    {
    }
    ~ClearClicker()
    {
        m_stop = true;
        m_thread.join();
    }
    ClearClicker(const ClearClicker &) = delete;
    ClearClicker &operator=(const ClearClicker &) = delete;

private:
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

} // namespace

void RunFloodBench(BenchTable &table, const BenchOptions &options)
{
    Simulator simulator({QStringLiteral("--port"), QStringLiteral("2"), QStringLiteral("--units"),
                         QStringLiteral("1"), QStringLiteral("--flood")});
    if (!simulator.ok()) {
        table.add({QStringLiteral("flood: kvt1"), {}, {}, {}, {}, {}, {}, simulator.error()});
        return;
    }
    SerialPort port;
    single::Form1 form(port);
    form.Form_Load();
    form.showAsProgramWindow();
    Idle(200);
    auto *returnCount = form.findChild<QPushButton *>(QStringLiteral("Command1"));
    auto *clear = form.findChild<QPushButton *>(QStringLiteral("Command2"));

    const int phaseMs = Scaled(options, 10000, 1000);
    QList<double> rss{StatusKb("VmRSS")};
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &form, [&rss] { rss << StatusKb("VmRSS"); });
    sampler.start(500);
    QTimer commands;
    int returnCounts = 0;
    QObject::connect(&commands, &QTimer::timeout, &form, [&] {
        ++returnCounts;
        returnCount->click();
    });

    QList<double> waited;
    const double cpu = ProcessCpuSeconds();
    const double wall = Clock();
    {
        const ClearClicker clicker(clear, waited);
        Idle(phaseMs); // idle: the noise waits in the port unread
        commands.start(1000);
        Idle(phaseMs);
        commands.stop();
    }
    Idle(100); // the last clicks posted are handled
    const double cpuShare = (ProcessCpuSeconds() - cpu) / (Clock() - wall);
    sampler.stop();
    rss << StatusKb("VmRSS");

    const Summary memory = Summarize(rss);
    const double halfway = rss.at(rss.size() / 2);
    table.add({QStringLiteral("flood: kvt1 RSS, %1 s idle then %2 Return Counts")
                   .arg(phaseMs / 1000)
                   .arg(returnCounts),
               Mb(memory.median), Mb(memory.max), QStringLiteral("at start ") + Mb(rss.first()),
               Times(memory.max / rss.first()), QStringLiteral("bounded"),
               Verdict(rss.last() - halfway < 1024.0),
               QStringLiteral("max; second half grew %1 kB; CPU %2")
                   .arg(rss.last() - halfway, 0, 'f', 0)
                   .arg(Percent(cpuShare, 1))});
    const Summary clearing = Summarize(waited);
    table.add({QStringLiteral("flood: click on Clear Recv'd Data handled"),
               Ms(clearing.median, 2),
               Ms(clearing.max, 1),
               {},
               {},
               QStringLiteral("<= 50 ms"),
               Verdict(clearing.count > 0 && clearing.max <= kClearTarget),
               QStringLiteral("max; n=%1, during reply waits and idle").arg(clearing.count)});
}

} // namespace kvt::bench
