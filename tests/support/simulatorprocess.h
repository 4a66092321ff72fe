#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kvt::test {

// Ends a process that a test or a benchmark started (the simulator, an X server, a packaged
// program): asks it to stop, and kills it if it has not within the grace time.
void endProcess(QProcess &process, int graceMs = 5000);

// kvtsim in a process of its own, started as a user starts it, offering its line in this
// process's alias directory; stopped when this object goes. Its start line is read whole, so
// that what follows it (a trace) stays in the process's output.
class SimulatorProcess {
public:
    // Standard input is /dev/null (as under nohup or CI, which is no reason to end) unless a
    // pipe is asked for, whose closing ends the simulator.
    enum class Input { Null, Pipe };

    // Starts the program and waits until it has printed its start line, or has ended.
    SimulatorProcess(const QString &program, const QStringList &arguments,
                     Input input = Input::Null);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess &) = delete;
    SimulatorProcess &operator=(const SimulatorProcess &) = delete;

    // Whether the start line came: "kvtsim: port <n> is <device> (alias <path>), units <ids>".
    bool started() const { return !m_banner.isEmpty(); }
    // The start line without its line end; empty when none came.
    const QString &banner() const { return m_banner; }
    // The pseudo-terminal and the alias that the start line names.
    QString device() const;
    QString aliasPath() const;
    // A sentence for a failed start, with what the simulator said.
    QString failure();

    // Waits for the simulator to end by itself; true once it has.
    bool waitForEnd(int timeoutMs = 5000);
    void stop() { endProcess(m_process); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QString m_firstLine;
    QString m_banner;
};

} // namespace kvt::test
