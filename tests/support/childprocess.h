#pragma once

#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>

namespace kvt::test {

// A test that must watch a program end its process runs its own test program again as a child,
// with a scenario named in an environment variable: the child builds the window on the real
// serial port and drives it as a user would, and the parent looks at the exit status, the
// output and the line.

// True in the child; main() then hands over to the scenario instead of the tests.
bool isChildRun();
QString childScenario();

struct ChildResult {
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the child with the scenario and the extra environment and waits for it to end (it is
// killed after the timeout). It inherits XDG_RUNTIME_DIR, and so the aliases.
ChildResult runChild(const QString &scenario, const QList<QPair<QString, QString>> &environment,
                     int timeoutMs = 30000);

// What a child prints, and the status it ends with, when a handler returned that should have
// ended the program.
inline constexpr char kHandlerReturned[] = "handler returned";
int handlerReturned();

} // namespace kvt::test
