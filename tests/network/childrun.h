#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>

namespace kvt::test {

// A test program that must watch the network tester end its process runs itself again as a
// child, with the scenario named in an environment variable; the child builds the window on
// the real serial port and drives it, and the parent looks at the status, the output and the
// line.

// True in the child; main() then hands over to RunChildScenario instead of the tests.
bool IsChildRun();
int RunChildScenario(int argc, char *argv[]);

struct ChildResult {
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs this program as a child with the scenario and the extra environment, and waits for it
// to end (killed after the timeout). The child inherits XDG_RUNTIME_DIR and so the aliases.
ChildResult RunChild(const QString &scenario, const QList<QPair<QString, QString>> &environment,
                     int timeoutMs = 30000);

// Scenarios and the environment variables they read.
// KVT_END: "exit", "close" or "exit-inside-calibrate"
inline constexpr char kScanThenEnd[] = "scan-then-end";
inline constexpr char kFirstCommand[] =
    "first-command"; // KVT_PORT_TEXT, KVT_COMMAND ("Command1", ...)
inline constexpr char kScanReplies[] =
    "scan-replies"; // KVT_UNITS, KVT_POLLS: prints "reply <bytes>" per poll

// What a child prints when a handler returned that should have ended the program.
inline constexpr char kHandlerReturned[] = "handler returned";

} // namespace kvt::test
