#pragma once

#include "core/parsed.h"
#include "core/unitlist.h"
#include "sim/lineoptions.h"

#include <QList>
#include <QString>

class QCommandLineParser;

namespace kvt::sim {

// "1:3,2:8": unit 1 channel 3 and unit 2 channel 8 in alarm.
Parsed<QList<AlarmFlag>> parseAlarmList(const QString &text);

// Declares kvtsim's options and help (which documents the reply bytes).
void describeOptions(QCommandLineParser &parser);
// Reads the options of a parser that describeOptions set up and that has parsed the
// arguments; every value is checked, and the first bad one is the error.
Parsed<LineOptions> readOptions(const QCommandLineParser &parser);

} // namespace kvt::sim
