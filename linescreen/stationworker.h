#pragma once

#include "linescreen/stationsettings.h"
#include "linescreen/stationtest.h"
#include "records/recordkeeping.h"
#include "records/testrecord.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <optional>

namespace kvt::linescreen {

// Where the station's records stand: how many wait in its own file for the central server,
// and whether that server took the last write or sync.
struct Outbox {
    bool central = false; // records go to a server
    bool reached = false;
    int waiting = 0;
    QString where;   // the database records go to, as DatabaseUrl::shown() writes it
    QString problem; // why the server was not reached
};

// The station's work off the window's thread, one piece at a time in order: a test (its port,
// its exchanges and the keeping of its record, which may wait on a server for its bound), the
// sending of what waits, and the reading of the station's history. Only abort() is called from
// another thread.
class StationWorker : public QObject {
    Q_OBJECT
public:
    StationWorker(const StationSettings &settings, const StationPlan &plan);

    // Ends the test in progress after its exchange in progress; any thread.
    void abort() { m_abort = true; }

    static constexpr int kHistoryLength = 20;

    // Slots, run on the worker's thread.
    void test(const QString &serial, const QString &operatorName);
    void sendWaiting();
    void readHistory();

signals:
    void testStarted(const QString &serial, int attempt);
    void stepStarted(const QString &name);
    void stepFinished(const kvt::records::StepRecord &step);
    // `kept` says where the record went; not stored: it is nowhere.
    void testEnded(const kvt::records::TestRecord &record, const kvt::records::Kept &kept);
    void outboxCounted(const kvt::linescreen::Outbox &outbox);
    // This station's last tests, oldest first.
    void historyRead(const QList<kvt::records::TestRecord> &tests);

private:
    int previousAttempts(const QString &serial);
    QList<records::DatabaseUrl> readFrom() const;
    Outbox outbox(bool reached, const QString &problem);

    StationSettings m_settings;
    StationPlan m_plan;
    std::optional<records::DatabaseUrl> m_db;
    QString m_station;
    std::atomic<bool> m_abort = false;
};

} // namespace kvt::linescreen
