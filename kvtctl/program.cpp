#include "kvtctl/program.h"

#include "core/exitstatus.h"
#include "core/interrupt.h"
#include "core/porterror.h"
#include "core/version.h"
#include "core/wholefile.h"
#include "ctl/commandline.h"
#include "ctl/exitstatus.h"
#include "ctl/logwiring.h"
#include "ctl/output.h"
#include "ctl/reporthelper.h"
#include "ctl/scan.h"
#include "ctl/single.h"
#include "link/exchangelog.h"
#include "link/logfile.h"
#include "link/portlist.h"
#include "records/databaseurl.h"
#include "station/commandline.h"
#include "station/junitfile.h"
#include "station/recordscommand.h"
#include "station/testcommand.h"

#include <cstdio>
#include <memory>

namespace kvt::kvtctl {

namespace {

// Whether an end signal that came late turns a status of 0 into its own: not where the command
// says itself whether a signal stopped it (test, scan and the line's commands). Test's and
// scan's follow their records, so that a signal during the record's write changes neither.
enum class Judged { ByEnd, ByRecord };

// The status once every output has had its say: an output that could not be written is a
// failure of its own, after a port error.
int finished(int status, qint64 lostLogRows = 0, Judged judged = Judged::ByEnd)
{
    ctl::Output &output = ctl::standardOutput();
    output.reportLost();
    if (status == core::kExitUnavailable || status == core::kExitUsage)
        return status;
    if (output.failed() || lostLogRows > 0)
        return core::kExitOutputError;
    if (status == core::kExitOk && core::interrupted() && judged == Judged::ByEnd)
        return ctl::interruptStatus();
    return status;
}

// Opens --log (none without a file); false, after saying why, with the status to end with.
bool openLogFile(const QString &file, const ctl::Answered &answered,
                 std::unique_ptr<link::ExchangeLog> &log, int &status)
{
    try {
        log = ctl::openLog(file, answered);
        return true;
    } catch (const link::ExchangeLogError &error) {
        ctl::writeErrLine(QString::fromStdString(error.what()));
        status = error.otherRecord ? core::kExitUsage : core::kExitOutputError;
        return false;
    }
}

// The log's rows still on their way to a pipe have a moment more, and are then given up: how
// many were.
qint64 closeLog(const std::unique_ptr<link::ExchangeLog> &log)
{
    if (!log)
        return 0;
    log->close();
    return log->lostRows();
}

// test and records: the test station's commands, with a command line of their own.
// The files of a station's run that its JUnit must not replace.
QList<station::RunFile> runFiles(const station::StationOptions &options)
{
    QList<station::RunFile> files{{QStringLiteral("the --log file"), options.logFile},
                                  {QStringLiteral("the plan"), options.planFile}};
    if (options.db && !options.db->remote())
        files.append({QStringLiteral("the database"), options.db->path});
    // Where a test's record waits, or is read from without --db.
    files.append({QStringLiteral("the station's own database"), records::localDatabase().path});
    return files;
}

int runStation(const QStringList &arguments)
{
    const core::Parsed<station::StationOptions> parsed =
        station::parseStationCommandLine(arguments);
    if (!parsed.ok()) {
        ctl::writeErrLine(parsed.error);
        std::fputs("Try 'kvtctl --help'.\n", stderr);
        return core::kExitUsage;
    }
    switch (parsed.value.action) {
    case station::StationOptions::Action::Help:
        ctl::standardOutput().write(ctl::helpText().toUtf8());
        return finished(core::kExitOk);
    case station::StationOptions::Action::PrintPlan:
        return finished(station::printPlan(parsed.value));
    default:
        break;
    }
    if (const QString &junit = parsed.value.junitFile; !junit.isEmpty()) {
        if (const QString refusal = station::junitRefusal(junit, runFiles(parsed.value));
            !refusal.isEmpty()) {
            ctl::writeErrLine(refusal);
            return core::kExitUsage;
        }
    }
    switch (parsed.value.action) {
    case station::StationOptions::Action::Test: {
        const auto answered = std::make_shared<QByteArray>();
        std::unique_ptr<link::ExchangeLog> log;
        int status = core::kExitOk;
        if (!openLogFile(parsed.value.logFile, answered, log, status))
            return status;
        status = station::runTest(parsed.value, log.get(), answered);
        return finished(status, closeLog(log), Judged::ByRecord);
    }
    case station::StationOptions::Action::Records:
        return finished(station::runRecords(parsed.value));
    case station::StationOptions::Action::Sync:
        return finished(station::runSync(parsed.value));
    default:
        break;
    }
    return core::kExitUsage;
}

} // namespace

int runKvtctl(const QStringList &arguments)
{
    if (station::isStationCommand(arguments))
        return runStation(arguments);
    const core::Parsed<ctl::Options> parsed = ctl::parseCommandLine(arguments);
    if (!parsed.ok()) {
        ctl::writeErrLine(parsed.error);
        std::fputs("Try 'kvtctl --help'.\n", stderr);
        return core::kExitUsage;
    }
    const ctl::Options &options = parsed.value;
    switch (options.action) {
    case ctl::Action::Help:
        ctl::standardOutput().write(ctl::helpText().toUtf8());
        return finished(core::kExitOk);
    case ctl::Action::Version:
        ctl::standardOutput().writeLine(QStringLiteral("kvtctl ") + QLatin1String(kVersion));
        return finished(core::kExitOk);
    case ctl::Action::Ports:
        ctl::standardOutput().write(link::portTable(link::listPorts()).toUtf8());
        return finished(core::kExitOk);
    case ctl::Action::Report:
        return ctl::runReportHelper(options.reportArguments);
    default:
        break;
    }

    // The two records take rows of their own kinds; in one file they would mix.
    if (!options.csvFile.isEmpty() && !options.logFile.isEmpty() &&
        core::sameFile(options.csvFile, options.logFile)) {
        ctl::writeErrLine(
            QStringLiteral("--log and --csv name the same file, %1; give each its own")
                .arg(options.csvFile));
        return core::kExitUsage;
    }
    for (const QString *other : {&options.csvFile, &options.logFile}) {
        if (!options.eventsFile.isEmpty() && options.eventsFile != u"-" && !other->isEmpty() &&
            core::sameFile(options.eventsFile, *other)) {
            ctl::writeErrLine(
                QStringLiteral("--events and --%1 name the same file, %2; give each its own")
                    .arg(other == &options.csvFile ? QStringLiteral("csv") : QStringLiteral("log"),
                         options.eventsFile));
            return core::kExitUsage;
        }
    }
    const auto answered = std::make_shared<QByteArray>();
    std::unique_ptr<link::ExchangeLog> log;
    int status = core::kExitUnavailable;
    if (!openLogFile(options.logFile, answered, log, status))
        return status;
    core::watchInterrupts();
    status = core::kExitUnavailable;
    try {
        status = options.action == ctl::Action::Scan ? ctl::runScan(options, log.get(), answered)
                                                     : ctl::runSingle(options, log.get(), answered);
    } catch (const core::PortError &error) {
        ctl::writeErrLine(error.message());
    }
    return finished(status, closeLog(log), Judged::ByRecord);
}

} // namespace kvt::kvtctl
