// The listing's JSON written a record at a time: byte for byte what QJsonDocument writes of the
// whole array, whatever the records' texts hold.
#include "station/recordoutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using kvt::records::Outcome;
using kvt::records::StepRecord;
using kvt::records::TestRecord;

class RecordOutputTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void streamedJsonIsTheDocument_data();
    void streamedJsonIsTheDocument();
    void storedTimesAsTheGeneralForm_data();
    void storedTimesAsTheGeneralForm();
};

namespace {

TestRecord record(const QString &text, int steps)
{
    TestRecord r;
    r.id = QStringLiteral("id-") + text;
    r.startedAt = QDateTime(QDate(2026, 12, 24), QTime(6, 30, 1, 250), Qt::UTC);
    r.endedAt = r.startedAt.addMSecs(2360);
    r.outcome = Outcome::Fail;
    r.station = text;
    r.operatorName = text;
    r.serial = text;
    r.unit = QStringLiteral("1");
    r.port = 8;
    r.device = QStringLiteral("/dev/ttyUSB0");
    r.programVersion = QStringLiteral("1.0");
    r.planHash = QStringLiteral("ab12");
    r.problem = text;
    for (int i = 0; i < steps; ++i)
        r.steps.append(StepRecord{text, QStringLiteral("92 ms"), QStringLiteral("<= 500 ms"),
                                  QStringLiteral("fail"), text, text});
    return r;
}

} // namespace

void RecordOutputTest::streamedJsonIsTheDocument_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("steps");
    QTest::newRow("none") << QString() << 0 << 0;
    QTest::newRow("plain") << QStringLiteral("SN-0042") << 3 << 12;
    QTest::newRow("no-steps") << QStringLiteral("SN-0042") << 2 << 0;
    QTest::newRow("empty-texts") << QString() << 1 << 1;
    QTest::newRow("quotes-and-backslashes") << QStringLiteral("a\"b\\c/d") << 2 << 2;
    QTest::newRow("control-characters") << QStringLiteral("\x01\b\f\n\r\t\x1f\x7f<STX>") << 2 << 1;
    QTest::newRow("beyond-ascii") << QStringLiteral("Gr\u00fc\u00dfe \u65e5\u672c \U0001F600") << 1
                                  << 2;
    QTest::newRow("lone-surrogates")
        << (QString(QChar(0xd800)) + u'x' + QChar(0xdc00) + QChar(0xd83d)) << 1 << 1;
}

void RecordOutputTest::streamedJsonIsTheDocument()
{
    QFETCH(QString, text);
    QFETCH(int, records);
    QFETCH(int, steps);
    QJsonArray array;
    QByteArray streamed;
    for (int i = 0; i < records; ++i) {
        const TestRecord r = record(text, steps);
        array.append(kvt::station::testRecordJson(r));
        streamed += kvt::station::testRecordJsonElement(r, i == 0);
    }
    streamed += kvt::station::jsonArrayEnd(records == 0);
    QCOMPARE(streamed, QJsonDocument(array).toJson(QJsonDocument::Indented));
}

// The stored form is read and written without Qt's general parser: the same times all the same.
void RecordOutputTest::storedTimesAsTheGeneralForm_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << QStringLiteral("2026-12-25T19:40:01.250+00:00");
    QTest::newRow("leap-day") << QStringLiteral("2028-02-29T23:59:59.999+00:00");
    QTest::newRow("no-such-day") << QStringLiteral("2026-02-30T10:00:00.000+00:00");
    QTest::newRow("no-such-hour") << QStringLiteral("2026-01-01T24:00:00.000+00:00");
    QTest::newRow("other-offset") << QStringLiteral("2026-12-25T19:40:01.250+01:00");
    QTest::newRow("letters-for-digits") << QStringLiteral("2026-1x-25T19:40:01.250+00:00");
    QTest::newRow("early-year") << QStringLiteral("0999-12-31T00:00:00.000+00:00");
    QTest::newRow("damaged") << QStringLiteral("yesterday");
    QTest::newRow("empty") << QString();
}

void RecordOutputTest::storedTimesAsTheGeneralForm()
{
    QFETCH(QString, stored);
    const QDateTime general = QDateTime::fromString(stored, Qt::ISODateWithMs).toOffsetFromUtc(0);
    const QDateTime read = kvt::records::timeFromStored(stored);
    QCOMPARE(read.isValid(), general.isValid());
    if (!general.isValid())
        return;
    QCOMPARE(read, general);
    QCOMPARE(read.offsetFromUtc(), general.offsetFromUtc());
    QCOMPARE(kvt::records::storedTime(read),
             general.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
                 QStringLiteral("+00:00"));
}

QTEST_GUILESS_MAIN(RecordOutputTest)
#include "tst_recordoutput.moc"
