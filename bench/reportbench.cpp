/*
 * Writes a long watch as CSV into a temporary folder and measures what a report on it costs. The
 * file is read first in this process, which gives the reading rate and a ScanReport that is then
 * turned into bytes and back, and afterwards by the separate program kvtreport, whose time and
 * peak memory are its own. The row count from writeWatch feeds the labels and the rate; 0 stands
 * for a file that could not be written and ends the benchmark with one NOT RUN row.
 */
#include "bench/reportbench.h"

#include "bench/benchoptions.h"
#include "bench/benchtable.h"
#include "bench/spawned.h"
#include "watch/reportbytes.h"
#include "watch/scanreport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

namespace kvt::bench {

namespace {

constexpr int kUnits = 32;
// 9600 baud: 18 bytes out and 64 back, with turnaround and the program's own time between
// polls, are about 11 polls a second on the line, all units together.
constexpr double kPollsPerSecond = 11.0;

// A watch written as kvtctl scan --csv writes it: unit 5 silent, one poll in 200 a bad answer,
// a garbled row now and then, each channel counting its own pace and wrapping past 9999.
qint64 writeWatch(const QString &path, double hours)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write("time,unit,status,reply_ms,stray,count1,count2,count3,count4,count5,count6,"
               "count7,count8,alarm1,alarm2,alarm3,alarm4,alarm5,alarm6,alarm7,alarm8,"
               "problem\n");
    const qint64 start =
        QDateTime(QDate(2026, 12, 24), QTime(6, 0), QTimeZone(3600)).toMSecsSinceEpoch();
    // 24 h * 3600 * 11 polls make 950,400 rows; the quick run's single hour makes 39,600.
    const qint64 polls = qint64(hours * 3600 * kPollsPerSecond);
    QByteArray line;
    for (qint64 n = 0; n < polls; ++n) {
        // Worked out from n and not added up, so that cutting to whole milliseconds does not pile
        // up: n = 1 falls at 90 ms and n = 11 at exactly 1000 ms.
        const qint64 ms = start + qint64(double(n) * 1000.0 / kPollsPerSecond);
        const int unit = int(n % kUnits) + 1;
        line = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone(3600))
                   .toString(Qt::ISODateWithMs)
                   .toLatin1();
        line += ',' + QByteArray::number(unit);
        // The special cases cannot meet: unit 5 comes at even n (4, 36, 68), the other two at odd
        // n with different remainders by 200.
        if (unit == 5) {
            line += ",silent,,0,,,,,,,,,,,,,,,,,\n";
        } else if (n % 200 == 7) {
            line += ",bad,88,0,,,,,,,,,,,,,,,,,answer too short\n";
        } else if (n % 100000 == 3) {
            // Broken off after the first count, with a reply time that is no number; it comes at n
            // = 3, 100003 and so on, ten times in a day.
            line += ",answered,8x,0,12\n";
        } else {
            line += ",answered," + QByteArray::number(85 + n % 9) + ",0";
            const qint64 seconds = (ms - start) / 1000;
            // Channel k gains k a second from a start that differs by unit. Unit 1, channel 2 at
            // 5000 s: 5000 * 2 + 37 = 10037, written as 0037.
            for (int k = 1; k <= 8; ++k)
                line +=
                    ',' +
                    QByteArray::number((seconds * k + unit * 37) % 10000).rightJustified(4, '0');
            // One alarm channel for each unit, on in every second hour: unit 1 has channel 2 on
            // from 07:00 to 08:00. The quick run ends before the first such hour.
            for (int k = 1; k <= 8; ++k)
                line += k == unit % 8 + 1 && (seconds / 3600) % 2 == 1 ? ",1" : ",0";
            line += ",\n";
        }
        if (file.write(line) != line.size())
            return 0;
    }
    // The flush brings out a write error still hidden in the buffer before the rows are reported
    // as written.
    return file.flush() ? polls : 0;
}

} // namespace

void runReportBench(BenchTable &table, const BenchOptions &options)
{
    QTemporaryDir dir;
    const double hours = options.quick ? 1 : 24;
    const QString watch = dir.filePath(QStringLiteral("watch.csv"));
    const qint64 rows = writeWatch(watch, hours);
    const QString span =
        QStringLiteral("%1 h of %2 units, %3 rows").arg(hours).arg(kUnits).arg(rows);
    if (rows == 0) {
        table.add({QStringLiteral("report: reading a watch"),
                   {},
                   {},
                   {},
                   {},
                   {},
                   QStringLiteral("NOT RUN"),
                   QStringLiteral("cannot write ") + watch});
        return;
    }

    // Reading alone, in this process.
    QFile file(watch);
    file.open(QIODevice::ReadOnly);
    watch::ScanReport report(60);
    QElapsedTimer clock;
    clock.start();
    const bool read = watch::readScan(file, report).ok();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    table.add({QStringLiteral("report: rows read a second (%1)").arg(span),
               QString::number(qRound64(double(rows) / seconds)),
               {},
               {},
               {},
               QStringLiteral("the day in < 10 s"),
               verdict(read && seconds < 10),
               QStringLiteral("%1 s for the file, %2 MB")
                   .arg(seconds, 0, 'f', 2)
                   .arg(double(file.size()) / 1e6, 0, 'f', 0)});

    // What scan --db keeps of the same watch to draw it from, and reading that back.
    clock.restart();
    // Works on the report filled above, so its time holds no reading of the CSV. The bound is for
    // all units together: 32 * 100,000 = 3.2 million bytes.
    const QByteArray kept = watch::reportBytes(report);
    const double keptSeconds = double(clock.nsecsElapsed()) / 1e9;
    clock.restart();
    const core::Parsed<watch::ScanReport> back = watch::reportFromBytes(kept);
    const bool readBack = back.ok();
    const double backSeconds = double(clock.nsecsElapsed()) / 1e9;
    table.add({QStringLiteral("report: what a scan record keeps (%1)").arg(span),
               QStringLiteral("%1 kB").arg(double(kept.size()) / 1e3, 0, 'f', 0),
               {},
               {},
               {},
               QStringLiteral("< 100 kB a unit"),
               verdict(readBack && kept.size() < kUnits * 100000),
               QStringLiteral("made in %1, read back in %2")
                   .arg(ms(keptSeconds, 1), ms(backSeconds, 1))});

    // The whole program, to a picture, as kvtctl starts it.
    const Spawned png = spawnMeasured({QStringLiteral(KVTREPORT_PATH), watch, QStringLiteral("-o"),
                                       dir.filePath(QStringLiteral("watch.png"))});
    // This row and the next come from one and the same run, so a failed start marks both NOT RUN.
    table.add({QStringLiteral("report: kvtctl report to PNG, whole program (%1)").arg(span),
               ms(png.seconds, 0),
               {},
               {},
               {},
               QStringLiteral("< 15 s"),
               png.ok ? verdict(png.seconds < 15) : QStringLiteral("NOT RUN"),
               QStringLiteral("start-up, read, draw and write")});
    table.add({QStringLiteral("report: peak memory of kvtreport (%1)").arg(span),
               mb(png.peakKb),
               {},
               {},
               {},
               QStringLiteral("< 100 MB, whatever the length"),
               png.ok ? verdict(png.peakKb < 100 * 1024) : QStringLiteral("NOT RUN"),
               QStringLiteral("VmHWM of the program, Qt Gui and fonts included")});
}

} // namespace kvt::bench
