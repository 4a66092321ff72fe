#pragma once

#include "ctl/answerjudge.h"
#include "ctl/exchange.h"
#include "records/testrecord.h"
#include "station/testplan.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace kvt::station {

// Runs a test plan against one unit on an open line, step by step, and keeps what each step
// found as the record keeps it. Every answer is judged strictly. A unit that gives no answer
// to the first exchange is taken as not there: the test ends at once (the rest skipped), as it
// does when an interrupt has come; otherwise every step runs, so that the record shows each
// fault. Port failures throw PortError; steps() then holds those done so far.
//
// A step that begins by reading the counts (reset-channels before each channel's reset,
// alarms, the start of a watch) takes the last exchange's answer as that reading, with no
// frame of its own, when the last exchange was a Return Count with a good answer, it came
// within the wait a reading has, and no longer ago than that: nothing has gone on the line
// since, so a new Return Count would show the unit as it was. A count step always asks, since
// what it checks is that exchange itself. A shared answer is one reading: a rate is taken from
// it once, and a reset's time runs from its own frame.
class TestRunner {
public:
    TestRunner(ctl::StrictExchange &line, const QString &unitText, double timeoutSeconds);

    // Told as a step begins (its name) and as it ends (its record).
    using Started = std::function<void(const QString &name)>;
    using Finished = std::function<void(const records::StepRecord &step)>;
    void setProgress(Started started, Finished finished);
    // Asked between exchanges besides the end signals: true stops the test as an interrupt
    // does (an operator's Abort).
    using StopAsked = std::function<bool()>;
    void setStopAsked(StopAsked asked) { m_stopAsked = std::move(asked); }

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
        ctl::Request request;
        ctl::Exchanged exchanged;
        ctl::Verdict verdict;
        double at = 0; // link::clock() once the answer was in
    };
    Asked ask(ctl::Command command, const QString &channelText = {}, double waitSeconds = 0);
    // The counts for a step that reads them: the last exchange's answer where it may be shared
    // (see the class), or a new Return Count.
    Asked read();
    void noteReading(const ctl::Verdict &verdict, double at);
    void forgetReadings(const QString &channelText);
    // Counts a second of a channel (0-based), from three good readings or more since its last
    // reset.
    std::optional<double> rate(int channel) const;
    bool goOn();
    bool pause(double seconds);
    void finish(records::StepRecord step, const QStringList &faults);
    void skip(const QString &name, const QString &why);

    void count(const PlanStep &step);
    void calibrate();
    void resetAll(const PlanStep &step);
    void resetChannels(const PlanStep &step);
    void alarms(const PlanStep &step);
    void watch(const PlanStep &step);

    ctl::StrictExchange &m_line;
    QString m_unitText;
    double m_timeoutSeconds;
    Started m_started;
    Finished m_finished;
    StopAsked m_stopAsked;
    QList<records::StepRecord> m_steps;
    bool m_answered = false;
    bool m_asked = false;
    bool m_stopped = false;
    QString m_lastAnswer;
    // The last exchange, while it is a Return Count with a good answer.
    std::optional<Asked> m_lastReading;
    struct Reading {
        double at = 0; // link::clock()
        int count = 0;
    };
    // Each channel's good readings since it was last reset.
    std::array<QList<Reading>, core::kChannels> m_readings;
};

// What a channel may read after its reset: the plan's maxCount, or what it counts at its rate
// (when known) in the seconds since the reset went out, if that is more. The counts never stop,
// and a slow bench reads them late.
int resetLimit(int maxCount, std::optional<double> perSecond, double seconds);

// A watch's rate as its messages write it: two places where that leaves it on the same side of
// low and high as the exact rate, more where not, so that the text never contradicts the
// verdict.
QString rateText(double rate, double low, double high);

// The names of the steps a plan step records: "reset-channels" is "reset-channel-1" to "-8".
QStringList recordedStepNames(const PlanStep &step);

} // namespace kvt::station
