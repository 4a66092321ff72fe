#pragma once

#include "core/parsed.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace kvt::records {

// How a unit test ended: every step passed, a step failed, the test could not be run to its
// end (the port failed, the unit never answered), or it was stopped (Ctrl-C).
enum class Outcome { Pass, Fail, Error, Aborted };

// "pass", "fail", "error", "aborted": the words the database and the outputs use.
QString outcomeName(Outcome outcome);
// The outcome a word names; an error for any other text.
core::Parsed<Outcome> outcomeFromName(const QString &name);

// One step of a unit test as it ran.
struct StepRecord {
    QString name;     // the plan's name of the step, "reset-all"
    QString measured; // what was measured, as a person reads it: "71 ms", "0000 0003 ..."
    QString limit;    // what it was held against: "<= 500 ms"
    QString verdict;  // "pass", "fail" or "skipped"
    QString message;  // why it failed; empty when it passed
    QString answer;   // the unit's last answer in the byte notation (<STX>(P12/...<CR><LF>)
};

// One unit test: who, where, when, against which plan, and what each step found.
struct TestRecord {
    QString id; // unique across stations (a UUID)
    QDateTime startedAt;
    QDateTime endedAt;
    Outcome outcome = Outcome::Error;
    QString station;
    QString operatorName;
    QString serial;
    QString unit;   // the unit I.D. as given, "1"
    int port = 0;   // the port number
    QString device; // the device it named, "/dev/ttyUSB0"
    QString programVersion;
    QString planText; // the plan as JSON
    QString planHash; // SHA-256 of planText, in hex
    // Why a test ended in error or was aborted ("port 6 does not exist"); empty otherwise.
    QString problem;
    // Which test of this serial it was: 1 the first, 2 its first retest, ...
    int attempt = 1;
    QList<StepRecord> steps;
};

// What a scan saw of one unit.
struct ScanUnitRecord {
    int unit = 0;
    int polls = 0;
    int answers = 0;
    int silences = 0;
    int bad = 0;
    qint64 stray = 0;
    // Reply times of the good answers in milliseconds; negative when there were none.
    double replyMinMs = -1;
    double replyMedianMs = -1;
    double replyMaxMs = -1;
};

struct ScanRecord {
    QString id;
    QDateTime startedAt;
    QDateTime endedAt;
    bool interrupted = false;
    QString station;
    QString operatorName;
    int port = 0;
    QString device;
    QString programVersion;
    QList<ScanUnitRecord> units;
    // What its report is drawn from (watch/reportbytes.h); empty for a scan kept without it, as
    // by a kvtctl older than the table that holds it.
    QByteArray reportData;
    bool hasReport = false; // whether the database holds its report's data, loaded or not
};

// A new record id.
QString newRecordId();
// A time as records keep it: UTC, to the millisecond, with its offset,
// "2026-12-25T19:40:01.250+00:00"; empty for a time that is not valid.
QString storedTime(const QDateTime &time);
QDateTime timeFromStored(const QString &text);

} // namespace kvt::records
