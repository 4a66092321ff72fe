/*
 * Runs one unit through the plan and returns its record, also when the port fails. The record's
 * identity, inputs and plan are filled in before the port is opened, so a port error still leaves
 * a record of what was attempted. The runner is declared outside the try block so that the steps
 * it holds can be read after such an error.
 */
#include "linescreen/stationtest.h"

#include "core/porterror.h"
#include "core/version.h"
#include "ctl/exchange.h"
#include "ctl/openport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSysInfo>

#include <optional>

namespace kvt::linescreen {

using records::Outcome;
using records::TestRecord;

int StationPlan::stepCount() const
{
    // A plan step may be recorded under several names, so names are counted; the window's progress
    // bar takes this as its maximum.
    int count = 0;
    for (const station::PlanStep &step : plan.steps)
        count += int(station::recordedStepNames(step).size());
    return count;
}

TestRecord runStationTest(const StationSettings &settings, const StationPlan &plan,
                          const UnitUnderTest &unit, const TestProgress &progress)
{
    const station::StationOptions &line = settings.line;
    TestRecord record;
    record.id = records::newRecordId();
    record.startedAt = QDateTime::currentDateTimeUtc();
    QElapsedTimer length;
    length.start();
    // StationWorker falls back the same way and filters its history by this name; were they to
    // differ, the station's own tests would be missing there.
    record.station = line.station.isEmpty() ? QSysInfo::machineHostName() : line.station;
    record.operatorName = unit.operatorName;
    record.serial = unit.serial;
    record.attempt = unit.attempt;
    record.unit = line.unitText;
    record.port = line.port;
    record.programVersion = QString::fromLatin1(kVersion);
    record.planText = station::planText(plan.text);
    record.planHash = station::planHash(plan.text);

    std::optional<station::TestRunner> runner;
    bool portFailed = false;
    try {
        // Opened for this test alone: an adapter replugged, or a simulator started again,
        // between two units is found anew.
        ctl::OpenPort open(line.port);
        record.device = open.port().device();
        ctl::StrictExchange exchange(open.port(), line.rs485);
        runner.emplace(exchange, line.unitText, line.timeoutSeconds);
        runner->setProgress(progress.started, progress.finished);
        runner->setStopAsked(progress.stop);
        runner->run(plan.plan);
    } catch (const core::PortError &error) {
        portFailed = true;
        record.problem = error.message();
    }
    // Derived from the measured length, so a clock set during the test cannot put the end before
    // the start.
    record.endedAt = record.startedAt.addMSecs(length.elapsed());
    if (runner)
        record.steps = runner->steps();
    record.outcome = portFailed || !runner ? Outcome::Error : runner->outcome();
    if (record.outcome == Outcome::Error && record.problem.isEmpty())
        record.problem = QStringLiteral("unit %1 never answered").arg(line.unitText);
    if (record.outcome == Outcome::Aborted)
        record.problem = QStringLiteral("aborted by the operator before the plan's end");
    return record;
}

} // namespace kvt::linescreen
