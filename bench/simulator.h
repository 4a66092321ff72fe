#pragma once

#include <QProcess>
#include <QStringList>

namespace kvt::bench {

// kvtsim in a process of its own, as a user runs it, offering its line in this process's
// alias directory; stopped when this object goes.
class Simulator {
public:
    // Waits until kvtsim has reported its port; ok() tells whether it did.
    explicit Simulator(const QStringList &arguments);
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    bool ok() const { return m_ok; }
    QString error();
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    bool m_ok = false;
};

} // namespace kvt::bench
