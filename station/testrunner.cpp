/*
 * Turns each step of a plan into exchanges with the unit, compares the answers with the step's
 * limits and appends a record for each recorded step name. run() asks goOn() before a step and
 * hands it to the method for its kind, which ends in finish() or skip(). Frames go out through
 * ask(), which also updates the state the steps share: whether the unit has answered, the last
 * answer's text, the reading that may be shared and each channel's history of readings. read() and
 * rate() draw on that state, so a rate has to be taken before the reset that clears its readings.
 */
#include "station/testrunner.h"

#include "core/bytenotation.h"
#include "core/interrupt.h"
#include "link/clock.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvt::station {

namespace {

using records::StepRecord;

// A count is four digits and wraps from 9999 to 0.
constexpr int kCountWrap = 10000;

// For text only: the limits are compared with the unrounded seconds. 0.4996 s is written "500 ms".
QString ms(double seconds)
{
    return QStringLiteral("%1 ms").arg(std::lround(seconds * 1000.0));
}

QString countsOf(const ctl::Verdict &verdict)
{
    QStringList counts;
    for (const QString &count : verdict.counts)
        counts << count;
    return counts.join(u' ');
}

// Channel 1 comes first, in the form of PlanStep::alarms, so that a record's measured value and
// its limit line up: "00000100" is channel 6 alone in alarm.
QString flagsOf(const ctl::Verdict &verdict)
{
    QString flags;
    for (const bool alarm : verdict.alarms)
        flags += alarm ? u'1' : u'0';
    return flags;
}

// What went wrong with an exchange that did not give a good answer, or nothing.
QString fault(const QString &what, const ctl::Verdict &verdict, double waitSeconds)
{
    // waitSeconds appears only in the text for silence, so callers pass the wait that ask() really
    // used. An empty result is what callers take as a good answer.
    if (verdict.kind == ctl::Verdict::Kind::Silent)
        return QStringLiteral("no answer to %1 within %2").arg(what, ms(waitSeconds));
    if (verdict.kind == ctl::Verdict::Kind::Bad)
        return QStringLiteral("%1: bad answer: %2").arg(what, verdict.problem);
    return {};
}

// Counts a channel gained between two readings, across a wrap.
int gained(int before, int after)
{
    // From 9998 to 3 the gain is 3 + 10000 - 9998 = 5; equal readings give 0. One wrap at most can
    // be seen: a gain of 10000 or more looks like one smaller by whole wraps.
    return after >= before ? after - before : after + kCountWrap - before;
}

// A plan's limit as it was written: 1.0000001 is not "1".
QString decimalText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString rateLimitText(int maxCount, double perSecond, double seconds)
{
    return QStringLiteral("the plan's %1, or %2 a second for the %3 s since the reset")
        .arg(maxCount)
        .arg(QString::number(perSecond, 'f', 2), QString::number(seconds, 'f', 2));
}

} // namespace

int resetLimit(int maxCount, std::optional<double> perSecond, double seconds)
{
    // Without a known rate the plan's limit stands alone.
    if (!perSecond)
        return maxCount;
    // With maxCount 5, 2.5 counts a second and 3.1 s, the product 7.75 is rounded up to 8, and 8
    // is the limit; after 1 s it would be 3, so 5 stays. The product is capped while it is still a
    // double, since converting one too large for an int is undefined.
    return std::max(maxCount, int(std::min<double>(std::ceil(*perSecond * seconds), kCountWrap)));
}

QString rateText(double rate, double low, double high)
{
    // A value equal to low or high is inside, as it is in watch()'s own comparison.
    const auto side = [low, high](double value) {
        return value < low ? -1 : value > high ? 1 : 0;
    };
    // Seventeen places carry any double below 10^4 exactly.
    for (int places = 2;; ++places) {
        // With high 100 and a rate of 100.004, two places give "100.00", which is inside while the
        // rate is above; three places give "100.004", which is on the rate's side, and the loop
        // ends.
        const QString text = QString::number(rate, 'f', places);
        if (side(text.toDouble()) == side(rate) || places >= 17)
            return text;
    }
}

QStringList recordedStepNames(const PlanStep &step)
{
    if (step.kind != PlanStep::Kind::ResetChannels)
        return {stepKindName(step.kind)};
    // resetChannels() builds the same names itself, while run() takes them from here when it skips
    // the whole step. The two formats have to change together, or a skipped channel is recorded
    // under another name than a tested one.
    QStringList names;
    for (int channel = 1; channel <= core::kChannels; ++channel)
        names << QStringLiteral("reset-channel-%1").arg(channel);
    return names;
}

