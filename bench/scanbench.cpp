/*
 * Compares the CPU time of the kvtnet window's auto scan with that of a scan done with spinning
 * waits. Both run in this process, one after the other, for the same number of seconds and against
 * one simulator, and give a Share whose cpu divided by wall is the fraction of a core used. Only
 * the window's share is judged; the spinning one stands beside it for comparison.
 */
#include "bench/scanbench.h"

#include "bench/benchoptions.h"
#include "bench/benchtable.h"
#include "bench/cputime.h"
#include "bench/idle.h"
#include "bench/spinningwaits.h"
#include "link/clock.h"
#include "link/serialport.h"
#include "network/form1.h"
#include "tests/support/simulatorprocess.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace kvt::bench {

namespace {

struct Share {
    double cpu = 0;
    double wall = 0;
    int polls = 0;
};

// kvtnet's window scanning until `seconds` have passed: the flag goes "Off" in the reply wait
// that follows, and the scan ends after that poll. The share is taken at that moment.
Share windowScan(double seconds)
{
    link::SerialPort port;
    network::Form1 form(port);
    form.showAsProgramWindow();
    idle(200);
    auto *flag = form.findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *frame = form.findChild<QLineEdit *>(QStringLiteral("Text2"));
    form.findChild<QLineEdit *>(QStringLiteral("Text5"))->setText(QStringLiteral("3"));
    flag->setText(QStringLiteral("On"));

    Share share;
    // A new text in this box counts as a poll; its clearing does not.
    QObject::connect(frame, &QLineEdit::textChanged, &form,
                     [&share](const QString &text) { share.polls += text.isEmpty() ? 0 : 1; });
    const double cpu = processCpuSeconds();
    const double wall = link::clock();
    // Armed before the click because the scan runs inside mouseClick, which returns only once the
    // flag has ended it. The figures are taken here, before the last poll can add to them, and the
    // locals captured by reference are still alive, as this function is waiting in the click.
    QTimer::singleShot(int(seconds * 1000), &form, [&] {
        share.cpu = processCpuSeconds() - cpu;
        share.wall = link::clock() - wall;
        flag->setText(QStringLiteral("Off"));
    });
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    return share;
}

Share spinningScanShare(double seconds)
{
    link::SerialPort port;
    Share share;
    const double cpu = processCpuSeconds();
    const double wall = link::clock();
    share.polls = spinningScan(port, QStringLiteral("3"), 3, seconds);
    share.cpu = processCpuSeconds() - cpu;
    share.wall = link::clock() - wall;
    return share;
}

} // namespace

void runScanBench(BenchTable &table, const BenchOptions &options)
{
    test::SimulatorProcess simulator(QStringLiteral(KVTSIM_PATH),
                                     {QStringLiteral("--port"), QStringLiteral("3"),
                                      QStringLiteral("--units"), QStringLiteral("1-3")});
    if (!simulator.started()) {
        table.add(
            {QStringLiteral("CPU: kvtnet auto scan"), {}, {}, {}, {}, {}, {}, simulator.failure()});
        return;
    }
    const double seconds = scaled(options, 10, 2);
    const Share scan = windowScan(seconds);
    const Share spinning = spinningScanShare(seconds);
    // 0.2 s of CPU in 10 s of wall time is 0.02, within the bound of 0.03.
    const double share = scan.cpu / scan.wall;
    table.add({QStringLiteral("CPU: kvtnet auto scan of 3 units, %1 s").arg(seconds),
               percent(share, 2),
               {},
               QStringLiteral("spinning ") + percent(spinning.cpu / spinning.wall, 0),
               {},
               QStringLiteral("<= 3 % of a core"),
               verdict(share <= 0.03),
               QStringLiteral("%1 polls, spinning %2").arg(scan.polls).arg(spinning.polls)});
}

} // namespace kvt::bench
