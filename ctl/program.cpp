#include "ctl/program.h"

#include "core/bytenotation.h"
#include "core/csvwriter.h"
#include "core/frames.h"
#include "core/porterror.h"
#include "core/recordtime.h"
#include "core/version.h"
#include "ctl/answerjudge.h"
#include "ctl/commandline.h"
#include "ctl/exchange.h"
#include "ctl/interrupt.h"
#include "ctl/openport.h"
#include "ctl/output.h"
#include "ctl/recordscommand.h"
#include "ctl/report.h"
#include "ctl/reporthelper.h"
#include "ctl/scankeeping.h"
#include "ctl/stationcommandline.h"
#include "ctl/terminal.h"
#include "ctl/testcommand.h"
#include "link/clock.h"
#include "link/countcolumns.h"
#include "link/exchangelog.h"
#include "link/link.h"
#include "link/logfile.h"
#include "link/portlist.h"
#include "link/recordfile.h"
#include "link/serialport.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kvt::ctl {

namespace {

void out(const QString &line)
{
    standardOutput().writeLine(line);
}

void err(const QString &line)
{
    std::fputs(qUtf8Printable(QStringLiteral("kvtctl: ") + line + u'\n'), stderr);
    std::fflush(stderr);
}

QString seconds(double value)
{
    return QString::number(value, 'g', 3) + QStringLiteral(" s");
}

int interruptStatus()
{
    return interruptSignal() == SIGINT || interruptSignal() == 0 ? kExitInterrupted
                                                                 : 128 + interruptSignal();
}

// What ended a run early, as the summary names it.
QString endedBy()
{
    return interruptName();
}

Request requestOf(const Options &options)
{
    Request request;
    request.unitText = options.unitText;
    request.channelText = options.channelText;
    switch (options.action) {
    case Action::Calibrate:
        request.command = Command::Calibrate;
        break;
    case Action::Reset:
        request.command = Command::Reset;
        break;
    default:
        request.command = Command::ReturnCount;
        break;
    }
    return request;
}

void reportStray(const Exchanged &exchanged)
{
    if (exchanged.strayBefore > 0)
        err(QStringLiteral("%1 stray byte(s) were waiting before the frame went out; discarded")
                .arg(exchanged.strayBefore));
}

QString silenceText(const Request &request, const Options &options)
{
    return QStringLiteral("unit %1 gave no answer to %2 within %3")
        .arg(request.unitText, commandName(request.command), seconds(options.timeoutSeconds));
}

QString badText(const Request &request, const Verdict &verdict, const Exchanged &exchanged)
{
    return QStringLiteral("unit %1, %2: bad answer: %3\n  answer: %4")
        .arg(request.unitText, commandName(request.command), verdict.problem,
             visibleBytes(exchanged.answer));
}

int statusOf(const Verdict &verdict)
{
    switch (verdict.kind) {
    case Verdict::Kind::Good:
        return kExitOk;
    case Verdict::Kind::Silent:
        return kExitSilent;
    case Verdict::Kind::Bad:
        return kExitBadAnswer;
    }
    return kExitBadAnswer;
}

// The --log record: the windows' columns, and as kvtctl's own those of kvt1, the counts and
// alarm flags of a count answer, filled only where the strict judge passed it as the answer
// to the very frame of its exchange (`answered`, set as the exchange tells of it).
std::unique_ptr<ExchangeLog> openLog(const Options &options,
                                     const std::shared_ptr<QByteArray> &answered)
{
    if (options.logFile.isEmpty())
        return {};
    auto log =
        std::make_unique<ExchangeLog>(options.logFile, QStringLiteral("kvtctl"), countHeader());
    log->setColumns([answered](const LogRow &row) {
        QStringList columns;
        Request request;
        request.unitText = frameUnit(*answered);
        if (row.direction != LogRow::Direction::Read || frame(request) != *answered)
            return columns;
        const Verdict verdict = judgeAnswer(request, row.bytes);
        if (!verdict.good())
            return columns;
        for (const QString &count : verdict.counts)
            columns << count;
        for (const bool alarm : verdict.alarms)
            columns << (alarm ? QStringLiteral("1") : QStringLiteral("0"));
        return columns;
    });
    return log;
}

void logTo(ExchangeLog *log, const std::shared_ptr<QByteArray> &answered, StrictExchange &line,
           SerialPort &port, const Options &options)
{
    if (log == nullptr)
        return;
    line.setObserver(
        [log, answered, &port, &options](StrictExchange::Seen seen, const QByteArray &bytes) {
            LogRow::Direction direction = LogRow::Direction::Read;
            if (seen == StrictExchange::Seen::Frame) {
                direction = LogRow::Direction::Sent;
                *answered = bytes;
            } else if (seen == StrictExchange::Seen::Stray) {
                direction = LogRow::Direction::Stray;
            }
            log->record(direction, options.port, port.device(), bytes);
        });
}

using Answered = std::shared_ptr<QByteArray>;

int runSingle(const Options &options, ExchangeLog *log, const Answered &answered)
{
    const Request request = requestOf(options);
    OpenPort open(options.port);
    StrictExchange line(open.port(), options.rs485);
    logTo(log, answered, line, open.port(), options);
    const QByteArray sent = frame(request);
    const Exchanged exchanged = line.exchange(sent, options.timeoutSeconds, answerBytes(request));
    const Verdict verdict = judgeAnswer(request, exchanged.answer);
    reportStray(exchanged);

    if (request.command == Command::ReturnCount) {
        switch (options.format) {
        case Format::Json:
            out(countJson(request, verdict, exchanged));
            break;
        case Format::Csv:
            for (const QString &text : countCsv(request, verdict, exchanged))
                out(text);
            break;
        case Format::Table:
            if (verdict.good()) {
                for (const QString &text : countTable(request, verdict, exchanged))
                    out(text);
            }
            break;
        }
    } else {
        out(QStringLiteral("sent:   %1").arg(visibleBytes(sent)));
        out(QStringLiteral("answer: %1").arg(visibleBytes(exchanged.answer)));
        if (verdict.good())
            out(QStringLiteral("unit %1 acknowledged %2 in %3 ms")
                    .arg(request.unitText, commandName(request.command))
                    .arg(qRound(exchanged.seconds * 1000.0)));
    }
    if (verdict.kind == Verdict::Kind::Silent)
        err(silenceText(request, options));
    else if (verdict.kind == Verdict::Kind::Bad)
        err(badText(request, verdict, exchanged));
    return interrupted() ? interruptStatus() : statusOf(verdict);
}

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

class LiveTable {
public:
    void draw(const QStringList &lines)
    {
        QString text;
        if (m_drawn > 0)
            text += QStringLiteral("\x1b[%1A").arg(m_drawn);
        for (const QString &line : lines)
            text += u'\r' + line + QStringLiteral("\x1b[K\n");
        // What a taller table drawn before left below this one.
        text += QStringLiteral("\x1b[J");
        m_drawn = int(lines.size());
        standardOutput().write(text.toUtf8());
    }

private:
    int m_drawn = 0;
};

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
            err(QStringLiteral("cannot write the CSV %1: %2")
                    .arg(options.csvFile, logfile::errorText(csvFile.error())));
            return kExitOutputError;
        case RecordFile::Opened::OtherRecord:
            err(QStringLiteral("%1 holds another record (its first line is not the header of "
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
    LiveTable table;
    const double start = clock();
    bool anyBad = false;
    bool anySilent = false;
    std::optional<PortError> failure;
    bool opened = false;
    ScanRun run;
    run.dbText = options.dbText;
    run.startedAt = QDateTime::currentDateTimeUtc();
    run.port = options.port;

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
        logTo(log, answered, line, open.port(), options);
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
            Request request = requestOf(options);
            request.unitText = QString::number(unit.unit);
            const Exchanged exchanged =
                line.exchange(frame(request), options.timeoutSeconds, answerBytes(request));
            const Verdict verdict = judgeAnswer(request, exchanged.answer);
            const double now = clock();
            record(unit, verdict, exchanged, now);
            anyBad = anyBad || verdict.kind == Verdict::Kind::Bad;
            anySilent = anySilent || verdict.kind == Verdict::Kind::Silent;
            const QDateTime when = QDateTime::currentDateTime();
            if (csv)
                csv->write(csvLine(pollCsv(recordTime(when), request, verdict, exchanged)));
            if (terminal)
                table.draw(
                    liveTable(records, heading(round), now, screen().width, screen().height));
            else
                out(pollLine(when.toString(QStringLiteral("HH:mm:ss.zzz")), request, verdict,
                             exchanged));
            // A record that can no longer be kept ends the scan.
            if (standardOutput().failed() || (csv && csv->failed()))
                break;
        }
    } catch (const PortError &error) {
        failure = error;
    }

