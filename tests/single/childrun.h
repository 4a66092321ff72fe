#pragma once

#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>

namespace kvt::test {

// A test that must watch the single-unit tester end its process runs its own program again as
// a child, with a scenario named in an environment variable: the child builds the window on
// the real serial port, loads it and drives it as a user would, and the parent looks at the
// exit status, the output and the line.

// True in the child; main() then hands over to RunChildScenario instead of the tests.
bool IsChildRun();
int RunChildScenario(int argc, char *argv[]);

struct ChildResult {
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the child with the scenario and the extra environment and waits for it to end (it is
// killed after the timeout). It inherits XDG_RUNTIME_DIR, and so the aliases.
ChildResult RunChild(const QString &scenario, const QList<QPair<QString, QString>> &environment,
                     int timeoutMs = 30000);

// Scenarios and the variables they read.
// KVT_END ("exit" or "close") during the reply wait of KVT_COMMAND ("Command1", ...).
inline constexpr char kEndDuringWait[] = "end-during-wait";
// One Return Count, with KVT_PORT_TEXT typed into the port box first if it is set; prints
// "text1 <bytes>", "counts <c1>,...,<c8>" and "alarms <eight 0 or 1>".
inline constexpr char kReturnCount[] = "return-count";

// What a child prints when a handler returned that should have ended the program.
inline constexpr char kHandlerReturned[] = "handler returned";

} // namespace kvt::test
