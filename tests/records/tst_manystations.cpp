// Many stations writing to one database at once: on a PostgreSQL server twenty, on one SQLite
// file five on one bench. Every record is there exactly once afterwards, and no station lost
// one to another's lock.
#include "records/recordstore.h"
#include "tests/support/programrun.h"
#include "tests/support/testdatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <memory>
#include <vector>

using namespace kvt::records;

class ManyStationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyRecordOnce();
};

void ManyStationsTest::everyRecordOnce()
{
    const kvt::test::TestDatabase database;
    QVERIFY2(database.failure().isEmpty(), qPrintable(database.failure()));
    const int stations = kvt::test::TestDatabase::postgresql() ? 20 : 5;
    constexpr int kRecords = 50;
    // The tables made first, as a factory's server is set up: the stations' own start is what
    // is under test, not twenty first creations.
    {
        RecordStore store(database.url());
    }

    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < stations; ++i) {
        auto process = std::make_unique<QProcess>();
        process->start(
            QStringLiteral(KVT_STATIONWRITER_PATH),
            {database.text(), QStringLiteral("station%1").arg(i), QString::number(kRecords)});
        writers.push_back(std::move(process));
    }
    for (auto &process : writers) {
        const kvt::test::ProgramRun run = kvt::test::finishProgram(*process, 120000);
        QVERIFY2(run.ended && run.status == 0, qPrintable(run.err));
    }
    qInfo("%d stations wrote %d records each in %lld ms", stations, kRecords, clock.elapsed());

    RecordStore store(database.url(), RecordStore::Opening::Read);
    QSet<QString> ids;
    int read = 0;
    store.eachTest({}, StepsRead::All, [&](const TestRecord &record) {
        ++read;
        ids.insert(record.id);
        return record.steps.size() == 4;
    });
    QCOMPARE(read, stations * kRecords);
    for (int i = 0; i < stations; ++i) {
        for (int n = 0; n < kRecords; ++n)
            QVERIFY(ids.contains(QStringLiteral("station%1-%2").arg(i).arg(n)));
    }
}

QTEST_GUILESS_MAIN(ManyStationsTest)
#include "tst_manystations.moc"
