#pragma once

#include <QProcess>

namespace kvt::bench {

// Ends a helper the benchmark started (the simulator, the X server): asks it to stop, and
// kills it if it has not within five seconds.
inline void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished();
}

} // namespace kvt::bench
