/*
 * Runs one test plan against one unit and turns the result into a verdict, a stored record and an
 * exit status. runTest fills a single TestRecord as it goes: plan and names first, then the steps
 * a TestRunner makes over the port, then the outcome. That record feeds the verdict line, the
 * database, the JSON output and the JUnit file, in that order. printPlan shares loadPlan with it
 * and opens no port. A plan that cannot be used ends either command before a record exists.
 */
#include "station/testcommand.h"
#include "ctl/output.h"

#include "core/exitstatus.h"
#include "core/interrupt.h"
#include "core/porterror.h"
#include "core/safetext.h"
#include "core/version.h"
#include "ctl/exchange.h"
#include "ctl/exitstatus.h"
#include "ctl/openport.h"
#include "ctl/terminal.h"
#include "records/recordkeeping.h"
#include "station/junitfile.h"
#include "station/recordoutput.h"
#include "station/testplan.h"
#include "station/testrunner.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSysInfo>

#include <csignal>
#include <optional>

namespace kvt::station {

namespace {

using records::Outcome;
using records::StepRecord;
using records::TestRecord;

int exitStatus(Outcome outcome, bool portFailed, bool neverAnswered)
{
    // Asked before the outcome, because runTest records a failed port as Outcome::Error too, and
    // the outcome alone could not tell it from a silent unit.
    if (portFailed)
        return core::kExitUnavailable;
    switch (outcome) {
    case Outcome::Pass:
        return core::kExitOk;
    case Outcome::Fail:
        return core::kExitBadAnswer;
    case Outcome::Aborted:
        return ctl::interruptStatus();
    case Outcome::Error:
        return neverAnswered ? core::kExitSilent : core::kExitUnavailable;
    }
    // The switch has no default, so a compiler that checks enum switches can point out a new
    // Outcome.
    return core::kExitUnavailable;
}

// A step's line: "  reset-all          pass  0000 0001 ... (acknowledged, then ...)". Its
// texts carry a unit's answer and a plan's values: shown as safeText() shows them.
QString stepLine(const StepRecord &step)
{
    // Negative widths pad on the right and cut nothing: "reset-all" has 9 characters and gets 9
    // spaces to fill 18. safeText() comes before the padding, so the width counts the text as
    // shown.
    QString line =
        QStringLiteral("  %1 %2").arg(core::safeText(step.name), -18).arg(step.verdict, -8);
    if (step.verdict == u"skipped")
        return line + core::safeText(step.message);
    // Joined from a list so that a missing value or limit leaves no stray space.
    QStringList parts;
    if (!step.measured.isEmpty())
        parts << step.measured;
    if (!step.limit.isEmpty())
        parts << QStringLiteral("(%1)").arg(step.limit);
    line += core::safeText(parts.join(u' '));
    if (!step.message.isEmpty())
        line += QStringLiteral("\n      ") + core::safeText(step.message);
    return line;
}

// `failed` matters for Fail only. Error and Aborted show record.problem, which must be filled in
// before this is called.
QString verdictLine(const TestRecord &record, const QStringList &failed)
{
    switch (record.outcome) {
    case Outcome::Pass:
        return QStringLiteral("PASS");
    case Outcome::Fail:
        return QStringLiteral("FAIL: ") + core::safeText(failed.join(QStringLiteral(", ")));
    case Outcome::Error:
        return QStringLiteral("ERROR: ") + core::safeText(record.problem);
    case Outcome::Aborted:
        return QStringLiteral("ABORTED: ") + core::safeText(record.problem);
    }
    return {};
}

} // namespace

// Gives the plan together with the bytes that the record's text and hash are made from. The
// built-in plan has no file, so planJson() supplies its bytes.
core::Parsed<LoadedPlan> loadPlan(const QString &file)
{
    if (file.isEmpty()) {
        const TestPlan plan = defaultPlan();
        return {{plan, planJson(plan)}, {}};
    }
    QFile input(file);
    // A plan is a few hundred bytes; a bigger file is no plan.
    constexpr qint64 kMaxPlanBytes = 1 << 20;
    if (!input.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("cannot read the plan %1: %2").arg(file, input.errorString())};
    // One byte more than the limit is asked for: a file of exactly 1048576 bytes passes, and a
    // longer one shows itself by the extra byte without being read whole.
    const QByteArray text = input.read(kMaxPlanBytes + 1);
    if (text.size() > kMaxPlanBytes)
        return {{}, QStringLiteral("%1: a plan file is at most 1 MiB").arg(file)};
    const core::Parsed<TestPlan> parsed = parsePlan(text);
    if (!parsed.ok())
        return {{}, QStringLiteral("%1: %2").arg(file, parsed.error)};
    return {{parsed.value, text}, {}};
}

// The plan is parsed and written anew, so keys that the file left out appear with the values a
// test would use.
int printPlan(const StationOptions &options)
{
    const core::Parsed<LoadedPlan> loaded = loadPlan(options.planFile);
    if (!loaded.ok()) {
        ctl::writeErrLine(loaded.error);
        return core::kExitUsage;
    }
    return ctl::writeOut(QString::fromUtf8(planJson(loaded.value.plan))) ? core::kExitOk
                                                                         : core::kExitOutputError;
}

int runTest(const StationOptions &options, link::ExchangeLog *log, const ctl::Answered &answered)
{
    const core::Parsed<LoadedPlan> read = loadPlan(options.planFile);
    if (!read.ok()) {
        ctl::writeErrLine(read.error);
        return core::kExitUsage;
    }
    const LoadedPlan &loaded = read.value;
    const std::optional<records::DatabaseUrl> &db = options.db;

    TestRecord record;
    record.id = records::newRecordId();
    record.startedAt = QDateTime::currentDateTimeUtc();
    // The test's length on a clock that is never set back: its end is its start and that.
    QElapsedTimer length;
    length.start();
    record.station = options.station.isEmpty() ? QSysInfo::machineHostName() : options.station;
    record.operatorName =
        options.operatorName.isEmpty() ? records::operatorByDefault() : options.operatorName;
    record.serial = options.serial;
    record.unit = options.unitText;
    record.port = options.port;
    record.programVersion = QString::fromLatin1(kVersion);
    // Text and hash come from the same bytes, so the hash belongs to the plan kept beside it.
    record.planText = planText(loaded.text);
    record.planHash = planHash(loaded.text);

    // `live` allows a line to be redrawn, which needs a terminal. `lines` allows text for people
    // at all; with --json standard output holds the JSON object alone.
    const bool live = !options.json && ctl::onTerminal();
    const bool lines = !options.json;
    bool portFailed = false;
    core::watchInterrupts();
    if (lines)
        ctl::writeOutLine(QStringLiteral("kvtctl test: unit %1 on port %2, plan %3%4")
                              .arg(options.unitText)
                              .arg(options.port)
                              .arg(loaded.plan.name.isEmpty() ? QStringLiteral("(unnamed)")
                                                              : core::safeText(loaded.plan.name),
                                   options.serial.isEmpty() ? QString()
                                                            : QStringLiteral(", serial ") +
                                                                  core::safeText(options.serial)));

    // Declared outside the try, so that the runner's steps can still be read after a PortError.
    // The runner stays empty when the port could not be opened.
    std::optional<TestRunner> runner;
    std::optional<ctl::OpenPort> open;
    std::optional<ctl::StrictExchange> line;
    try {
        open.emplace(options.port);
        record.device = open->port().device();
        line.emplace(open->port(), options.rs485);
        ctl::logTo(log, answered, *line, open->port(), options.port);
        runner.emplace(*line, options.unitText, options.timeoutSeconds);
        runner->setProgress(
            [live](const QString &name) {
                if (live)
                    ctl::writeOut(QStringLiteral("  %1 ...").arg(name, -18));
            },
            [live, lines](const StepRecord &step) {
                // The step's name was written without a line end. \r returns to its start and ESC
                // [ K erases it, so the result takes its place.
                if (live)
                    ctl::writeOut(QStringLiteral("\r\x1b[K"));
                if (lines)
                    ctl::writeOutLine(stepLine(step));
            });
        runner->run(loaded.plan);
    } catch (const core::PortError &error) {
        // A port error ends the run, not the command: the record is still made and kept, with this
        // text as its problem.
        portFailed = true;
        record.problem = error.message();
        if (live)
            ctl::writeOut(QStringLiteral("\r\x1b[K"));
    }
    // Destroyed here and not at the return, so that the port is not held while the database and
    // files are written.
    open.reset();
    record.endedAt = record.startedAt.addMSecs(length.elapsed());

    QStringList failed;
    if (runner) {
        record.steps = runner->steps();
        failed = runner->failedSteps();
    }
    // The order protects the dereference: without a PortError the runner was made, with one it may
    // be empty.
    record.outcome = portFailed ? Outcome::Error : runner->outcome();
    if (record.outcome == Outcome::Error && record.problem.isEmpty())
        record.problem = QStringLiteral("unit %1 never answered").arg(options.unitText);
    if (record.outcome == Outcome::Aborted)
        record.problem = QStringLiteral("stopped by signal %1 before the plan's end")
                             .arg(core::interruptSignal() == 0 ? SIGINT : core::interruptSignal());
    if (portFailed)
        ctl::writeErrLine(record.problem);

    // The verdict is out before the record is kept, however long the database takes. The
    // status is the record's: an end signal during its write changes neither.
    int status = exitStatus(record.outcome, portFailed, runner && runner->neverAnswered());
    // A signal that stopped the run is already in this count, so keepTest() can tell it from one
    // that comes during the write.
    const int seen = core::interruptCount();
    bool written = true;
    if (!options.json)
        written = ctl::writeOutLine(verdictLine(record, failed));
    const records::Kept kept = keepTest(record, db, seen);
    if (options.json) {
        // The object tells where the record went, so it can be printed only after keepTest(),
        // unlike the verdict line.
        QJsonObject object = testRecordJson(record);
        object.insert(QStringLiteral("recordKept"), kept.stored);
        object.insert(QStringLiteral("recordWaiting"), kept.waiting);
        object.insert(QStringLiteral("database"), kept.where);
        written =
            ctl::writeOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
    }
    if (!kept.stored) {
        ctl::writeErrLine(
            QStringLiteral("the record %1 was not kept: %2").arg(record.id, kept.problem));
        // Replaces the test's own status: even a PASS does not end with kExitOk when its record
        // was not kept. A record that waits leaves the status alone.
        status = core::kExitOutputError;
    } else if (kept.waiting) {
        ctl::writeErrLine(QStringLiteral("%1\nkvtctl: the record %2 waits in %3; send it with "
                                         "kvtctl records sync --db URL")
                              .arg(kept.problem, record.id, kept.where));
    } else if (lines) {
        // `written` stands last so that this line is tried even after an earlier write failed, and
        // that failure is still remembered.
        written =
            ctl::writeOutLine(
                QStringLiteral("record %1 in %2").arg(record.id, core::safeText(kept.where))) &&
            written;
    }
    if (!options.junitFile.isEmpty()) {
        QString error;
        if (!writeFile(options.junitFile, junitXml({record}), &error)) {
            ctl::writeErrLine(QStringLiteral("cannot write %1: %2").arg(options.junitFile, error));
            status = core::kExitOutputError;
        }
    }
    // After an end signal a failed write does not count, and the status set so far stands.
    if (!written && !core::interrupted())
        status = core::kExitOutputError;
    return status;
}

} // namespace kvt::station
