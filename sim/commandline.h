#pragma once

#include "core/parsed.h"
#include "core/unitlist.h"
#include "sim/lineoptions.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kvt::sim {

// "1:3,2:8": unit 1 channel 3 and unit 2 channel 8 in alarm.
core::Parsed<QList<AlarmFlag>> parseAlarmList(const QString &text);

// "3:4" (unplugged at 3 s for 4 s), "2.5:1,10:2"; seconds from the start, to the millisecond.
core::Parsed<QList<Unplug>> parseUnplugList(const QString &text);
// "2:5" (unit 2 from 5 s), "2:5-9" (from 5 s to 9 s), with `withChannel` "1:3:5-9" (unit 1's
// channel 3); a list with commas.
core::Parsed<QList<TimedChange>> parseTimedChanges(const QString &text, bool withChannel);

// What kvtsim is asked to do.
struct Command {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    LineOptions line;
    bool trace = false;
};

// The arguments after the program name, read with the one reader of options (every value
// checked; the first bad one is the error).
core::Parsed<Command> parseCommandLine(const QStringList &arguments);
// --help: the options, and the reply bytes the units send.
QString helpText();

} // namespace kvt::sim
