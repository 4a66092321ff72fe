#pragma once

#include "watch/scanrow.h"

#include <QList>
#include <QMap>

#include <array>
#include <functional>

namespace kvt::watch {

// The counter of a channel runs 0000 to 9999 and wraps to 0000 (four digits in the count reply).
inline constexpr int kCountLimit = 10000;

// A count unchanged for longer than this is a stall, unless a report is asked for another limit.
inline constexpr double kDefaultStallSeconds = 60;

// A unit is taken for silent, or for answering badly, after this many such polls in a row.
inline constexpr int kDefaultSilentAfter = 3;

struct ScanEvent {
    // Up to Outage, the events a report keeps and lists. The rest are told as they are judged
    // (ScanStats::setObserver) and not kept: the port lost (the outage is kept once it ends),
    // a unit silent or answering badly for a run of polls and answering well again, a count
    // unchanged past the stall limit while it lasts.
    enum class Kind {
        Stall,
        Reset,
        Wrap,
        OutOfLine,
        AlarmRaised,
        AlarmCleared,
        AlarmOnce,
        Outage,
        PortLost,
        UnitSilent,
        UnitBack,
        UnitBad,
        UnitGood,
        Stalling,
    };
    Kind kind = Kind::Stall;
    // The answer that showed it; a stall's first answer at its count; an outage's first lost
    // poll; a unit's poll that made the run long enough, or that ended it.
    qint64 atMs = 0;
    // A stall's last answer at its count; an outage's end, the first poll after it (or the
    // watch's last lost poll); the first poll of a unit's run.
    qint64 untilMs = 0;
    bool toTheEnd = false; // a stall or an outage that lasted until the watch's end
    int unit = 0;          // 0: the port's (an outage)
    int channel = 0;       // 1..8; 0: the unit's or the port's
    int from = 0;          // the counts before and after (a stall: its count)
    int to = 0;
    int read = 0; // out of line: the count read between `from` and `to` (-1: the last answer)
};

struct ChannelStats {
    int first = -1; // the first and last count answered; -1: none
    int last = -1;
    qint64 firstMs = 0;
    qint64 lastMs = 0;
    qint64 advanced = 0; // counts gone forward, through wraps, and from 0 after a reset
    int wraps = 0;
    int resets = 0;
    int stalls = 0;
    int outOfLine = 0; // single answers whose count is off the line of its neighbours, left out
    int raised = 0;
    int cleared = 0;
    int alarmOnce = 0; // an alarm flag changed in one answer only, as in neither around it
    bool firstAlarm = false;
    bool lastAlarm = false;
    // Counts a second over the time between the first and the last answer; 0 with fewer than two.
    double rate() const;

    // While reading: the count's current run, since its first answer at that count, and the
    // latest answer, judged once the next one shows whether it was in line.
    qint64 runSinceMs = 0;
    qint64 runLastMs = 0;
    bool stalling = false; // the run has been told as a stall
    bool pending = false;
    int pendingCount = 0;
    bool pendingAlarm = false;
    qint64 pendingMs = 0;
};

struct UnitStats {
    int unit = 0;
    qint64 polls = 0;
    qint64 answers = 0;
    qint64 silences = 0;
    qint64 bad = 0;
    qint64 lost = 0;           // polls the port's loss cut or kept from happening
    QMap<int, qint64> replyMs; // reply time of a good answer (ms, as recorded) -> answers
    std::array<ChannelStats, core::kChannels> channels{};
    qint64 firstMs = 0; // the unit's first and last poll
    qint64 lastMs = 0;
    // The longest time without a good answer: from the last good answer (or the first poll)
    // to the next good answer (or the last poll).
    qint64 longestGapMs = 0;
    qint64 lastAnswerMs = -1;
    // While reading: the current run of silent polls or bad answers, and whether it was told.
    qint64 silentRun = 0;
    qint64 badRun = 0;
    qint64 runFromMs = 0;
    bool toldSilent = false;
    bool toldBad = false;

