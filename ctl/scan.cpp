#include "ctl/scan.h"

#include "core/csvwriter.h"
#include "core/porterror.h"
#include "core/recordtime.h"
#include "ctl/answerjudge.h"
#include "ctl/commandline.h"
#include "ctl/exchange.h"
#include "ctl/exitstatus.h"
#include "ctl/interrupt.h"
#include "ctl/livescreen.h"
#include "ctl/openport.h"
#include "ctl/output.h"
#include "ctl/report.h"
#include "ctl/scankeeping.h"
#include "ctl/stationoutput.h"
#include "ctl/terminal.h"
#include "link/clock.h"
#include "link/logfile.h"
#include "link/recordfile.h"
#include "link/serialport.h"

#include <QDateTime>

#include <algorithm>
#include <optional>

namespace kvt::ctl {

namespace {

QString unitsText(const QList<int> &units)
{
    QStringList parts;
    for (qsizetype i = 0; i < units.size();) {
        qsizetype j = i;
        while (j + 1 < units.size() && units.at(j + 1) == units.at(j) + 1)
            ++j;
        parts << (j == i ? QString::number(units.at(i))
                         : QStringLiteral("%1-%2").arg(units.at(i)).arg(units.at(j)));
        i = j + 1;
    }
    return parts.join(u',');
}

} // namespace

int runScan(const Options &options, ExchangeLog *log, const Answered &answered)
{
    // Appended to, as --log is: a run never destroys what the file held.
    RecordFile csvFile;
    std::optional<Output> csv;
    if (!options.csvFile.isEmpty()) {
        switch (csvFile.open(options.csvFile, csvLine(pollCsvHeader()))) {
        case RecordFile::Opened::Ok:
            break;
        case RecordFile::Opened::CannotOpen:
        case RecordFile::Opened::CannotWrite:
            writeErrLine(QStringLiteral("cannot write the CSV %1: %2")
                             .arg(options.csvFile, logfile::errorText(csvFile.error())));
            return kExitOutputError;
        case RecordFile::Opened::OtherRecord:
            writeErrLine(
                QStringLiteral("%1 holds another record (its first line is not the header of "
                               "kvtctl's scan CSV); give a new file or one that a scan wrote")
                    .arg(options.csvFile));
            return kExitUsage;
        }
        csv.emplace(csvFile.fd(), QStringLiteral("the CSV %1").arg(options.csvFile));
    }

    QList<UnitRecord> records;
    for (const int unit : options.units) {
        UnitRecord record;
        record.unit = unit;
        records.append(record);
    }
    const bool terminal = onTerminal();
    LiveScreen table;
    const double start = clock();
    bool anyBad = false;
    bool anySilent = false;
    std::optional<PortError> failure;
    bool opened = false;
    ScanRun run;
    run.dbText = options.dbText;
    run.startedAt = QDateTime::currentDateTimeUtc();
    run.port = options.port;
    std::optional<ScanWatch> watched;
    if (!options.dbText.isEmpty())
        watched.emplace();

    const auto heading = [&](int round) {
        return QStringLiteral("kvtctl scan: port %1, units %2, round %3%4; Ctrl-C to stop")
            .arg(options.port)
            .arg(unitsText(options.units))
            .arg(round)
            .arg(options.rounds > 0 ? QStringLiteral(" of %1").arg(options.rounds) : QString());
    };
    const auto timeLeft = [&]() {
        return options.forSeconds > 0 ? options.forSeconds - (clock() - start) : 1e300;
    };

    try {
        OpenPort open(options.port);
        opened = true;
        run.device = open.port().device();
        StrictExchange line(open.port(), options.rs485);
        logTo(log, answered, line, open.port(), options.port);
        if (terminal)
            table.draw(liveTable(records, heading(1), clock(), screen().width, screen().height));
        // Poll n goes to unit n mod the number of units, in round n / that number + 1.
        const qsizetype units = records.size();
        for (qint64 n = 0; options.rounds == 0 || n < qint64(options.rounds) * units; ++n) {
            if (n > 0 && !pauseUnlessInterrupted(std::min(options.intervalSeconds, timeLeft())))
                break;
            if (interrupted() || timeLeft() <= 0)
                break;
            UnitRecord &unit = records[qsizetype(n % units)];
            const int round = int(n / units) + 1;
            Request request;
            request.command = Command::ReturnCount;
            request.unitText = QString::number(unit.unit);
            const Exchanged exchanged =
                line.exchange(frame(request), options.timeoutSeconds, answerBytes(request));
            const Verdict verdict = judgeAnswer(request, exchanged.answer);
            const double now = clock();
            record(unit, verdict, exchanged, now);
            anyBad = anyBad || verdict.kind == Verdict::Kind::Bad;
            anySilent = anySilent || verdict.kind == Verdict::Kind::Silent;
            const QDateTime when = QDateTime::currentDateTime();
            const QStringList row = pollCsv(recordTime(when), request, verdict, exchanged);
            if (csv)
                csv->write(csvLine(row));
            if (watched)
                watched->add(row);
            if (terminal)
                table.draw(
                    liveTable(records, heading(round), now, screen().width, screen().height));
            else
                standardOutput().writeLine(pollLine(when.toString(QStringLiteral("HH:mm:ss.zzz")),
                                                    request, verdict, exchanged));
            // A record that can no longer be kept ends the scan.
            if (standardOutput().failed() || (csv && csv->failed()))
                break;
        }
    } catch (const PortError &error) {
        failure = error;
    }

    if (failure)
        writeErrLine(failure->message());
    if (!opened)
        return kExitPortError;
    const bool stopped = interrupted();
    run.signalsSeen = interruptCount();
    standardOutput().writeLine(QString());
    for (const QString &text :
         summary(records, clock() - start, stopped ? interruptName() : QString()))
        standardOutput().writeLine(text);
    run.interrupted = stopped;
    if (watched)
        run.reportData = watched->finish();
    const bool kept = options.dbText.isEmpty() || keepScanSummary(run, records);
    if (csv)
        csv->reportLost();
    if (failure)
        return kExitPortError;
    if ((csv && csv->failed()) || !kept)
        return kExitOutputError;
    if (stopped)
        return interruptStatus();
    return anyBad ? kExitBadAnswer : anySilent ? kExitSilent : kExitOk;
}

} // namespace kvt::ctl
