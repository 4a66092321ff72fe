// A scan's report kept as bytes and read back: the same numbers, events and stretches as the
// report it was made from; bytes that are damaged, cut short or of a newer format are refused
// with why, and never read past or trusted.
#include "report/scansummary.h"
#include "watch/reportbytes.h"

#include <QBuffer>
#include <QTest>
#include <QTimeZone>
#include <QtEndian>

using namespace kvt::watch;
using kvt::core::Parsed;
using kvt::report::summaryLines;
using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray row(int second, int unit, const QByteArray &status, int channel1, bool alarm,
               int replyMs)
{
    const QByteArray time = QDateTime(QDate(2026, 12, 25), QTime(10, 0), QTimeZone(3600))
                                .addSecs(second)
                                .toString(Qt::ISODateWithMs)
                                .toLatin1();
    QByteArray line = time + ',' + QByteArray::number(unit) + ',' + status + ',';
    if (status != "answered")
        return line + (status == "bad" ? "120" : "") + ",0,,,,,,,,,,,,,,,,,";
    line += QByteArray::number(replyMs) + ",0," +
            QByteArray::number(channel1).rightJustified(4, '0') + ',';
    // Channel 2 stands still for the first 100 s, then counts; the others count k a second.
    line += QByteArray::number(second < 100 ? 5 : second).rightJustified(4, '0') + ',';
    for (int k = 3; k <= 8; ++k)
        line += QByteArray::number(second * k % 10000).rightJustified(4, '0') + ',';
    line += alarm ? "1" : "0";
    return line + ",0,0,0,0,0,0,0,";
}

// `seconds` of a watch of two units, a poll of each every 2 s: unit 1 counting with a reset,
// a wrap past 9999 and an alarm raised and cleared; unit 2 silent, then bad, then answering;
// one unreadable row; the port lost from second 30 to 36. Long enough that the stretches have
// widened.
QByteArray watch(int seconds)
{
    QByteArray csv = "time,unit,status,reply_ms,stray,count1,count2,count3,count4,count5,count6,"
                     "count7,count8,alarm1,alarm2,alarm3,alarm4,alarm5,alarm6,alarm7,alarm8,"
                     "problem\n";
    for (int second = 0; second < seconds; second += 2) {
        if (second >= 30 && second < 36) {
            csv += row(second, 1, "lost", 0, false, 0) + '\n';
            csv += row(second, 2, "lost", 0, false, 0) + '\n';
            continue;
        }
        const int channel1 = second < seconds / 2 ? (9900 + second) % 10000 : second - seconds / 2;
        const bool alarm = second >= 40 && second < 80;
        csv += row(second, 1, "answered", channel1, alarm, 40 + second % 30) + '\n';
        const QByteArray status = second < 60 ? "silent" : second < 70 ? "bad" : "answered";
        csv += row(second, 2, status, second, false, 200 + second % 7) + '\n';
        if (second == 10)
            csv += "2026-12-25T10:00:10.000+01:00,1,answered,x\n";
    }
    return csv;
}

ScanReport read(const QByteArray &csv)
{
    QByteArray bytes = csv;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ScanReport report;
    if (const Parsed<void> read = readScan(buffer, report); !read.ok())
        qFatal("the fixture is no scan: %s", qPrintable(read.error));
    return report;
}

// The bytes with another payload in the same envelope: the magic, the format, compressed.
QByteArray withPayload(const QByteArray &payload, quint16 format = 2)
{
    QByteArray bytes("KVTW");
    const quint16 big = qToBigEndian(format);
    bytes.append(reinterpret_cast<const char *>(&big), sizeof big);
    return bytes + qCompress(payload);
}

// A literal's bytes, NULs and all.
template <size_t N> QByteArray literal(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

QByteArray payloadOf(const QByteArray &bytes)
{
    return qUncompress(bytes.sliced(6));
}

} // namespace

class ReportBytesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readBackWhole_data();
    void readBackWhole();
    void refused_data();
    void refused();
    void everyByteDamaged();
    void olderFormat();
};