    // Good answers of all polls, the polls lost with the port among them: of the whole watch.
    double availability() const { return polls > 0 ? double(answers) / double(polls) : 0; }
    int replyMin() const;
    int replyMax() const;
    double replyMedian() const;
    qint64 timed() const;
};

// The exact numbers of a scan, from its rows read once in order: per unit the polls, answers,
// reply times and channels, and the events. Events beyond kMaxEvents are counted, not kept.
class ScanStats {
public:
    static constexpr qsizetype kMaxEvents = 10000;

    explicit ScanStats(double stallSeconds, int silentAfter = kDefaultSilentAfter);
    // Told of each event as it is judged, kept or not, while the rows are added and at finish().
    using Observer = std::function<void(const ScanEvent &event)>;
    void setObserver(Observer observer) { m_observer = std::move(observer); }
    void add(const ScanRow &row);
    // Closes what is still open at the end: a stall still running, a silence still lasting.
    void finish();

    QList<UnitStats> units() const; // by unit I.D.
    const QList<ScanEvent> &events() const { return m_events; }
    qint64 eventsLeftOut() const { return m_eventsLeftOut; }
    qint64 rows() const { return m_rows; }
    qint64 firstMs() const { return m_firstMs; }
    qint64 lastMs() const { return m_lastMs; }
    double stallSeconds() const { return double(m_stallMs) / 1000.0; }
    // The outages of the port, all of them counted whether kept as events or not.
    qint64 outages() const { return m_outages; }
    qint64 outageMs() const { return m_outageMs; }
    qint64 longestOutageMs() const { return m_longestOutageMs; }

private:
    friend struct ReportCoder; // reportbytes.cpp
    void answered(UnitStats &unit, const ScanRow &row);
    void counted(UnitStats &unit, int channel, int count, bool alarm, qint64 ms);
    void alarmed(UnitStats &unit, int channel, bool next);
    void accept(UnitStats &unit, int channel, int count, qint64 ms);
    void closeRun(UnitStats &unit, int channel, bool toTheEnd);
    // An answer's count out of line, read between `from` and `to` (-1: no answer there).
    void leftOut(UnitStats &unit, int channel, qint64 ms, int from, int to, int read);
    void note(const ScanEvent &event);
    void tell(const ScanEvent &event) const;
    void watchPort(const ScanRow &row);
    void endOutage(qint64 untilMs, bool toTheEnd);
    void watchRuns(UnitStats &unit, const ScanRow &row);
    void unitEvent(ScanEvent::Kind kind, const UnitStats &unit, qint64 ms, qint64 fromMs) const;

    qint64 m_stallMs;
    int m_silentAfter;
    Observer m_observer;
    qint64 m_outages = 0;
    qint64 m_outageMs = 0;
    qint64 m_longestOutageMs = 0;
    bool m_inOutage = false;
    qint64 m_outageFromMs = 0;
    QMap<int, UnitStats> m_units;
    QList<ScanEvent> m_events;
    qint64 m_eventsLeftOut = 0;
    qint64 m_rows = 0;
    qint64 m_firstMs = 0;
    qint64 m_lastMs = 0;
};

// Whether a count may have gone from `from` to `to` in `seconds`, forward and through a wrap,
// at the channel's rate (twice that, and 10 counts to spare); any step while no rate is known.
bool inLine(int from, int to, double rate, double seconds);

// Whether the answer `pending` between the last answer taken (`last`) and the next (`next`) is
// out of line, the times in ms: the two around it fit each other, and it does not fit the one
// before, or it fits the one before but not the one after and is further off the channel's rate
// than the one after is (else the one after is the suspect, judged when its turn comes).
bool pendingOutOfLine(int last, qint64 lastMs, int pending, qint64 pendingMs, int next,
                      qint64 nextMs, double rate);

// Whether the first answer of a channel, taken, was out of line: the second went back from it,
// and neither a wrap nor a reset before the second fits the rate the second and the next one
// (`next` at `nextMs`) count at.
bool firstOutOfLine(const ChannelStats &channel, int next, qint64 nextMs);

// Whether a count that went from `from` back to `to` wrapped at the counter's limit rather than
// being reset: going forward through 9999 to 0000 takes no more counts than the channel's rate
// would give over the time between the two answers (twice that, and 10 counts to spare); where
// no rate is known yet, when the way forward is the shorter one.
bool isWrap(int from, int to, double rate, double seconds);

} // namespace kvt::watch
