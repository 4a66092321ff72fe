#pragma once

#include "watch/scanrow.h"
#include "watch/scanstats.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

namespace kvt::ctl {

class Output;

// What a watch says as it happens: each poll's CSV row judged by the report's own judge
// (watch::ScanStats), so that the two never disagree on the same rows, and each event told as
// one JSON object a line (scan --events), written and so flushed as it comes. The units' states
// that the events bring (silent since, in alarm since) are kept for the live table.
class ScanEvents {
public:
    // `out` is the --events output, or none: the states and the outages are kept all the same.
    ScanEvents(double stallSeconds, int silentAfter, Output *out);
    ScanEvents(const ScanEvents &) = delete;
    ScanEvents &operator=(const ScanEvents &) = delete;

    // watch-start and watch-end, with what the caller adds to them.
    void start(const QJsonObject &fields);
    void end(const QJsonObject &fields);
    // A lost row's problem is the port's error, told with the port-lost event it brings.
    void add(const QStringList &csvFields);
    // Judges what is still open: the last answers' alarm flags and counts.
    void finish();

    // "unit 2 silent since 10:00:03", "unit 1 channel 3 in alarm since 10:00:07", ...
    QStringList states() const;
    const watch::ScanStats &stats() const { return m_stats; }

private:
    struct UnitState {
        qint64 silentSinceMs = -1;
        qint64 badSinceMs = -1;
        QMap<int, qint64> alarmSinceMs; // by channel
    };

    void told(const watch::ScanEvent &event);
    void write(const QString &event, qint64 atMs, QJsonObject fields);

    watch::ScanColumns m_columns;
    watch::ScanStats m_stats;
    Output *m_out;
    int m_silentAfter;
    qsizetype m_status = -1; // the columns of the status and the problem
    qsizetype m_problem = -1;
    QString m_error;
    QMap<int, UnitState> m_states;
};

} // namespace kvt::ctl
