#include "tests/support/programrun.h"

#include <QFileInfo>

namespace kvt::test {

ProgramRun finishProgram(QProcess &process, int boundMs)
{
    ProgramRun run;
    // One that ended already, while the test read its output, has ended within the bound.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(boundMs)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("%1 did not end within %2 ms")
                      .arg(QFileInfo(process.program()).fileName())
                      .arg(boundMs);
        return run;
    }
    run.ended = true;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace kvt::test