// The line is kept by reference, so it has to outlive the runner.
TestRunner::TestRunner(ctl::StrictExchange &line, const QString &unitText, double timeoutSeconds)
    : m_line(line)
    , m_unitText(unitText)
    , m_timeoutSeconds(timeoutSeconds)
{
}

// Either callback may be empty; each is tested before it is called. They run inside run(), between
// exchanges, so a slow callback delays the test.
void TestRunner::setProgress(Started started, Finished finished)
{
    m_started = std::move(started);
    m_finished = std::move(finished);
}

records::Outcome TestRunner::outcome() const
{
    // The order decides: a stopped test is Aborted even if steps had failed or nothing had
    // answered.
    if (m_stopped)
        return records::Outcome::Aborted;
    // A bad answer counts as an answer here, so a unit that sends only garbage ends as Fail and
    // not as Error. Before any exchange the result is Error too.
    if (!m_answered)
        return records::Outcome::Error;
    return failedSteps().isEmpty() ? records::Outcome::Pass : records::Outcome::Fail;
}

QStringList TestRunner::failedSteps() const
{
    QStringList names;
    for (const StepRecord &step : m_steps) {
        // Skipped steps are not failures; outcome() relies on this.
        if (step.verdict == u"fail")
            names << step.name;
    }
    return names;
}

TestRunner::Asked TestRunner::ask(ctl::Command command, const QString &channelText,
                                  double waitSeconds)
{
    Asked asked;
    asked.request.command = command;
    asked.request.unitText = m_unitText;
    asked.request.channelText = channelText;
    // Waiting longer than a step's limit lets a late answer be measured instead of taken for
    // silence: with a limit of 0.5 s and a timeout of 2 s, an answer after 0.7 s still arrives and
    // count() reports its time. Callers that pass no wait get the timeout, since the default is 0.
    const double wait = std::max(waitSeconds, m_timeoutSeconds);
    asked.exchanged = m_line.exchange(frame(asked.request), wait, answerBytes(asked.request));
    asked.verdict = judgeAnswer(asked.request, asked.exchanged.answer);
    asked.at = link::clock();
    // Any exchange ends the sharing of the earlier reading, whatever comes back; only a good
    // Return Count puts a new one in its place.
    m_lastReading.reset();
    if (command == ctl::Command::ReturnCount && asked.verdict.good()) {
        noteReading(asked.verdict, asked.at);
        m_lastReading = asked;
    } else if (command == ctl::Command::Reset) {
        // Done for every Reset verdict, silence included. Readings from both sides of a reset
        // would make gained() see a wrap that never happened.
        forgetReadings(channelText);
    }
    m_asked = true;
    // Once true it stays true, so a unit that falls silent later still has its remaining steps
    // run.
    m_answered = m_answered || asked.verdict.kind != ctl::Verdict::Kind::Silent;
    // Kept for finish(), so a step with several exchanges records the answer to its last one.
    m_lastAnswer = core::visibleBytes(asked.exchanged.answer);
    return asked;
}

TestRunner::Asked TestRunner::read()
{
    // An answer slower than a reading's wait would have been no answer to the step's own
    // Return Count; one older than that wait is not the unit as it is now.
    if (m_lastReading && m_lastReading->exchanged.seconds <= m_timeoutSeconds &&
        link::clock() - m_lastReading->at <= m_timeoutSeconds)
        return *m_lastReading;
    // ask() adds this reading to the channels' histories. The shared return above adds nothing, so
    // one answer is never counted twice in a rate, and it keeps its old time in `at`.
    return ask(ctl::Command::ReturnCount);
}

void TestRunner::noteReading(const ctl::Verdict &verdict, double at)
{
    // Needs a good verdict, which ask() has checked, as a count is indexed for every channel.
    for (int channel = 0; channel < core::kChannels; ++channel)
        m_readings[channel].append(Reading{at, verdict.counts[channel].toInt()});
}

// A reset that went out may have been done, whatever came back.
void TestRunner::forgetReadings(const QString &channelText)
{
    // "000" gives 0 and clears every channel; "003" gives 3 and clears only index 2.
    const int named = channelText.toInt();
    for (int channel = 0; channel < core::kChannels; ++channel) {
        if (named == 0 || named == channel + 1)
            m_readings[channel].clear();
    }
}

