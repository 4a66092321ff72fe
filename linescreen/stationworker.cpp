#include "linescreen/stationworker.h"

#include "records/recorderror.h"
#include "records/recordstore.h"

#include <QMap>
#include <QSysInfo>

namespace kvt::linescreen {

using records::DatabaseUrl;
using records::RecordError;
using records::RecordStore;
using records::TestRecord;

StationWorker::StationWorker(const StationSettings &settings, const StationPlan &plan)
    : m_settings(settings)
    , m_plan(plan)
    , m_station(settings.line.station.isEmpty() ? QSysInfo::machineHostName()
                                                : settings.line.station)
{
    m_db = settings.line.db;
    // Made on the window's thread, before the worker has a thread of its own: the drivers are
    // loaded here, as a driver a worker thread loaded first holds up the program's end on
    // Windows.
    records::loadDrivers(m_db.value_or(records::localDatabase()));
}

// The records the station reads its history and attempts from: those of the database it keeps
// them in, and where that is a server, those waiting for it in its own file.
QList<DatabaseUrl> StationWorker::readFrom() const
{
    const DatabaseUrl local = records::localDatabase();
    if (!m_db)
        return {local};
    if (m_db->remote())
        return {*m_db, local};
    return {*m_db};
}

int StationWorker::previousAttempts(const QString &serial)
{
    int attempts = 0;
    for (const DatabaseUrl &url : readFrom()) {
        try {
            if (!records::mayHoldRecords(url))
                continue;
            RecordStore store(url, RecordStore::Opening::Read);
            records::TestFilter filter;
            filter.serial = serial;
            for (const TestRecord &record : store.findTests(filter))
                attempts = std::max(attempts, record.attempt);
        } catch (const RecordError &) {
            // A server away: the tests it holds are not counted, those kept here are.
        }
    }
    return attempts;
}

void StationWorker::test(const QString &serial, const QString &operatorName)
{
    m_abort = false;
    const UnitUnderTest unit{serial, operatorName, previousAttempts(serial) + 1};
    emit testStarted(serial, unit.attempt);
    TestProgress progress;
    progress.started = [this](const QString &name) {
        emit stepStarted(name);
    };
    progress.finished = [this](const records::StepRecord &step) {
        emit stepFinished(step);
    };
    progress.stop = [this] {
        return m_abort.load();
    };
    const TestRecord record = runStationTest(m_settings, m_plan, unit, progress);
    const records::Kept kept = records::keepTest(record, m_db, 0);
    emit testEnded(record, kept);
    if (kept.waiting) {
        emit outboxCounted(outbox(false, kept.problem));
        return;
    }
    sendWaiting();
}

void StationWorker::sendWaiting()
{
    if (!m_db || !m_db->remote()) {
        emit outboxCounted(outbox(false, {}));
        return;
    }
    records::Synced synced = records::syncWaiting(*m_db);
    if (synced.problem.isEmpty() && synced.sent + synced.already + synced.refused == 0) {
        // Nothing was sent: whether the server is there is only known by reaching it.
        try {
            RecordStore reach(*m_db, RecordStore::Opening::Receive);
        } catch (const RecordError &error) {
            synced.problem = error.message();
        }
    }
    emit outboxCounted(outbox(synced.problem.isEmpty(), synced.problem));
}

Outbox StationWorker::outbox(bool reached, const QString &problem)
{
    Outbox box;
    box.central = m_db && m_db->remote();
    box.reached = reached;
    box.problem = problem;
    box.where = m_db ? m_db->shown() : records::localDatabase().shown();
    const DatabaseUrl local = records::localDatabase();
    try {
        if (records::mayHoldRecords(local)) {
            RecordStore store(local, RecordStore::Opening::Read);
            box.waiting = int(store.waiting().size());
        }
    } catch (const RecordError &error) {
        box.problem = error.message();
    }
    return box;
}

void StationWorker::readHistory()
{
    // A station tests some hundred units a shift: its last month holds its last tests.
    records::TestFilter filter;
    filter.since = QDateTime::currentDateTimeUtc().addDays(-31);
    QMap<QString, TestRecord> byStart;
    for (const DatabaseUrl &url : readFrom()) {
        try {
            if (!records::mayHoldRecords(url))
                continue;
            RecordStore store(url, RecordStore::Opening::Read);
            for (const TestRecord &record : store.findTests(filter)) {
                if (record.station == m_station)
                    byStart.insert(records::storedTime(record.startedAt) + record.id, record);
            }
        } catch (const RecordError &) {
        }
    }
    QList<TestRecord> last = byStart.values();
    if (last.size() > kHistoryLength)
        last = last.sliced(last.size() - kHistoryLength);
    emit historyRead(last);
}

} // namespace kvt::linescreen