void ReportBytesTest::readBackWhole_data()
{
    QTest::addColumn<int>("seconds");
    QTest::newRow("a few minutes") << 200;
    QTest::newRow("stretches widened") << 3000;
    QTest::newRow("no polls") << 0;
}

void ReportBytesTest::readBackWhole()
{
    QFETCH(int, seconds);
    ScanReport original = read(watch(seconds));
    original.title = u"watch"_s;
    const QByteArray bytes = reportBytes(original);

    Parsed<ScanReport> loaded = reportFromBytes(bytes);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    ScanReport &back = loaded.value;
    back.title = original.title;
    // What the report shows is the same, and so is every field kept: written again, the
    // report read back gives the very same bytes.
    QCOMPARE(summaryLines(back), summaryLines(original));
    QCOMPARE(reportBytes(back), bytes);
    QCOMPARE(back.buckets.used(), original.buckets.used());
    QCOMPARE(back.buckets.widthMs(), original.buckets.widthMs());
    for (const UnitStats &unit : original.stats.units()) {
        for (int i = 0; i < original.buckets.used(); ++i) {
            const TimeBuckets::Bucket &want = original.buckets.unit(unit.unit)[i];
            const TimeBuckets::Bucket &got = back.buckets.unit(unit.unit)[i];
            QCOMPARE(got.replyMedian(), want.replyMedian());
            QCOMPARE(got.lastCount, want.lastCount);
            QCOMPARE(got.alarms, want.alarms);
        }
    }
    if (seconds > 0) {
        QCOMPARE(back.stats.outages(), 1);
        QCOMPARE(back.stats.longestOutageMs(), 6000);
        QCOMPARE(back.stats.units().first().lost, 3);
        QVERIFY(original.buckets.widthMs() > 1000 || seconds < 1000);
        QVERIFY(original.stats.events().size() >= 4); // the fixture is what it says
        QCOMPARE(back.unreadable, 1);
    }
}

void ReportBytesTest::refused_data()
{
    const QByteArray good = reportBytes(read(watch(200)));
    const QByteArray payload = payloadOf(good);
    QVERIFY(!payload.isEmpty());

    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing") << QByteArray() << u"no scan report's data"_s;
    QTest::newRow("other-bytes") << QByteArray("\x89PNG\r\n\x1a\n....") << u"no scan report's"_s;
    QTest::newRow("newer-format") << withPayload(payload, 3) << u"kept by a newer kvtctl"_s;
    QTest::newRow("cut-in-transit") << good.left(good.size() - 10) << u"do not uncompress"_s;
    QTest::newRow("size-beyond-any-report")
        << literal("KVTW\0\x01\x7f\xff\xff\xff garbage") << u"do not uncompress"_s;
    QTest::newRow("not-compressed")
        << literal("KVTW\0\x01\0\0\0\x10 0123456789abcdef") << u"do not uncompress"_s;
    QTest::newRow("payload-cut-short")
        << withPayload(payload.left(payload.size() / 2)) << u"damaged (at byte"_s;
    QTest::newRow("payload-with-more-after")
        << withPayload(payload + '\0') << u"damaged (at byte"_s;
    // The first event's channel (1..8), after the offset, the unreadable rows and the numbers'
    // five totals: a channel 9 would index past the eight.
    QByteArray channel = payload;
    const qsizetype unreadable = 4 + 8 + 4 + 8 + 4 + qFromBigEndian<quint32>(payload.data() + 24);
    const qsizetype firstEvent = unreadable + 5 * 8 + 4;
    const qsizetype channelAt = firstEvent + 1 + 8 + 8 + 1 + 4;
    QCOMPARE(qFromBigEndian<qint32>(channel.data() + channelAt) >= 1, true);
    qToBigEndian<qint32>(9, channel.data() + channelAt);
    QTest::newRow("channel-nine") << withPayload(channel) << u"damaged (at byte"_s;
}

void ReportBytesTest::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const Parsed<ScanReport> loaded = reportFromBytes(bytes);
    QVERIFY(!loaded.ok());
    QVERIFY2(loaded.error.contains(error), qPrintable(loaded.error));
    QCOMPARE(loaded.value.stats.rows(), 0); // nothing of the damaged bytes is handed on
}

