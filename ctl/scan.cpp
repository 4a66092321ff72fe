#include "ctl/scan.h"

#include "core/csvwriter.h"
#include "core/exitstatus.h"
#include "core/interrupt.h"
#include "core/porterror.h"
#include "core/recordtime.h"
#include "ctl/answerjudge.h"
#include "ctl/commandline.h"
#include "ctl/exchange.h"
#include "ctl/exitstatus.h"
#include "ctl/livescreen.h"
#include "ctl/openport.h"
#include "ctl/output.h"
#include "ctl/scanevents.h"
#include "ctl/scankeeping.h"
#include "ctl/scanoutput.h"
#include "ctl/terminal.h"
#include "link/clock.h"
#include "link/logfile.h"
#include "link/recordfile.h"
#include "link/serialport.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

namespace kvt::ctl {

namespace {

// A lost port is tried again at once, then after a pause that doubles up to the longest: an
// adapter plugged back is found within a few seconds, and the wait costs nothing meanwhile.
constexpr double kFirstRetrySeconds = 0.25;
constexpr double kLongestRetrySeconds = 2.0;

// Folds runs of consecutive numbers, so 1, 2, 3, 7 becomes "1-3,7". The list's order is kept: 3,
// 1, 2 gives "3,1-2", and a repeated number starts a part of its own. An empty list gives an empty
// text.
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

QString secondsText(double seconds)
{
    return QString::number(seconds, 'f', 1) + QStringLiteral(" s");
}

// The port and the strict exchange on it, for as long as the port stays.
struct Connection {
    Connection(qint16 portNumber, bool rs485)
        : open(portNumber)
        , line(open.port(), rs485)
    {
    }
    OpenPort open;
    StrictExchange line;
};

class Scan {
public:
    Scan(const Options &options, link::ExchangeLog *log, const Answered &answered)
        : m_options(options)
        , m_log(log)
        , m_answered(answered)
    {
    }
    int run();

private:
    int openOutputs();
    void connect();
    std::optional<core::PortError> poll(UnitRecord &unit, int round);
    bool rideOut(const core::PortError &error, double &due, qint64 next);
    void keep(const QStringList &row, const QString &line);
    void draw(int round);
    // A message on standard error while the watch goes on, with the live table drawn anew under it.
    void say(const QString &message);
    bool outputFailed() const;
    QString heading(int round) const;
    double timeLeft() const;
    int finish();
    QString outagesText() const;
    QJsonObject totals(int status) const;

    const Options &m_options;
    link::ExchangeLog *m_log;
    Answered m_answered;

    link::RecordFile m_csvFile;
    std::optional<Output> m_csv;
    int m_eventsFd = -1;
    std::optional<Output> m_eventsFile;
    Output *m_eventsOut = nullptr;
    bool m_eventsOnStdout = false;
    std::optional<ScanEvents> m_events;

