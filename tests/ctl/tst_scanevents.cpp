// What scan --events writes from a watch's rows: one JSON object a line, the time and the event
// first, and what each event needs to be read alone; and the units' states the live table shows.
#include "core/recordtime.h"
#include "ctl/output.h"
#include "ctl/scanevents.h"
#include "ctl/scanoutput.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QTest>

using kvt::ctl::Exchanged;
using kvt::ctl::Request;
using kvt::ctl::Verdict;
using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime kStart(QDate(2026, 12, 25), QTime(10, 0), Qt::LocalTime);

QString at(int second)
{
    return kvt::core::recordTime(kStart.addSecs(second));
}

// An answer of `unit` at `second`: channel 1 at `count`, channel 3's alarm flag as given.
QStringList answered(int second, int unit, int count, bool alarm = false)
{
    Request request;
    request.unitText = QString::number(unit);
    Verdict verdict;
    verdict.kind = Verdict::Kind::Good;
    for (int channel = 0; channel < kvt::core::kChannels; ++channel)
        verdict.counts[channel] =
            QString::number(channel == 0 ? count : 1000 + 10 * second).rightJustified(4, u'0');
    verdict.alarms[2] = alarm;
    Exchanged exchanged;
    exchanged.seconds = 0.05;
    return kvt::ctl::pollCsv(at(second), request, verdict, exchanged);
}

QStringList silent(int second, int unit)
{
    Request request;
    request.unitText = QString::number(unit);
    return kvt::ctl::pollCsv(at(second), request, Verdict(), Exchanged());
}

QStringList bad(int second, int unit)
{
    Request request;
    request.unitText = QString::number(unit);
    Verdict verdict;
    verdict.kind = Verdict::Kind::Bad;
    verdict.problem = u"answer too short"_s;
    return kvt::ctl::pollCsv(at(second), request, verdict, Exchanged());
}

QStringList lost(int second, int unit)
{
    return kvt::ctl::lostCsv(at(second), unit, u"gone"_s);
}

} // namespace

class ScanEventsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linesAsTheyHappen_data();
    void linesAsTheyHappen();
};

void ScanEventsTest::linesAsTheyHappen_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QStringList>("lines");  // each without its time, which is checked apart
    QTest::addColumn<QStringList>("states"); // after the rows, before the end

    QTest::newRow("port-lost-and-back")
        << QList<QStringList>{answered(0, 1, 100), lost(1, 2), lost(2, 1), answered(3, 2, 103)}
        << QStringList{u"{\"error\":\"gone\",\"event\":\"port-lost\"}"_s,
                       uR"({"event":"port-back","lostSeconds":2,"since":"%1"})"_s.arg(at(1))}
        << QStringList();
    QTest::newRow("unit-silent-and-back")
        << QList<QStringList>{silent(0, 2), silent(1, 2), silent(2, 2), answered(3, 2, 100)}
        << QStringList{uR"({"event":"unit-silent","polls":3,"since":"%1","unit":2})"_s.arg(at(0)),
                       uR"({"event":"unit-back","silentSeconds":3,"silentSince":"%1","unit":2})"_s
                           .arg(at(0))}
        << QStringList();
    QTest::newRow("unit-still-silent")
        << QList<QStringList>{silent(0, 2), silent(1, 2), silent(2, 2)}
        << QStringList{uR"({"event":"unit-silent","polls":3,"since":"%1","unit":2})"_s.arg(at(0))}
        << QStringList{u"unit 2 silent since 10:00:00"_s};
    QTest::newRow("unit-bad-and-good")
        << QList<QStringList>{bad(0, 1), bad(1, 1), bad(2, 1), answered(3, 1, 100)}
        << QStringList{uR"({"event":"unit-bad","polls":3,"since":"%1","unit":1})"_s.arg(at(0)),
                       uR"({"badSince":"%1","event":"unit-good","unit":1})"_s.arg(at(0))}
        << QStringList();
    QTest::newRow("alarm-raised-at-its-first-answer")
        << QList<QStringList>{answered(0, 1, 100), answered(1, 1, 101, true),
                              answered(2, 1, 102, true)}
        << QStringList{u"{\"channel\":3,\"event\":\"alarm-raised\",\"unit\":1}"_s}
        << QStringList{u"unit 1 channel 3 in alarm since 10:00:01"_s};
    QTest::newRow("count-reset")
        << QList<QStringList>{answered(0, 1, 5000), answered(1, 1, 5001), answered(2, 1, 0),
                              answered(3, 1, 1)}
        << QStringList{u"{\"channel\":1,\"event\":\"count-reset\",\"from\":5001,\"to\":0,"
                       "\"unit\":1}"_s}
        << QStringList();
    {
        QList<QStringList> rows;
        for (int second = 0; second <= 8; ++second)
            rows << answered(second, 1, 100);
        QTest::newRow("stall-past-five-seconds")
            << rows
            << QStringList{uR"({"channel":1,"count":100,"event":"stall","seconds":6,"since":"%1","unit":1})"_s
                               .arg(at(0))}
            << QStringList();
    }
}

void ScanEventsTest::linesAsTheyHappen()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, states);

    QTemporaryFile file;
    QVERIFY(file.open());
    kvt::ctl::Output out(int(file.handle()), u"the events"_s);
    kvt::ctl::ScanEvents events(5, 3, &out);
    for (const QStringList &row : rows)
        events.add(row);
    QCOMPARE(events.states(), states);
    events.finish();

    file.seek(0);
    QStringList seen;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        QVERIFY2(line.startsWith("{\"time\":\"") && line.contains("\",\"event\":\""),
                 line.constData());
        QJsonObject object = QJsonDocument::fromJson(line).object();
        QVERIFY2(!object.value(u"time"_s).toString().isEmpty(), line.constData());
        object.remove(u"time"_s);
        seen << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    QCOMPARE(seen, lines);
}

QTEST_GUILESS_MAIN(ScanEventsTest)
#include "tst_scanevents.moc"
