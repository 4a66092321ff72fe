// kvt_stationwriter URL STATION COUNT: one station of many writing its test records to one
// database at once, as kvtctl test keeps each: the database opened for the record, the record
// written whole in its own transaction. Each record's id is STATION-n. A record that could not
// be written is said on standard error, and the program ends with 1.
#include "records/recorderror.h"
#include "records/recordstore.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

using namespace kvt::records;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const kvt::core::Parsed<DatabaseUrl> url = parseDatabaseUrl(arguments.value(1));
    const QString station = arguments.value(2);
    const int count = arguments.value(3).toInt();
    if (!url.ok() || station.isEmpty() || count <= 0) {
        std::fputs("usage: kvt_stationwriter URL STATION COUNT\n", stderr);
        return 2;
    }
    int lost = 0;
    for (int n = 0; n < count; ++n) {
        TestRecord record;
        record.id = QStringLiteral("%1-%2").arg(station).arg(n);
        record.startedAt = QDateTime::currentDateTimeUtc();
        record.endedAt = record.startedAt.addMSecs(1500);
        record.outcome = Outcome::Pass;
        record.station = station;
        record.operatorName = QStringLiteral("load");
        record.serial = QStringLiteral("SN-%1-%2").arg(station).arg(n);
        record.unit = QStringLiteral("1");
        record.port = 8;
        for (const char *name : {"count", "calibrate", "reset-all", "alarms"})
            record.steps.append({QString::fromLatin1(name), QStringLiteral("92 ms"),
                                 QStringLiteral("<= 500 ms"), QStringLiteral("pass"), QString(),
                                 QStringLiteral("<STX>(P12/01T001/CALIBRATION DONE/06)<CR><LF>")});
        try {
            RecordStore store(url.value);
            if (!store.writeTest(record))
                throw RecordError(QStringLiteral("it was there already"));
        } catch (const RecordError &error) {
            std::fprintf(stderr, "record %s lost: %s\n", qPrintable(record.id),
                         qPrintable(error.message()));
            ++lost;
        }
    }
    return lost == 0 ? 0 : 1;
}
