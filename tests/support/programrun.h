#pragma once

#include <QProcess>
#include <QString>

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

// Waits up to boundMs for a started process to end. One that does not is killed: its run has
// status -1, no output and, as its error output, that it did not end, so that no assertion on
// its status or its output can pass by accident.
ProgramRun finishProgram(QProcess &process, int boundMs);

} // namespace kvt::test
