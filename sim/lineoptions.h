#pragma once

#include <QList>

#include <chrono>
#include <optional>

namespace kvt::sim {

struct AlarmFlag {
    int unit = 0;
    int channel = 0; // 1..8
    friend bool operator==(const AlarmFlag &, const AlarmFlag &) = default;
};

// The line unplugged `at` from the start for `away`, then offered again on a new pseudo-terminal
// behind the same alias, as a USB adapter that is pulled and plugged back.
struct Unplug {
    std::chrono::milliseconds at{0};
    std::chrono::milliseconds away{0};
    friend bool operator==(const Unplug &, const Unplug &) = default;
};

// A unit's change at a time from the start, taken back at `until` if given: its silence
// (channel 0) or a channel's alarm flag.
struct TimedChange {
    int unit = 0;
    int channel = 0;
    std::chrono::milliseconds from{0};
    std::optional<std::chrono::milliseconds> until;
    friend bool operator==(const TimedChange &, const TimedChange &) = default;
};

// Everything that shapes a simulated line: where it is offered, who is on it, its timing and
// the faults it shows.
struct LineOptions {
    int port = 2;
    QList<int> units{1};
    QList<AlarmFlag> alarms;
    std::chrono::milliseconds turnaround{5};
    // At 9600 baud 8N1 a byte takes ten bit times, about 1.04 ms; off, a reply goes at once.
    bool pacing = true;

    // Faults.
    QList<int> silent;                 // units that act but never answer
    QList<int> noReset;                // units that acknowledge a reset but keep counting
    QList<int> crossReset;             // units whose one-channel reset zeroes the next one too
    std::chrono::milliseconds late{0}; // added to the turnaround
    std::chrono::milliseconds drip{0}; // one byte every so often instead of the line rate
    double garble = 0.0;               // probability that a byte sent is corrupted
    bool stray = false;                // one extra byte (0xFF) in front of each reply
    bool echo = false;                 // every frame received goes back at once
    bool flood = false;                // noise at the line rate whenever nothing else is sent
    std::optional<quint32> seed;       // fixes the garble and noise bytes; random otherwise

    // Changes in time, for a watch to see.
    QList<Unplug> unplugs;
    QList<TimedChange> silentAt;
    QList<TimedChange> alarmAt;
};

} // namespace kvt::sim