// Each byte of a small report's payload changed in turn: whatever is read is either refused or
// a report that can be shown and kept again; never a read past the end or an index past a list
// (the sanitizers' build runs this too).
void ReportBytesTest::everyByteDamaged()
{
    const QByteArray payload = payloadOf(reportBytes(read(watch(40))));
    qsizetype refused = 0;
    for (qsizetype i = 0; i < payload.size(); ++i) {
        QByteArray damaged = payload;
        damaged[i] = char(damaged[i] ^ 0x81);
        const Parsed<ScanReport> loaded = reportFromBytes(withPayload(damaged));
        if (!loaded.ok()) {
            ++refused;
            continue;
        }
        QVERIFY(!summaryLines(loaded.value).isEmpty());
        const Parsed<ScanReport> again = reportFromBytes(reportBytes(loaded.value));
        QVERIFY2(again.ok(), qPrintable(again.error));
    }
    qInfo("%lld of %lld refused", qlonglong(refused), qlonglong(payload.size()));
    QVERIFY2(refused > payload.size() / 10,
             qPrintable(u"%1 of %2 refused"_s.arg(refused).arg(payload.size())));
}

// A report kept by a kvtctl of the first format, before polls could be lost with the port,
// reads as the CSV it was made from: "KVTW", format 1, then the payload.
void ReportBytesTest::olderFormat()
{
    QByteArray csv = "time,unit,status,reply_ms,stray,count1,count2,count3,count4,count5,count6,"
                     "count7,count8,alarm1,alarm2,alarm3,alarm4,alarm5,alarm6,alarm7,alarm8,"
                     "problem,answer\n";
    for (int second = 0; second < 12; second += 2) {
        const QByteArray time =
            "2026-12-25T10:00:" + QByteArray::number(second).rightJustified(2, '0');
        csv += time + ".000+01:00,1,answered," + QByteArray::number(40 + second) + ",0," +
               QByteArray::number(100 + second).rightJustified(4, '0') +
               ",0005,0010,0020,0030,0040,0050,0060,0,0," + (second >= 4 ? "1" : "0") +
               ",0,0,0,0,0,,\n";
        csv += time + (second < 6 ? ".500+01:00,2,silent,,0,,,,,,,,,,,,,,,,,,\n"
                                  : ".500+01:00,2,bad,120,0,,,,,,,,,,,,,,,,,answer too short,"
                                    "<STX>\n");
    }
    const QByteArray kept = QByteArray::fromBase64(
        "S1ZUVwABAAAI+"
        "XicY2DgE2DAAK8SoAweBgbGRWtyNzVA6NstSIoYWSCChxSQtTICMTOacUxQcRBgQ6ORtSLZdHMCRIz9AhIfpEcDyR4"
        "tJLYOElsPiW2AxDZCYqcAcR52Oxm4MN2GBlghGKtuwoALgonWzYjCEoFgMu2Wg2AydWtAMJm6jSCYTN02EEymbiYoj"
        "Z7umBE0yMQtJagpXV3gPxSAeMhs0sGo7qGmmxGR3ECA+QWQ4GZAFGgwDAPg7MEoChZNARYQXMCMKgcUNQInXhwu+"
        "48GGLAYDCrptKAGp1HTYFCxqQM1OAPVYBaKDAaVwXpQg7OoaTCoQDdgFAOL5lDTYHDpBDU4D9Ng5EqMkaDhpDljKJk"
        "JZg99MwEi2CNV");
    QCOMPARE(kept.sliced(4, 2), QByteArray("\0\x01", 2));
    const Parsed<ScanReport> loaded = reportFromBytes(kept);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    const ScanReport &back = loaded.value;
    const ScanReport original = read(csv);
    QCOMPARE(summaryLines(back), summaryLines(original));
    QCOMPARE(back.stats.events().size(), 1); // the alarm raised
}

QTEST_GUILESS_MAIN(ReportBytesTest)
#include "tst_reportbytes.moc"