    if (failure)
        err(failure->message());
    if (!opened)
        return kExitPortError;
    const bool stopped = interrupted();
    out(QString());
    for (const QString &text : summary(records, clock() - start, stopped ? endedBy() : QString()))
        out(text);
    run.interrupted = stopped;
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

// The status once every output has had its say: an output that could not be written is a
// failure of its own, after a port error.
int finished(int status, qint64 lostLogRows = 0)
{
    Output &output = standardOutput();
    output.reportLost();
    if (status == kExitPortError || status == kExitUsage)
        return status;
    if (output.failed() || lostLogRows > 0)
        return kExitOutputError;
    if (status == kExitOk && interrupted())
        return interruptStatus();
    return status;
}

// test and records: the test station's commands, with a command line of their own.
int runStation(const QStringList &arguments)
{
    const ParsedStation parsed = parseStationCommandLine(arguments);
    if (!parsed.ok()) {
        err(parsed.error);
        std::fputs("Try 'kvtctl --help'.\n", stderr);
        return kExitUsage;
    }
    switch (parsed.options.action) {
    case StationOptions::Action::Help:
        standardOutput().write(helpText().toUtf8());
        return finished(kExitOk);
    case StationOptions::Action::PrintPlan:
        return finished(printPlan(parsed.options));
    case StationOptions::Action::Test:
        return finished(runTest(parsed.options));
    case StationOptions::Action::Records:
        return finished(runRecords(parsed.options));
    case StationOptions::Action::Sync:
        return finished(runSync(parsed.options));
    }
    return kExitUsage;
}

} // namespace

