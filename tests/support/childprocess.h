#pragma once

#include "window/programwindow.h"
#include "window/runprogram.h"

#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTest>

#include <functional>
#include <memory>

class QApplication;

namespace kvt::test {

// A test that must watch a program end its process runs its own test program again as a child,
// with a scenario named in an environment variable: the child builds the window on the real
// serial port and drives it as a user would, and the parent looks at the exit status, the
// output and the line. A test program names the scenarios it may run; the sets of the single
// and network testers and of the reliability suite have names of their own, so that one test
// program can offer them together.

// One scenario: what the child does, from its main() on; its result is the exit status.
struct Scenario {
    const char *name;
    std::function<int(int argc, char *argv[])> run;
};
using Scenarios = QList<Scenario>;

// True in the child; main() then hands over to the scenario instead of the tests.
bool isChildRun();
// The scenario this child runs.
QString childScenario();
// Runs the scenario this child is asked for; an unknown name ends it with status 2.
int runChildScenario(int argc, char *argv[], const Scenarios &scenarios);

// The main() of a test program that runs children: the scenario in a child, else the tests.
template <typename Application, typename Test>
int testMain(int argc, char *argv[], const Scenarios &scenarios)
{
    if (isChildRun())
        return runChildScenario(argc, argv, scenarios);
    Application app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

// A scenario that starts the program through runProgram, as its main() does, and then drives
// its window. A failure's message goes to standard error only: no message box waits for a
// person.
std::function<int(int argc, char *argv[])> drivingProgram(const window::Program &program,
                                                          window::AfterShow drive);
// The same for a drive that takes the program's own window class.
template <typename Window>
std::function<int(int argc, char *argv[])> driving(const window::Program &program,
                                                   int (*drive)(Window &window))
{
    return drivingProgram(program, [drive](window::ProgramWindow &window) {
        return drive(static_cast<Window &>(window));
    });
}

// Stands in for the person who reads a message box and clicks OK: each box that comes up is
// printed as "box: <the text it shows>" and accepted.
void readMessageBoxes(QApplication &app);

// What a child prints, and the status it ends with, when a handler returned that should have
// ended the program.
inline constexpr char kHandlerReturned[] = "handler returned";
int handlerReturned();

struct ChildResult {
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

// A child run that the test watches while it runs: to act on the line or on the machine at
// the moment the child reports a state. It inherits XDG_RUNTIME_DIR, and so the aliases, and
// runs on the offscreen platform. Killed if still running when this goes.
class RunningChild {
public:
    RunningChild(const char *scenario, const QList<QPair<QString, QString>> &environment);
    ~RunningChild();
    RunningChild(const RunningChild &) = delete;
    RunningChild &operator=(const RunningChild &) = delete;

    // Waits until the child has printed the line; false when it ended or took too long.
    bool waitForLine(const QString &line, int timeoutMs = 20000);
    // Waits for the child to end (it is killed after the timeout).
    ChildResult finish(int timeoutMs = 30000);
    // A line on the child's standard input, for a child that waits for one.
    void send(const QString &line);
    qint64 processId() const { return m_process->processId(); }

private:
    std::unique_ptr<QProcess> m_process;
    QString m_out;
};

// Runs the child with the scenario and the extra environment and waits for it to end.
ChildResult runChild(const char *scenario, const QList<QPair<QString, QString>> &environment,
                     int timeoutMs = 30000);

} // namespace kvt::test