std::optional<double> TestRunner::rate(int channel) const
{
    const QList<Reading> &readings = m_readings[channel];
    const qsizetype n = readings.size();
    // Three is the fewest readings with which leaving out the first or the last still leaves a
    // span.
    if (n < 3)
        return std::nullopt;
    // One count more than was seen: either reading may have come just before a count.
    const auto between = [&readings](qsizetype from, qsizetype to) {
        // Counts 10, 12 and 14 at 0, 1 and 2 s give (4 + 1) / 2 = 2.5, 3 and 3, so the rate is
        // 2.5. Were the last garbled to 94, the spans would be 42.5, 83 and 3, and the smallest,
        // 3, does not use it. A span with no time in it becomes infinite, so that the minimum
        // passes it over.
        const double seconds = readings.at(to).at - readings.at(from).at;
        return seconds > 0 ? (gained(readings.at(from).count, readings.at(to).count) + 1) / seconds
                           : std::numeric_limits<double>::infinity();
    };
    // A digit garbled into another digit passes the judge; a rate it raised would let a count
    // that never reset pass. Of three spans, at least one is free of any one such reading.
    const double perSecond = std::min({between(0, n - 1), between(1, n - 1), between(0, n - 2)});
    // Infinite only when none of the three spans had any time in it. resetLimit() would turn that
    // into the highest limit it can give.
    if (!std::isfinite(perSecond))
        return std::nullopt;
    return perSecond;
}

// Whether the test goes on: not after an interrupt, nor when the unit never answered its first
// exchange.
bool TestRunner::goOn()
{
    // m_stopped is never cleared, so the rest of the plan is skipped even if the callback later
    // returns false.
    if (core::interrupted() || (m_stopAsked && m_stopAsked()))
        m_stopped = true;
    // Before the first exchange m_asked is false and the first step may go. After it, the unit
    // must have answered at least once.
    return !m_stopped && (!m_asked || m_answered);
}

// Sleeps through a watch, or until an end signal or a stop asked ends it; false then. The wait
// goes in slices: a stop asked is seen within one, and the port is looked at after each, so
// that an adapter pulled during a long watch ends the test then.
bool TestRunner::pause(double seconds)
{
    constexpr double kSliceSeconds = 0.1;
    // The end is fixed once and what is left is taken from the clock each time, so slices that
    // oversleep or a slow look at the port do not lengthen the wait.
    const double end = link::clock() + seconds;
    for (double left = seconds; left > 0; left = end - link::clock()) {
        if ((m_stopAsked && m_stopAsked()) ||
            !core::pauseUnlessInterrupted(std::min(left, kSliceSeconds)))
            return false;
        m_line.lookAtPort();
    }
    // Asked once more, since a stop may have come during the last slice.
    return !core::interrupted() && !(m_stopAsked && m_stopAsked());
}

void TestRunner::finish(StepRecord step, const QStringList &faults)
{
    // The answer is that of the last exchange on the line, which for a step using a shared reading
    // is the one that reading came from.
    step.answer = m_lastAnswer;
    step.verdict = faults.isEmpty() ? QStringLiteral("pass") : QStringLiteral("fail");
    step.message = faults.join(QStringLiteral("; "));
    // Appended before the callback, so that steps() already holds the record when the callback
    // looks.
    m_steps.append(step);
    if (m_finished)
        m_finished(step);
}

void TestRunner::skip(const QString &name, const QString &why)
{
    // No answer is copied and no limit is set: the reason in the message is all a skipped step has
    // to show.
    StepRecord step;
    step.name = name;
    step.verdict = QStringLiteral("skipped");
    step.message = why;
    m_steps.append(step);
    if (m_finished)
        m_finished(step);
}

