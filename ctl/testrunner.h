#pragma once

#include "ctl/answerjudge.h"
#include "ctl/exchange.h"
#include "ctl/testplan.h"
#include "records/testrecord.h"

#include <QList>
#include <QString>

#include <functional>

namespace kvt::ctl {

// Runs a test plan against one unit on an open line, step by step, and keeps what each step
// found as the record keeps it. Every answer is judged strictly. A unit that gives no answer
// to the first exchange is taken as not there: the test ends at once (the rest skipped), as it
// does when an interrupt has come; otherwise every step runs, so that the record shows each
// fault. Port failures throw PortError; steps() then holds those done so far.
class TestRunner {
public:
    TestRunner(StrictExchange &line, const QString &unitText, double timeoutSeconds);

    // Told as a step begins (its name) and as it ends (its record).
    using Started = std::function<void(const QString &name)>;
    using Finished = std::function<void(const records::StepRecord &step)>;
    void setProgress(Started started, Finished finished);

    void run(const TestPlan &plan);

    const QList<records::StepRecord> &steps() const { return m_steps; }
    // No exchange of the test had an answer.
    bool neverAnswered() const { return !m_answered; }
    bool stopped() const { return m_stopped; }
    // Pass, Fail, Error (never answered) or Aborted, from the steps so far.
    records::Outcome outcome() const;
    QStringList failedSteps() const;

private:
    struct Asked {
        Request request;
        Exchanged exchanged;
        Verdict verdict;
    };
    Asked ask(Command command, const QString &channelText = {}, double waitSeconds = 0);
    bool goOn();
    void finish(records::StepRecord step, const QStringList &faults);
    void skip(const QString &name, const QString &why);

    void count(const PlanStep &step);
    void calibrate();
    void resetAll(const PlanStep &step);
    void resetChannels(const PlanStep &step);
    void alarms(const PlanStep &step);
    void watch(const PlanStep &step);

    StrictExchange &m_line;
    QString m_unitText;
    double m_timeoutSeconds;
    Started m_started;
    Finished m_finished;
    QList<records::StepRecord> m_steps;
    bool m_answered = false;
    bool m_asked = false;
    bool m_stopped = false;
    QString m_lastAnswer;
};

// The names of the steps a plan step records: "reset-channels" is "reset-channel-1" to "-8".
QStringList recordedStepNames(const PlanStep &step);

} // namespace kvt::ctl