    QList<UnitRecord> m_records;
    bool m_terminal = false;
    LiveScreen m_table;
    double m_start = 0;
    std::unique_ptr<Connection> m_connection;
    ScanRun m_run;
    std::optional<ScanWatch> m_watched;
    bool m_anyBad = false;
    bool m_anySilent = false;
    bool m_lostEver = false;
    double m_lostSince = -1; // clock reading, while the port is lost
    QDateTime m_lostAt;
    std::optional<core::PortError> m_failure; // --no-reconnect: the loss that ended the watch
    int m_round = 1;
};

int Scan::openOutputs()
{
    // Appended to, as --log is: a run never destroys what the file held.
    if (!m_options.csvFile.isEmpty()) {
        switch (m_csvFile.open(m_options.csvFile, core::csvLine(pollCsvHeader()))) {
        case link::RecordFile::Opened::Ok:
            break;
        case link::RecordFile::Opened::CannotOpen:
        case link::RecordFile::Opened::CannotWrite:
            writeErrLine(QStringLiteral("cannot write the CSV %1: %2")
                             .arg(m_options.csvFile, link::errorText(m_csvFile.error())));
            return core::kExitOutputError;
        case link::RecordFile::Opened::OtherRecord:
            writeErrLine(
                QStringLiteral("%1 holds another record (its first line is not the header of "
                               "kvtctl's scan CSV); give a new file or one that a scan wrote")
                    .arg(m_options.csvFile));
            return core::kExitUsage;
        }
        m_csv.emplace(m_csvFile.fd(), QStringLiteral("the CSV %1").arg(m_options.csvFile));
    }
    // Events are appended too, opened as the CSV is: a FIFO nobody reads is an error, no hang.
    if (m_options.eventsFile == u"-") {
        m_eventsOut = &standardOutput();
        m_eventsOnStdout = true;
    } else if (!m_options.eventsFile.isEmpty()) {
        m_eventsFd = link::openForAppend(m_options.eventsFile);
        if (m_eventsFd < 0) {
            writeErrLine(QStringLiteral("cannot write the events %1: %2")
                             .arg(m_options.eventsFile, link::errorText(errno)));
            return core::kExitOutputError;
        }
        m_eventsFile.emplace(m_eventsFd, QStringLiteral("the events %1").arg(m_options.eventsFile));
        m_eventsOut = &*m_eventsFile;
    }
    m_events.emplace(m_options.stallSeconds, m_options.silentAfter, m_eventsOut);
    return core::kExitOk;
}

void Scan::connect()
{
    m_connection = std::make_unique<Connection>(m_options.port, m_options.rs485);
    logTo(m_log, m_answered, m_connection->line, m_connection->open.port(), m_options.port);
}

double Scan::timeLeft() const
{
    return m_options.forSeconds > 0 ? m_options.forSeconds - (link::clock() - m_start) : 1e300;
}

QString Scan::heading(int round) const
{
    const QString rounds =
        m_options.rounds > 0 ? QStringLiteral(" of %1").arg(m_options.rounds) : QString();
    // What matters then leads, for a narrow terminal.
    if (m_lostSince >= 0)
        return QStringLiteral(
                   "port %1 LOST since %2 (%3), trying again; round %4%5; Ctrl-C to stop")
            .arg(m_options.port)
            .arg(m_lostAt.toString(QStringLiteral("HH:mm:ss")),
                 secondsText(link::clock() - m_lostSince))
            .arg(round)
            .arg(rounds);
    return QStringLiteral("kvtctl scan: port %1, units %2, round %3%4; Ctrl-C to stop")
        .arg(m_options.port)
        .arg(unitsText(m_options.units))
        .arg(round)
        .arg(rounds);
}

void Scan::draw(int round)
{
    if (m_terminal && !m_eventsOnStdout)
        m_table.draw(liveTable(m_records, heading(round), link::clock(), screen().width,
                               screen().height, m_events->states()));
}

bool Scan::outputFailed() const
{
    return standardOutput().failed() || (m_csv && m_csv->failed()) ||
           (m_eventsFile && m_eventsFile->failed());
}

void Scan::say(const QString &message)
{
    writeErrLine(message);
    m_table.writtenBeneath();
}

// A poll's row goes to every record of the watch: the CSV, the kept report, the events' judge,
// and where standard output is no terminal (nor the events'), as a line.
void Scan::keep(const QStringList &row, const QString &line)
{
    if (m_csv)
        m_csv->write(core::csvLine(row));
    if (m_watched)
        m_watched->add(row);
    m_events->add(row);
    if (!m_terminal && !m_eventsOnStdout)
        standardOutput().writeLine(line);
}

// One poll, recorded whatever it gave; the port's error when the port went during it.
std::optional<core::PortError> Scan::poll(UnitRecord &unit, int round)
{
    Request request;
    request.command = Command::ReturnCount;
    request.unitText = QString::number(unit.unit);
    Exchanged exchanged;
    try {
        exchanged = m_connection->line.exchange(frame(request), m_options.timeoutSeconds,
                                                answerBytes(request));
    } catch (const core::PortError &error) {
        // The poll the loss cut is recorded as what it was; --no-reconnect ends as it always
        // has, with the error and no row for it.
        if (m_options.reconnect) {
            const QDateTime when = QDateTime::currentDateTime();
            recordLost(unit);
            keep(lostCsv(core::recordTime(when), unit.unit, error.message()),
                 lostLine(when.toString(QStringLiteral("HH:mm:ss.zzz")), unit.unit,
                          error.message()));
        }
        return error;
    }
    const Verdict verdict = judgeAnswer(request, exchanged.answer);
    record(unit, verdict, exchanged, link::clock());
    m_anyBad = m_anyBad || verdict.kind == Verdict::Kind::Bad;
    m_anySilent = m_anySilent || verdict.kind == Verdict::Kind::Silent;
    const QDateTime when = QDateTime::currentDateTime();
    keep(pollCsv(core::recordTime(when), request, verdict, exchanged),
         pollLine(when.toString(QStringLiteral("HH:mm:ss.zzz")), request, verdict, exchanged));
    draw(round);
    return std::nullopt;
}

// The port is closed and opened again, at once and then after a growing pause, the number
// resolved afresh each time, so that an alias is followed to the device as it is now. Each
// poll time that passes meanwhile (every --interval, at least every --timeout) is a lost poll
// of the unit whose turn it was, from `next` on. True once the port is back, with `due` the
// next poll time of the schedule: no burst of the polls missed.
bool Scan::rideOut(const core::PortError &error, double &due, qint64 next)
{
    m_connection.reset(); // RTS off, and closed
    m_lostEver = true;
    m_lostSince = link::clock();
    m_lostAt = QDateTime::currentDateTime();
    say(QStringLiteral("%1\nkvtctl: port %2 is lost; trying to open it again until it "
                       "is back (Ctrl-C to stop)")
            .arg(error.message())
            .arg(m_options.port));
    draw(m_round);
    const qsizetype units = m_records.size();
    const double spacing = std::max(m_options.intervalSeconds, m_options.timeoutSeconds);
    double nextSlot = due;
    double nextTry = link::clock();
    double retry = kFirstRetrySeconds;
    for (qint64 slot = 0;;) {
        if (core::interrupted() || timeLeft() <= 0 || outputFailed()) {
            say(QStringLiteral("port %1 was still lost when the watch ended, after %2")
                    .arg(m_options.port)
                    .arg(secondsText(link::clock() - m_lostSince)));
            return false;
        }
        const double now = link::clock();
        if (now >= nextTry) {
            try {
                connect();
                say(QStringLiteral("port %1 is back (%2) after %3")
                        .arg(m_options.port)
                        .arg(m_connection->open.port().device(),
                             secondsText(link::clock() - m_lostSince)));
                m_lostSince = -1;
                due = nextSlot;
                return true;
            } catch (const core::PortError &) {
                m_connection.reset();
                nextTry = link::clock() + retry;
                retry = std::min(retry * 2, kLongestRetrySeconds);
            }
            continue;
        }
        if (now >= nextSlot) {
            UnitRecord &unit = m_records[qsizetype((next + slot++) % units)];
            recordLost(unit);
            const QDateTime when = QDateTime::currentDateTime();
            keep(lostCsv(core::recordTime(when), unit.unit, error.message()),
                 lostLine(when.toString(QStringLiteral("HH:mm:ss.zzz")), unit.unit,
                          error.message()));
            draw(m_round);
            nextSlot += spacing;
            continue;
        }
        core::pauseUnlessInterrupted(std::min({nextTry, nextSlot, now + timeLeft()}) - now);
    }
}

int Scan::run()
{
    if (const int status = openOutputs(); status != core::kExitOk)
        return status;
    for (const int unit : m_options.units) {
        UnitRecord record;
        record.unit = unit;
        m_records.append(record);
    }
    m_terminal = onTerminal();
    m_start = link::clock();
    m_run.db = m_options.db;
    m_run.startedAt = QDateTime::currentDateTimeUtc();
    m_run.port = m_options.port;
    if (m_options.db)
        m_watched.emplace();

    // A port that never opens ends the scan at once, as it always has.
    try {
        connect();
    } catch (const core::PortError &error) {
        writeErrLine(error.message());
        return core::kExitUnavailable;
    }
    m_run.device = m_connection->open.port().device();
    QJsonObject start{
        {QStringLiteral("port"), m_options.port},
        {QStringLiteral("device"), m_run.device},
        {QStringLiteral("units"),
         QJsonArray::fromVariantList(QVariantList(m_options.units.begin(), m_options.units.end()))},
        {QStringLiteral("intervalSeconds"), m_options.intervalSeconds}};
    if (m_options.rounds > 0)
        start.insert(QStringLiteral("rounds"), m_options.rounds);
    if (m_options.forSeconds > 0)
        start.insert(QStringLiteral("forSeconds"), m_options.forSeconds);
    m_events->start(start);
    draw(1);

    // Poll n goes to unit n mod the number of units, in round n / that number + 1; a poll lost
    // with the port counts, a poll time that passed while it was lost does not.
    const qsizetype units = m_records.size();
    double due = link::clock();
    for (qint64 n = 0; m_options.rounds == 0 || n < qint64(m_options.rounds) * units;) {
        if (n > 0 && !core::pauseUnlessInterrupted(std::min(due - link::clock(), timeLeft())))
            break;
        if (core::interrupted() || timeLeft() <= 0)
            break;
        m_round = int(n / units) + 1;
        const std::optional<core::PortError> lost = poll(m_records[qsizetype(n % units)], m_round);
        ++n;
        due = link::clock() + m_options.intervalSeconds;
        // A record that can no longer be kept ends the scan.
        if (outputFailed())
            break;
        if (lost && !m_options.reconnect) {
            m_failure = lost;
            break;
        }
        if (lost && !rideOut(*lost, due, n))
            break;
    }
    return finish();
}

QString Scan::outagesText() const
{
    const watch::ScanStats &stats = m_events->stats();
    if (stats.outages() == 0)
        return {};
    return QStringLiteral("Port lost %1 %2, %3 in all, the longest %4; its lost polls count as "
                          "not answered")
        .arg(stats.outages())
        .arg(stats.outages() == 1 ? QStringLiteral("time") : QStringLiteral("times"))
        .arg(secondsText(double(stats.outageMs()) / 1000.0),
             secondsText(double(stats.longestOutageMs()) / 1000.0));
}

QJsonObject Scan::totals(int status) const
{
    qint64 polls = 0, answers = 0, silences = 0, bad = 0, lost = 0;
    for (const UnitRecord &unit : m_records) {
        polls += unit.polls;
        answers += unit.answers;
        silences += unit.silences;
        bad += unit.bad;
        lost += unit.lost;
    }
    const watch::ScanStats &stats = m_events->stats();
    QJsonObject object{
        {QStringLiteral("status"), status},
        {QStringLiteral("seconds"), std::round((link::clock() - m_start) * 1000.0) / 1000.0},
        {QStringLiteral("polls"), double(polls)},
        {QStringLiteral("answers"), double(answers)},
        {QStringLiteral("silent"), double(silences)},
        {QStringLiteral("bad"), double(bad)},
        {QStringLiteral("lost"), double(lost)},
        {QStringLiteral("outages"), double(stats.outages())},
        {QStringLiteral("lostSeconds"), double(stats.outageMs()) / 1000.0},
        {QStringLiteral("longestLostSeconds"), double(stats.longestOutageMs()) / 1000.0}};
    if (core::interrupted())
        object.insert(QStringLiteral("endedBy"), core::interruptName());
    return object;
}

int Scan::finish()
{
    m_connection.reset();
    if (m_failure)
        writeErrLine(m_failure->message());
    // What is still open is judged before the end is told: the last answers' alarm flags.
    m_events->finish();
    const bool stopped = core::interrupted();
    m_run.signalsSeen = core::interruptCount();
    // With the events on standard output, the summary goes beside the messages, as it is.
    const auto print = [this](const QString &text) {
        if (!m_eventsOnStdout) {
            standardOutput().writeLine(text);
            return;
        }
        std::fputs(qUtf8Printable(text + u'\n'), stderr);
        std::fflush(stderr);
    };
    if (!m_eventsOnStdout)
        print(QString());
    for (const QString &text : summary(m_records, link::clock() - m_start,
                                       stopped ? core::interruptName() : QString(), outagesText()))
        print(text);
    m_run.interrupted = stopped;
    if (m_watched)
        m_run.reportData = m_watched->finish();
    const bool kept = !m_options.db || keepScanSummary(m_run, m_records);

    int status = core::kExitOk;
    if (m_failure)
        status = core::kExitUnavailable;
    else if (outputFailed() || !kept)
        status = core::kExitOutputError;
    else if (stopped)
        status = interruptStatus();
    else if (m_lostEver)
        status = core::kExitPortLost;
    else
        status = m_anyBad ? core::kExitBadAnswer : m_anySilent ? core::kExitSilent : core::kExitOk;
    m_events->end(totals(status));
    if (m_eventsFile && m_eventsFile->failed() && !m_failure)
        status = core::kExitOutputError;
    if (m_csv)
        m_csv->reportLost();
    if (m_eventsFile)
        m_eventsFile->reportLost();
    if (m_eventsFd >= 0)
        link::closeFile(m_eventsFd);
    return status;
}

} // namespace

int runScan(const Options &options, link::ExchangeLog *log, const Answered &answered)
{
    Scan scan(options, log, answered);
    return scan.run();
}

} // namespace kvt::ctl