void TestRunner::run(const TestPlan &plan)
{
    // Nothing is cleared first: a second call would add to the steps and flags of the first, so a
    // runner serves one test.
    for (const PlanStep &step : plan.steps) {
        const QStringList names = recordedStepNames(step);
        if (!goOn()) {
            const QString why = m_stopped ? QStringLiteral("the test was stopped")
                                          : QStringLiteral("the unit never answered");
            // The loop goes on through the rest of the plan instead of leaving it, so that the
            // record has an entry for each planned name.
            for (const QString &name : names)
                skip(name, why);
            continue;
        }
        // resetChannels() announces each channel itself. The other kinds have exactly one name, so
        // first() is there to take.
        if (step.kind != PlanStep::Kind::ResetChannels && m_started)
            m_started(names.first());
        switch (step.kind) {
        case PlanStep::Kind::Count:
            count(step);
            break;
        case PlanStep::Kind::Calibrate:
            calibrate();
            break;
        case PlanStep::Kind::ResetAll:
            resetAll(step);
            break;
        case PlanStep::Kind::ResetChannels:
            resetChannels(step);
            break;
        case PlanStep::Kind::Alarms:
            alarms(step);
            break;
        case PlanStep::Kind::Watch:
            watch(step);
            break;
        }
    }
}

void TestRunner::count(const PlanStep &step)
{
    const double limit = step.replyLimitMs / 1000.0;
    const Asked asked = ask(ctl::Command::ReturnCount, {}, limit);
    StepRecord record;
    record.name = stepKindName(step.kind);
    record.limit = QStringLiteral("<= %1").arg(ms(limit));
    QStringList faults;
    // The larger of the two is the wait ask() used, so the text for silence names the true time.
    if (const QString why =
            fault(QStringLiteral("Return Count"), asked.verdict, std::max(limit, m_timeoutSeconds));
        !why.isEmpty()) {
        faults << why;
    } else {
        record.measured = ms(asked.exchanged.seconds);
        // An answer at exactly the limit passes. The time is recorded either way.
        if (asked.exchanged.seconds > limit)
            faults << QStringLiteral("answered in %1, above the limit of %2")
                          .arg(ms(asked.exchanged.seconds), ms(limit));
    }
    finish(record, faults);
}

void TestRunner::calibrate()
{
    const Asked asked = ask(ctl::Command::Calibrate);
    StepRecord record;
    record.name = stepKindName(PlanStep::Kind::Calibrate);
    record.limit = QStringLiteral("acknowledged");
    QStringList faults;
    // Only the acknowledgement is judged; the time in the measured text has no limit.
    if (const QString why = fault(QStringLiteral("Calibrate"), asked.verdict, m_timeoutSeconds);
        !why.isEmpty())
        faults << why;
    else
        record.measured = QStringLiteral("acknowledged in %1").arg(ms(asked.exchanged.seconds));
    finish(record, faults);
}

void TestRunner::resetAll(const PlanStep &step)
{
    StepRecord record;
    record.name = stepKindName(step.kind);
    record.limit = QStringLiteral("acknowledged, then each count <= %1").arg(step.maxCount);
    QStringList faults;
    std::array<std::optional<double>, core::kChannels> rates;
    // Taken before the reset goes out, because ask() clears the readings that rate() works from.
    for (int channel = 0; channel < core::kChannels; ++channel)
        rates[channel] = rate(channel);
    // Read before the frame is sent, and the end only after the counts have come back, so the time
    // covers everything the unit may have counted since it did the reset.
    const double resetAt = link::clock();
    const Asked reset = ask(ctl::Command::Reset, QStringLiteral("000"));
    if (const QString why = fault(QStringLiteral("Reset all"), reset.verdict, m_timeoutSeconds);
        !why.isEmpty()) {
        faults << why;
        // Without an acknowledged reset the counts would prove nothing, so they are not read.
        finish(record, faults);
        return;
    }
    const Asked read = ask(ctl::Command::ReturnCount);
    if (const QString why =
            fault(QStringLiteral("Return Count after Reset all"), read.verdict, m_timeoutSeconds);
        !why.isEmpty()) {
        faults << why;
    } else {
        record.measured = countsOf(read.verdict);
        const double seconds = link::clock() - resetAt;
        std::array<int, core::kChannels> limits{};
        QStringList limitTexts;
        bool rated = false; // some channel's rate is known
        for (int channel = 0; channel < core::kChannels; ++channel) {
            // Each channel has its own limit. With maxCount 5 after 4 s, a channel at 3 a second
            // may read 12, while one without a known rate keeps 5.
            limits[channel] = resetLimit(step.maxCount, rates[channel], seconds);
            limitTexts << QString::number(limits[channel]);
            rated = rated || rates[channel].has_value();
        }
        if (rated)
            record.limit = QStringLiteral("acknowledged, then the counts <= %1 (the plan's %2, or "
                                          "each channel's rate for the %3 s since the reset)")
                               .arg(limitTexts.join(u' '))
                               .arg(step.maxCount)
                               .arg(QString::number(seconds, 'f', 2));
        QStringList above;
        for (int channel = 0; channel < core::kChannels; ++channel) {
            if (read.verdict.counts[channel].toInt() > limits[channel])
                above << (rated ? QStringLiteral("%1 (%2 > %3)")
                                      .arg(channel + 1)
                                      .arg(read.verdict.counts[channel])
                                      .arg(limits[channel])
                                : QStringLiteral("%1 (%2)")
                                      .arg(channel + 1)
                                      .arg(read.verdict.counts[channel]));
        }
        // Two channels without rates read "after Reset all, channels 2 (7), 5 (9) read above 5";
        // one channel with rates known reads "after Reset all, channel 2 (13 > 12) reads above its
        // limit".
        if (!above.isEmpty())
            faults << QStringLiteral("after Reset all, channel%1 %2 read%3 above %4")
                          .arg(above.size() > 1 ? QStringLiteral("s") : QString(),
                               above.join(QStringLiteral(", ")),
                               above.size() > 1 ? QString() : QStringLiteral("s"),
                               rated ? (above.size() > 1 ? QStringLiteral("their limits")
                                                         : QStringLiteral("its limit"))
                                     : QString::number(step.maxCount));
    }
    finish(record, faults);
}

