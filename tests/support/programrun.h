#pragma once

#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kvt::test {

// What a program run in a child process left behind: whether it ended, its exit code (-1 when it
// crashed or had to be killed), its two outputs, and how long it took where the test timed it.
struct ProgramRun {
    bool ended = false; // by itself, within the bound
    int status = -1;
    QString out;
    QString err;
    qint64 ms = 0;
};

// How long a test waits for a program it runs to end: loose, for a loaded CI machine of two
// cores; the bound only stops a hang, and no test's verdict depends on it.
inline constexpr int kProgramBoundMs = 60000;

// What a test sets around a program it starts, beyond the arguments. The program has the test's
// own environment, and so its private alias folder (XDG_RUNTIME_DIR), with `environment` put
// over it and `unset` taken out of it. Its standard input is /dev/null, as under CI or cron, so
// that no run waits on a terminal; its standard output is read by the test, or goes to
// `outputFile` (such as /dev/full). Anything else (a child modifier, a pipe to another process)
// is set on the QProcess before it is started.
struct ProgramSetup {
    QList<QPair<QString, QString>> environment = {};
    QStringList unset = {};
    QString outputFile = {};
};

// The kvtctl of this build. A test that runs it names kvtctl in its PROGRAMS, which builds it
// first.
QString kvtctlPath();

// Starts the program in `process` as set up, for a test that acts while it runs (reads its
// output, signals it, kills it) and then calls finishProgram.
void startProgram(QProcess &process, const QString &program, const QStringList &arguments,
                  const ProgramSetup &setup = {});
void startKvtctl(QProcess &process, const QStringList &arguments, const ProgramSetup &setup = {});

// Waits up to boundMs for a started process to end. One that does not is killed: its run has
// status -1, no output and, as its error output, that it did not end, so that no assertion on
// its status or its output can pass by accident; so has one that could not be started.
ProgramRun finishProgram(QProcess &process, int boundMs = kProgramBoundMs);

// Starts the program as set up and finishes it, timed from its start to its end.
ProgramRun runToEnd(const QString &program, const QStringList &arguments,
                    const ProgramSetup &setup = {}, int boundMs = kProgramBoundMs);
ProgramRun runKvtctl(const QStringList &arguments, const ProgramSetup &setup = {},
                     int boundMs = kProgramBoundMs);

// A run as a failed check shows it: its status, its time where it was timed, and both outputs.
QString shown(const ProgramRun &run);

} // namespace kvt::test
