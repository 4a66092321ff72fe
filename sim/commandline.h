#pragma once

#include "sim/lineoptions.h"

#include <QList>
#include <QString>

class QCommandLineParser;

namespace kvt::sim {

// An option value read from its text, or a sentence saying what is wrong with the text.
template <typename T> struct Parsed {
    T value{};
    QString error;
    bool ok() const { return error.isEmpty(); }
};

inline constexpr int kMaxUnitId = 999;

// "1-4,7": unit I.D.s 1 to kMaxUnitId, single or as ranges, in the order given, each once.
Parsed<QList<int>> parseIdList(const QString &text);
// "1:3,2:8": unit 1 channel 3 and unit 2 channel 8 in alarm.
Parsed<QList<AlarmFlag>> parseAlarmList(const QString &text);

// Declares kvtsim's options and help (which documents the reply bytes).
void describeOptions(QCommandLineParser &parser);
// Reads the options of a parser that describeOptions set up and that has parsed the
// arguments; every value is checked, and the first bad one is the error.
Parsed<LineOptions> readOptions(const QCommandLineParser &parser);

} // namespace kvt::sim
