#pragma once

#include "ctl/answerjudge.h"
#include "ctl/exchange.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kvt::ctl {

// What a scan has seen of one unit.
struct UnitRecord {
    int unit = 0;
    int polls = 0;
    int answers = 0; // good answers, decoded
    int silences = 0;
    int bad = 0;
    int lost = 0;               // polls the port's loss cut or kept from happening
    QList<double> replySeconds; // of the good answers
    Verdict last;               // the last good answer
    double lastAnswerAt = -1;   // clock reading of the last good answer
    qint64 stray = 0;
};

void record(UnitRecord &unit, const Verdict &verdict, const Exchanged &exchanged, double now);
// A poll lost with the port: one in progress when it went, or a poll time that passed meanwhile.
void recordLost(UnitRecord &unit);
// The stray bytes of one exchange: those waiting before the frame went out, discarded, and
// those in front of the answer.
qint64 strayBytes(const Verdict &verdict, const Exchanged &exchanged);
double median(QList<double> values);

// The counts and flags of an answer in one line: "1348 1459 ... 2125 00100000".
QString countsText(const Verdict &verdict);

// Return Count as a person reads it, and for programs.
QStringList countTable(const Request &request, const Verdict &verdict, const Exchanged &exchanged);
QString countJson(const Request &request, const Verdict &verdict, const Exchanged &exchanged);
QStringList countCsv(const Request &request, const Verdict &verdict, const Exchanged &exchanged);

// The scan's live table, redrawn after every poll: each line cut to `width` characters, and no
// more than `height` lines, since a table taller than the screen cannot be redrawn in place.
// `notes` (the units' states) go under the units' rows, as many as there is room for.
QStringList liveTable(const QList<UnitRecord> &units, const QString &heading, double now, int width,
                      int height = 1000, const QStringList &notes = {});
// One line per poll where standard output is no terminal.
QString pollLine(const QString &time, const Request &request, const Verdict &verdict,
                 const Exchanged &exchanged);
// The fields of the --csv record of a poll, and of its header: the time (recordTime), the
// unit, the status, the reply time, the stray bytes, the eight counts and alarm flags of a
// good answer, and the problem and the bytes of a bad one.
QStringList pollCsvHeader();
QStringList pollCsv(const QString &time, const Request &request, const Verdict &verdict,
                    const Exchanged &exchanged);
// The row of a poll lost with the port: status "lost", the port's error as its problem.
QStringList lostCsv(const QString &time, int unit, const QString &error);
QString lostLine(const QString &time, int unit, const QString &error);
// `endedBy` names what ended the scan early ("Ctrl-C", "SIGTERM"), empty when it ran its course.
// `outages` says how the port was lost, empty when it never was; then a unit's polls lost with it
// have a column, and its availability (good answers of all its polls) one too.
QStringList summary(const QList<UnitRecord> &units, double seconds, const QString &endedBy,
                    const QString &outages = {});

} // namespace kvt::ctl
