/*
 * Runs programs as child processes and turns how they ended into a ProgramRun. startProgram sets
 * up and starts the caller's QProcess, finishProgram waits for it and collects its outputs, and
 * runToEnd joins the two with a clock around them. The kvtctl variants only supply the path
 * compiled in as KVTCTL_PATH.
 */
#include "tests/support/programrun.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace kvt::test {

QString kvtctlPath()
{
    return QStringLiteral(KVTCTL_PATH);
}

void startProgram(QProcess &process, const QString &program, const QStringList &arguments,
                  const ProgramSetup &setup)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removal comes first, so a name that is in both lists ends up set.
    for (const QString &name : setup.unset)
        environment.remove(name);
    for (const auto &[name, value] : setup.environment)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!setup.outputFile.isEmpty())
        process.setStandardOutputFile(setup.outputFile);
    process.start(program, arguments);
}

void startKvtctl(QProcess &process, const QStringList &arguments, const ProgramSetup &setup)
{
    startProgram(process, kvtctlPath(), arguments, setup);
}

ProgramRun finishProgram(QProcess &process, int boundMs)
{
    ProgramRun run;
    // A program that is not there, or may not be run, never ran: no status of its.
    if (process.error() == QProcess::FailedToStart) {
        run.err =
            QStringLiteral("%1 did not start: %2").arg(process.program(), process.errorString());
        return run;
    }
    // One that ended already, while the test read its output, has ended within the bound.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(boundMs)) {
        // kill() does not wait, so the second wait lets the process end before its QProcess can be
        // destroyed.
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("%1 did not end within %2 ms")
                      .arg(QFileInfo(process.program()).fileName())
                      .arg(boundMs);
        return run;
    }
    run.ended = true;
    // The exit code means nothing after a crash, so -1 replaces it; ended stays true, which tells
    // a crash from a run that was killed here.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

ProgramRun runToEnd(const QString &program, const QStringList &arguments, const ProgramSetup &setup,
                    int boundMs)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    startProgram(process, program, arguments, setup);
    ProgramRun run = finishProgram(process, boundMs);
    // For a run that did not end, ms stays 0 and shown() leaves the time out.
    if (run.ended)
        run.ms = clock.elapsed();
    return run;
}

ProgramRun runKvtctl(const QStringList &arguments, const ProgramSetup &setup, int boundMs)
{
    return runToEnd(kvtctlPath(), arguments, setup, boundMs);
}

QString shown(const ProgramRun &run)
{
    const QString time = run.ms > 0 ? QStringLiteral(" after %1 ms").arg(run.ms) : QString();
    // The texts go in last, through one arg() call, so that a "%1" in the program's own output is
    // not taken for a placeholder.
    return QStringLiteral("status %1%2\n--- out:\n%3--- err:\n%4")
        .arg(run.status)
        .arg(time, run.out, run.err);
}

} // namespace kvt::test
