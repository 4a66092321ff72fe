/*
 * Clicks Return Count in a kvt1 window time after time and compares each exchange with the least
 * time the 9600 baud line needs for it. The window talks through a TimingPort laid over the serial
 * port, and the moments that port notes split a click into parts. The whole and its parts become
 * rows of the table. A sample that leaves the boxes without a fresh count adds no times, but it
 * costs the main row its verdict.
 */
#include "bench/exchangebench.h"

#include "bench/benchoptions.h"
#include "bench/benchtable.h"
#include "bench/idle.h"
#include "bench/stats.h"
#include "bench/timingport.h"
#include "core/countreply.h"
#include "link/clock.h"
#include "link/serialport.h"
#include "single/form1.h"
#include "tests/support/simulatorprocess.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace kvt::bench {

namespace {

// At 9600 baud 8N1 a byte is ten bit times on the line.
constexpr double kByteSeconds = 10.0 / 9600.0;
constexpr int kFrameBytes = 18;
constexpr int kReplyBytes = 64;
constexpr int kTurnaroundMs = 5;

} // namespace

void runExchangeBench(BenchTable &table, const BenchOptions &options)
{
    // The simulator as a user starts it: it hears the frame at the line's rate and answers
    // after its default turnaround, kTurnaroundMs.
    test::SimulatorProcess simulator(QStringLiteral(KVTSIM_PATH),
                                     {QStringLiteral("--port"), QStringLiteral("2"),
                                      QStringLiteral("--units"), QStringLiteral("1")});
    if (!simulator.started()) {
        table.add({QStringLiteral("exchange: kvt1 Return Count"),
                   {},
                   {},
                   {},
                   {},
                   {},
                   {},
                   simulator.failure()});
        return;
    }
    // 82 bytes at 10/9600 s each take 85.4 ms, and the turnaround makes it 90.4 ms, so a median up
    // to about 94.9 ms meets the target of 1.05.
    const double floor = (kFrameBytes + kReplyBytes) * kByteSeconds + kTurnaroundMs / 1000.0;

    // Each object is handed the one before it, so this order of declaration destroys the form
    // first and the serial port last.
    link::SerialPort serial;
    TimingPort port(serial, kReplyBytes);
    single::Form1 form(port);
    form.Form_Load();
    form.showAsProgramWindow();
    idle(200);
    auto *returnCount = form.findChild<QPushButton *>(QStringLiteral("Command1"));
    auto *returnString = form.findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *count1 = form.findChild<QLineEdit *>(QStringLiteral("Text4"));

    QList<double> exchanges;
    QList<double> press, closing, opening, turnaround, reply, shown;
    int notUpdated = 0;
    const int samples = scaled(options, 30, 3);
    for (int i = 0; i < samples; ++i) {
        // Without this placeholder the count left by the previous sample would pass for an update.
        count1->setText(QStringLiteral("----"));
        const double start = link::clock();
        QTest::mouseClick(returnCount, Qt::LeftButton);
        QCoreApplication::processEvents(); // the grid painted, not only in its boxes
        const double end = link::clock();
        const TimingPort::Moments &at = port.moments();
        if (core::isCountReply(returnString->text()) && count1->text() != QStringLiteral("----")) {
            exchanges << end - start;
            // The time from opened to written belongs to no part, so the parts of a sample add up
            // to less than its exchange.
            press << at.closing - start;
            closing << at.closed - at.closing;
            opening << at.opened - at.closed;
            turnaround << at.firstByte - at.written;
            reply << at.complete - at.firstByte;
            shown << end - at.complete;
        } else
            ++notUpdated;
        idle(50);
    }
    const Summary summary = summarize(exchanges);
    const double ratio = summary.median / floor;
    // Failed samples are missing from the median, so the verdict has to ask for notUpdated == 0 as
    // well.
    table.add(
        {QStringLiteral("exchange: kvt1 Return Count, click to grid shown"), ms(summary.median),
         ms(summary.p99), QStringLiteral("line ") + ms(floor), times(ratio),
         QStringLiteral("<= 1.05"), verdict(ratio <= 1.05 && notUpdated == 0),
         QStringLiteral("max; n=%1%2; line: %3+%4 bytes at 9600 8N1, %5 ms turnaround")
             .arg(summary.count)
             .arg(notUpdated > 0 ? QStringLiteral(", %1 not updated").arg(notUpdated) : QString())
             .arg(kFrameBytes)
             .arg(kReplyBytes)
             .arg(kTurnaroundMs)});
    // Where the time goes, against what the line takes for each part.
    const auto part = [&](const char *name, const QList<double> &parts, double line) {
        // A line time of 0 means the part has no floor on the line; its reference and ratio stay
        // empty.
        const Summary s = summarize(parts);
        table.add({QLatin1String("  ") + QLatin1String(name),
                   ms(s.median),
                   ms(s.p99),
                   line > 0 ? QStringLiteral("line ") + ms(line) : QString(),
                   line > 0 ? times(s.median / line) : QString(),
                   {},
                   {},
                   {}});
    };
    part("click to the handler's start", press, 0);
    part("port closed", closing, 0);
    part("port opened", opening, 0);
    // The frame out, the turnaround and the first byte in: 18.75 + 5 + 1.04 = 24.8 ms.
    part("frame written to first reply byte", turnaround,
         kFrameBytes * kByteSeconds + kTurnaroundMs / 1000.0 + kByteSeconds);
    // The first byte is already counted in the part above, which leaves 63 byte times, 65.6 ms.
    part("first to last reply byte", reply, (kReplyBytes - 1) * kByteSeconds);
    part("last reply byte to grid shown", shown, 0);
}

} // namespace kvt::bench