void TestRunner::resetChannels(const PlanStep &step)
{
    for (int channel = 1; channel <= core::kChannels; ++channel) {
        const QString name = QStringLiteral("reset-channel-%1").arg(channel);
        // Asked for each channel, as run() asks only once for the whole step: a stop takes effect
        // before the next channel, and a unit silent at the first reading has the other channels
        // skipped.
        if (!goOn()) {
            skip(name, m_stopped ? QStringLiteral("the test was stopped")
                                 : QStringLiteral("the unit never answered"));
            continue;
        }
        if (m_started)
            m_started(name);
        StepRecord record;
        record.name = name;
        record.limit = QStringLiteral("channel %1 <= %2, the others untouched")
                           .arg(channel)
                           .arg(step.maxCount);
        QStringList faults;
        const QString resetName = QStringLiteral("Reset of channel %1").arg(channel);
        // The closing reading of one channel's reset can serve as the opening one of the next, if
        // it is recent enough; a channel then costs two exchanges instead of three.
        const Asked before = read();
        QString why = fault(QStringLiteral("Return Count before the ") + resetName, before.verdict,
                            m_timeoutSeconds);
        // Placed after the reading, so that the rate includes it, and before the reset, which
        // clears this channel's history. The other channels keep theirs.
        const std::optional<double> perSecond = rate(channel - 1);
        const double resetAt = link::clock();
        // `why` carries the first fault through the sequence: once it is set, no more frames go
        // out for this channel, and the empty Asked is never judged. No reset is sent without a
        // good reading to compare the others with. Channel 3 is sent as "003".
        const Asked reset =
            why.isEmpty() ? ask(ctl::Command::Reset, QStringLiteral("00%1").arg(channel)) : Asked{};
        if (why.isEmpty())
            why = fault(resetName, reset.verdict, m_timeoutSeconds);
        const Asked after = why.isEmpty() ? ask(ctl::Command::ReturnCount) : Asked{};
        if (why.isEmpty())
            why = fault(QStringLiteral("Return Count after the ") + resetName, after.verdict,
                        m_timeoutSeconds);
        if (!why.isEmpty()) {
            faults << why;
            finish(record, faults);
            // A fault on one channel does not keep the next from being tested.
            continue;
        }
        record.measured = after.verdict.counts[channel - 1];
        const double seconds = link::clock() - resetAt;
        const int limit = resetLimit(step.maxCount, perSecond, seconds);
        if (perSecond)
            record.limit = QStringLiteral("channel %1 <= %2 (%3), the others untouched")
                               .arg(channel)
                               .arg(limit)
                               .arg(rateLimitText(step.maxCount, *perSecond, seconds));
        // The same limit goes into the record and the message, so the two agree with the verdict.
        if (after.verdict.counts[channel - 1].toInt() > limit)
            faults << QStringLiteral("channel %1 reads %2 after its reset, above %3")
                          .arg(channel)
                          .arg(after.verdict.counts[channel - 1])
                          .arg(limit);
        // The others only grow between two readings. A drop of less than half the count range
        // is a reset; more is a count that wrapped from 9999.
        for (int other = 0; other < core::kChannels; ++other) {
            if (other == channel - 1)
                continue;
            const int was = before.verdict.counts[other].toInt();
            const int now = after.verdict.counts[other].toInt();
            // A channel going from 120 to 3 dropped by 117 and is reported; one going from 9998 to
            // 2 dropped by 9996, which is a wrap.
            if (now < was && was - now < kCountWrap / 2)
                faults << QStringLiteral("channel %1 went from %2 to %3 when channel %4 was reset")
                              .arg(other + 1)
                              .arg(before.verdict.counts[other], after.verdict.counts[other])
                              .arg(channel);
        }
        finish(record, faults);
    }
}

