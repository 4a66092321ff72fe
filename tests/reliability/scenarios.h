#pragma once

#include "childprocess.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kvt::test {

// The reliability suite's child runs (childprocess.h): one of the programs as its main() builds
// it, on the real serial port and with the real message box, driven as a user would. The child
// reads these variables:
//   KVT_PROGRAM   "kvt1" or "kvtnet"
//   KVT_START_MS  the time to run idle before anything else, after printing "running"
//   KVT_TYPE      "<box>=<text as hex UTF-8>,...": typed into the boxes first
//   KVT_CLICKS    "<control>,...": the first is clicked at once, and each further one 50 ms into
//                 the reply wait of the one before, so that it runs nested one level deeper;
//                 "close-window" closes the window instead
//   KVT_IDLE_MS   once the clicks have returned, the time to idle with the event loop running
//   KVT_NOBODY    a runtime directory of nobody's (NobodysRuntime): run as the user nobody
// It prints "box: <the text the message box shows>" for each message box, and clicks OK;
// "returned" when the clicks have returned; "idle" when it starts idling. It ends with 0.
int RunReliabilityChild(int argc, char *argv[]);

// The unprivileged user that a child run as root becomes.
inline constexpr unsigned kNobody = 65534;

// The child's environment for a program, the boxes typed into and the controls clicked.
QList<QPair<QString, QString>> ChildSetting(const QString &program, const QStringList &clicks,
                                            const QList<QPair<QString, QString>> &typed = {},
                                            int idleMs = 0);

// A runtime directory that belongs to nobody, whose alias directory offers the device as ports
// 2 and 3; for KVT_NOBODY. Only root can make it.
class NobodysRuntime {
public:
    explicit NobodysRuntime(const QString &device);
    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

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
