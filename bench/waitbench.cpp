// The CPU cost of the link's two waits, side by side with spinning versions of the same
// waits: a 2 s hold, a 0.5 s reply wait on a silent pseudo-terminal, and a reply wait whose
// answer arrives after 100 ms (how late the wait sees it). Prints a table; asserts nothing.
#include "clock.h"
#include "countingport.h"
#include "cputime.h"
#include "link.h"
#include "portalias.h"
#include "ptypair.h"
#include "serialport.h"
#include "spinningwaits.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

constexpr int kPort = 5;
constexpr int kAnswerAfterMs = 100;

struct Sample {
    double wall = 0;
    double cpu = 0;
    qint64 turns = 0;
};

Sample measure(kvt::bench::CountingPort &port, const std::function<void()> &wait)
{
    port.takeCounts();
    const double cpu = kvt::bench::ProcessCpuSeconds();
    const double wall = kvt::Clock();
    wait();
    return {kvt::Clock() - wall, kvt::bench::ProcessCpuSeconds() - cpu, port.takeCounts()};
}

void printRow(const char *wait, const char *version, const Sample &sample, bool withTurns)
{
    std::printf("%-36s %-9s %8.3f %8.3f %8.1f %%", wait, version, sample.wall, sample.cpu,
                100.0 * sample.cpu / sample.wall);
    if (withTurns)
        std::printf(" %10lld", static_cast<long long>(sample.turns));
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir runtime; // a private alias directory: never a real serial port
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    kvt::sim::PtyPair pty;
    const kvt::sim::PortAlias alias(kPort, pty.slavePath());
    kvt::SerialPort serial;
    kvt::bench::CountingPort port(serial);
    kvt::OpenPortIfClosed(port, QString::number(kPort));

    const auto answerLater = [&pty] {
        QTimer::singleShot(kAnswerAfterMs, Qt::PreciseTimer, QCoreApplication::instance(), [&pty] {
            const QByteArray answer(64, 'a');
            if (::write(pty.masterFd(), answer.constData(), size_t(answer.size())) != answer.size())
                std::fprintf(stderr, "the answer was not written whole\n");
        });
    };

    std::printf("%-36s %-9s %8s %8s %10s %10s\n", "wait", "version", "wall s", "CPU s", "CPU/wall",
                "turns");
    printRow("HoldPause(2 s)", "link", measure(port, [] { kvt::HoldPause(2.0); }), false);
    printRow("HoldPause(2 s)", "spinning",
             measure(port, [] { kvt::bench::SpinningHoldPause(2.0); }), false);
    printRow("CollectReply(0.5 s, 63), silent", "link",
             measure(port, [&] { kvt::CollectReply(port, 0.5, 63); }), true);
    printRow("CollectReply(0.5 s, 63), silent", "spinning",
             measure(port, [&] { kvt::bench::SpinningCollectReply(port, 0.5, 63); }), true);

    Sample late = measure(port, [&] {
        answerLater();
        kvt::CollectReply(port, 0.5, 63);
    });
    Sample lateSpinning = measure(port, [&] {
        answerLater();
        kvt::bench::SpinningCollectReply(port, 0.5, 63);
    });
    printRow("CollectReply(0.5 s, 63), 64 at 0.1 s", "link", late, true);
    printRow("CollectReply(0.5 s, 63), 64 at 0.1 s", "spinning", lateSpinning, true);
    std::printf("\nanswer seen after it was sent: link %.2f ms, spinning %.2f ms\n",
                (late.wall - kAnswerAfterMs / 1000.0) * 1000.0,
                (lateSpinning.wall - kAnswerAfterMs / 1000.0) * 1000.0);
    return 0;
}