int runKvtctl(const QStringList &arguments)
{
    if (isStationCommand(arguments))
        return runStation(arguments);
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    if (!parsed.ok()) {
        err(parsed.error);
        std::fputs("Try 'kvtctl --help'.\n", stderr);
        return kExitUsage;
    }
    const Options &options = parsed.options;
    switch (options.action) {
    case Action::Help:
        standardOutput().write(helpText().toUtf8());
        return finished(kExitOk);
    case Action::Version:
        out(QStringLiteral("kvtctl ") + QLatin1String(kVersion));
        return finished(kExitOk);
    case Action::Ports:
        standardOutput().write(portTable(listPorts()).toUtf8());
        return finished(kExitOk);
    case Action::Report:
        return runReportHelper(options.reportArguments);
    default:
        break;
    }

    // The two records take rows of their own kinds; in one file they would mix.
    if (!options.csvFile.isEmpty() && !options.logFile.isEmpty() &&
        logfile::sameFile(options.csvFile, options.logFile)) {
        err(QStringLiteral("--log and --csv name the same file, %1; give each its own")
                .arg(options.csvFile));
        return kExitUsage;
    }
    const auto answered = std::make_shared<QByteArray>();
    std::unique_ptr<ExchangeLog> log;
    try {
        log = openLog(options, answered);
    } catch (const ExchangeLogError &error) {
        err(QString::fromStdString(error.what()));
        return error.otherRecord ? kExitUsage : kExitOutputError;
    }
    watchInterrupts();
    int status = kExitPortError;
    try {
        status = options.action == Action::Scan ? runScan(options, log.get(), answered)
                                                : runSingle(options, log.get(), answered);
    } catch (const PortError &error) {
        err(error.message());
    }
    // The log's rows still on their way to a pipe have a moment more, and are then given up.
    qint64 lostRows = 0;
    if (log) {
        log->close();
        lostRows = log->lostRows();
    }
    return finished(status, lostRows);
}

} // namespace kvt::ctl
