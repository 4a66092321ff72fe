#include "ctl/program.h"

#include "core/porterror.h"
#include "core/version.h"
#include "ctl/commandline.h"
#include "ctl/exitstatus.h"
#include "ctl/interrupt.h"
#include "ctl/logwiring.h"
#include "ctl/output.h"
#include "ctl/recordscommand.h"
#include "ctl/reporthelper.h"
#include "ctl/scan.h"
#include "ctl/single.h"
#include "ctl/stationcommandline.h"
#include "ctl/stationoutput.h"
#include "ctl/testcommand.h"
#include "link/exchangelog.h"
#include "link/logfile.h"
#include "link/portlist.h"
#include "records/databaseurl.h"

#include <cstdio>
#include <memory>

namespace kvt::ctl {

namespace {

// Whether an end signal that came late turns a status of 0 into its own: not where the command
// says itself whether a signal stopped it (test, scan and the line's commands). Test's and
// scan's follow their records, so that a signal during the record's write changes neither.
enum class Judged { ByEnd, ByRecord };

// The status once every output has had its say: an output that could not be written is a
// failure of its own, after a port error.
int finished(int status, qint64 lostLogRows = 0, Judged judged = Judged::ByEnd)
{
    Output &output = standardOutput();
    output.reportLost();
    if (status == kExitPortError || status == kExitUsage)
        return status;
    if (output.failed() || lostLogRows > 0)
        return kExitOutputError;
    if (status == kExitOk && interrupted() && judged == Judged::ByEnd)
        return interruptStatus();
    return status;
}

// Opens --log (none without a file); false, after saying why, with the status to end with.
bool openLogFile(const QString &file, const Answered &answered, std::unique_ptr<ExchangeLog> &log,
                 int &status)
{
    try {
        log = openLog(file, answered);
        return true;
    } catch (const ExchangeLogError &error) {
        writeErrLine(QString::fromStdString(error.what()));
        status = error.otherRecord ? kExitUsage : kExitOutputError;
        return false;
    }
}

// The log's rows still on their way to a pipe have a moment more, and are then given up: how
// many were.
qint64 closeLog(const std::unique_ptr<ExchangeLog> &log)
{
    if (!log)
        return 0;
    log->close();
    return log->lostRows();
}

// test and records: the test station's commands, with a command line of their own.
// The files of a station's run that its JUnit must not replace.
QList<RunFile> runFiles(const StationOptions &options)
{
    QList<RunFile> files{{QStringLiteral("the --log file"), options.logFile},
                         {QStringLiteral("the plan"), options.planFile}};
    if (!options.dbText.isEmpty()) {
        const records::DatabaseUrl url = records::parseDatabaseUrl(options.dbText).value;
        if (!url.remote())
            files.append({QStringLiteral("the database"), url.path});
    }
    // Where a test's record waits, or is read from without --db.
    files.append({QStringLiteral("the station's own database"), records::localDatabase().path});
    return files;
}

int runStation(const QStringList &arguments)
{
    const Parsed<StationOptions> parsed = parseStationCommandLine(arguments);
    if (!parsed.ok()) {
        writeErrLine(parsed.error);
        std::fputs("Try 'kvtctl --help'.\n", stderr);
        return kExitUsage;
    }
    switch (parsed.value.action) {
    case StationOptions::Action::Help:
        standardOutput().write(helpText().toUtf8());
        return finished(kExitOk);
    case StationOptions::Action::PrintPlan:
        return finished(printPlan(parsed.value));
    default:
        break;
    }
    if (const QString &junit = parsed.value.junitFile; !junit.isEmpty()) {
        if (const QString refusal = junitRefusal(junit, runFiles(parsed.value));
            !refusal.isEmpty()) {
            writeErrLine(refusal);
            return kExitUsage;
        }
    }
    switch (parsed.value.action) {
    case StationOptions::Action::Test: {
        const auto answered = std::make_shared<QByteArray>();
        std::unique_ptr<ExchangeLog> log;
        int status = kExitOk;
        if (!openLogFile(parsed.value.logFile, answered, log, status))
            return status;
        status = runTest(parsed.value, log.get(), answered);
        return finished(status, closeLog(log), Judged::ByRecord);
    }
    case StationOptions::Action::Records:
        return finished(runRecords(parsed.value));
    case StationOptions::Action::Sync:
        return finished(runSync(parsed.value));
    default:
        break;
    }
    return kExitUsage;
}

} // namespace

int runKvtctl(const QStringList &arguments)
{
    if (isStationCommand(arguments))
        return runStation(arguments);
    const Parsed<Options> parsed = parseCommandLine(arguments);
    if (!parsed.ok()) {
        writeErrLine(parsed.error);
        std::fputs("Try 'kvtctl --help'.\n", stderr);
        return kExitUsage;
    }
    const Options &options = parsed.value;
    switch (options.action) {
    case Action::Help:
        standardOutput().write(helpText().toUtf8());
        return finished(kExitOk);
    case Action::Version:
        standardOutput().writeLine(QStringLiteral("kvtctl ") + QLatin1String(kVersion));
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
        writeErrLine(QStringLiteral("--log and --csv name the same file, %1; give each its own")
                         .arg(options.csvFile));
        return kExitUsage;
    }
    for (const QString *other : {&options.csvFile, &options.logFile}) {
        if (!options.eventsFile.isEmpty() && options.eventsFile != u"-" && !other->isEmpty() &&
            logfile::sameFile(options.eventsFile, *other)) {
            writeErrLine(
                QStringLiteral("--events and --%1 name the same file, %2; give each its own")
                    .arg(other == &options.csvFile ? QStringLiteral("csv") : QStringLiteral("log"),
                         options.eventsFile));
            return kExitUsage;
        }
    }
    const auto answered = std::make_shared<QByteArray>();
    std::unique_ptr<ExchangeLog> log;
    int status = kExitPortError;
    if (!openLogFile(options.logFile, answered, log, status))
        return status;
    watchInterrupts();
    status = kExitPortError;
    try {
        status = options.action == Action::Scan ? runScan(options, log.get(), answered)
                                                : runSingle(options, log.get(), answered);
    } catch (const PortError &error) {
        writeErrLine(error.message());
    }
    return finished(status, closeLog(log), Judged::ByRecord);
}

} // namespace kvt::ctl
