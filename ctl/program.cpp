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

#include <cstdio>
#include <memory>

namespace kvt::ctl {

namespace {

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
    case StationOptions::Action::Test:
        return finished(runTest(parsed.value));
    case StationOptions::Action::Records:
        return finished(runRecords(parsed.value));
    case StationOptions::Action::Sync:
        return finished(runSync(parsed.value));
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
    const auto answered = std::make_shared<QByteArray>();
    std::unique_ptr<ExchangeLog> log;
    try {
        log = openLog(options, answered);
    } catch (const ExchangeLogError &error) {
        writeErrLine(QString::fromStdString(error.what()));
        return error.otherRecord ? kExitUsage : kExitOutputError;
    }
    watchInterrupts();
    int status = kExitPortError;
    try {
        status = options.action == Action::Scan ? runScan(options, log.get(), answered)
                                                : runSingle(options, log.get(), answered);
    } catch (const PortError &error) {
        writeErrLine(error.message());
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