void TestRunner::alarms(const PlanStep &step)
{
    const Asked asked = read();
    StepRecord record;
    record.name = stepKindName(step.kind);
    record.limit = step.alarms;
    QStringList faults;
    if (const QString why = fault(QStringLiteral("Return Count"), asked.verdict, m_timeoutSeconds);
        !why.isEmpty()) {
        faults << why;
    } else {
        record.measured = flagsOf(asked.verdict);
        for (int channel = 0; channel < core::kChannels; ++channel) {
            // The first character is channel 1. The text needs a character for each channel, as
            // at() must stay within it.
            const bool want = step.alarms.at(channel) == u'1';
            // A difference either way is a fault: an alarm that is missing as well as one that is
            // not expected.
            if (asked.verdict.alarms[channel] != want)
                faults << (want ? QStringLiteral("channel %1 is not in alarm, expected in alarm")
                                : QStringLiteral("channel %1 is in alarm"))
                              .arg(channel + 1);
        }
    }
    finish(record, faults);
}

void TestRunner::watch(const PlanStep &step)
{
    StepRecord record;
    record.name = stepKindName(step.kind);
    record.limit = QStringLiteral("%1 to %2 a second over %3 s")
                       .arg(decimalText(step.minPerSecond), decimalText(step.maxPerSecond),
                            decimalText(step.seconds));
    QStringList faults;
    const Asked first = read();
    // The time of the reading itself, which for a shared one lies before this step began. The rate
    // is then taken over the true span between the two readings.
    const double start = first.at;
    QString why =
        fault(QStringLiteral("Return Count at the watch's start"), first.verdict, m_timeoutSeconds);
    // A bad first reading skips the wait, since there would be nothing to compare with.
    if (why.isEmpty() && !pause(step.seconds)) {
        // Set here because no goOn() follows when the watch is the plan's last step, and outcome()
        // would otherwise not give Aborted.
        m_stopped = true;
        skip(record.name, QStringLiteral("the test was stopped"));
        return;
    }
    const Asked last = why.isEmpty() ? ask(ctl::Command::ReturnCount) : Asked{};
    // Longer than the plan's seconds: with a first reading 1 s old, a 10 s watch and 0.2 s for the
    // last exchange, the gain is divided by 11.2 s.
    const double seconds = link::clock() - start;
    if (why.isEmpty())
        why = fault(QStringLiteral("Return Count at the watch's end"), last.verdict,
                    m_timeoutSeconds);
    if (!why.isEmpty()) {
        faults << why;
        finish(record, faults);
        return;
    }
    QStringList rates;
    for (int channel = 0; channel < core::kChannels; ++channel) {
        // The plain gain, without the extra count that rate() adds: here the result is judged
        // against both limits, while there it only widens one.
        const double rate =
            gained(first.verdict.counts[channel].toInt(), last.verdict.counts[channel].toInt()) /
            seconds;
        const QString shown = rateText(rate, step.minPerSecond, step.maxPerSecond);
        rates << shown;
        // Judged on the exact rate; `shown` is only for the texts. A rate equal to either limit
        // passes.
        if (rate < step.minPerSecond || rate > step.maxPerSecond)
            faults << QStringLiteral("channel %1 counted %2 a second, %3 %4")
                          .arg(channel + 1)
                          .arg(shown,
                               rate < step.minPerSecond ? QStringLiteral("below")
                                                        : QStringLiteral("above"),
                               decimalText(rate < step.minPerSecond ? step.minPerSecond
                                                                    : step.maxPerSecond));
    }
    record.measured = rates.join(u' ') + QStringLiteral(" a second");
    finish(record, faults);
}

} // namespace kvt::station
