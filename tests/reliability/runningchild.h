#pragma once

#include "tests/support/childprocess.h"

#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>

#include <memory>

namespace kvt::test {

// A child run that the test watches while it runs: to act on the line or on the machine at
// the moment the child reports a state.
class RunningChild {
public:
    explicit RunningChild(const QList<QPair<QString, QString>> &environment);
    ~RunningChild();
    RunningChild(const RunningChild &) = delete;
    RunningChild &operator=(const RunningChild &) = delete;

    // Waits until the child has printed the line; false when it ended or took too long.
    bool waitForLine(const QString &line, int timeoutMs = 20000);
    ChildResult finish(int timeoutMs = 30000);

private:
    std::unique_ptr<QProcess> m_process;
    QString m_out;
};

} // namespace kvt::test
