// A test record's certificate: every field of the record on it, in the HTML page and in the
// PDF, a failed step and the outcome shown so that they read without colour, and text from the
// record escaped, never taken for markup.
#include "report/certificate.h"
#include "report/pageoutput.h"

#include <QPainter>
#include <QTest>
#include <QTimeZone>

using namespace kvt::report;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds the record both tests draw from. The outcome is stored as given and is not worked out
// from the steps, so "pass" still comes with a failed step. The station, the operator, a limit and
// a step's remark hold <, > or &, which the page has to escape.
Certificate sample(const QString &outcome)
{
    Certificate certificate;
    certificate.recordId = u"4f1c2a9e-77b0-4d5e-9a61-0c2d3e4f5a6b"_s;
    certificate.unit = u"7"_s;
    certificate.serialNumber = u"SN-2026-0042"_s;
    certificate.station = u"bench <3>"_s;
    certificate.operatorName = u"A. & B. Tester"_s;
    // A fixed offset of -18000 s, five hours west, makes the expected "14:05:09 -05:00" hold
    // whatever the time zone of the machine.
    certificate.testedAt = QDateTime(QDate(2026, 12, 25), QTime(14, 5, 9), QTimeZone(-18000));
    certificate.programVersion = u"1.0.0"_s;
    certificate.planName = u"end-of-line"_s;
    certificate.planHash = u"9b74c9897bac770ffc029102a200c5de"_s;
    certificate.port = 7;
    certificate.device = u"/dev/ttyUSB0"_s;
    certificate.durationMs = 12345;
    certificate.steps = {
        {u"count"_s, u"71 ms"_s, u"<= 500 ms"_s, u"pass"_s, {}},
        {u"reset-all"_s, u"0000 0003 0000"_s, u"all 0000"_s, u"fail"_s,
         u"after Reset all, channel 2 <kept> 0003"_s},
        {u"calibrate"_s, QString(), QString(), u"skipped"_s, {}},
    };
    certificate.outcome = outcome;
    return certificate;
}

} // namespace

class CertificateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void html_data();
    void html();
    void pdf();
};

void CertificateTest::html_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("shown");

    // Expected fragments carry their tags where the label or the place matters. 12345 ms has to
    // read "12.3 s", and a step's remark stands in a cell three columns wide.
    const QStringList fields{
        u"<td>4f1c2a9e-77b0-4d5e-9a61-0c2d3e4f5a6b</td>"_s,
        u"<th>Unit</th><td>7</td>"_s,
        u"<td>SN-2026-0042</td>"_s,
        u"<td>bench &lt;3&gt;</td>"_s,
        u"<td>A. &amp; B. Tester</td>"_s,
        u"<td>2026-12-25 14:05:09 -05:00</td>"_s,
        u"<th>Program version</th><td>1.0.0</td>"_s,
        u"<td>9b74c9897bac770ffc029102a200c5de</td>"_s,
        u"<th>Plan</th><td>end-of-line</td>"_s,
        u"<th>Port</th><td>7 (/dev/ttyUSB0)</td>"_s,
        u"<th>Duration</th><td>12.3 s</td>"_s,
        u"<td colspan=\"3\">after Reset all, channel 2 &lt;kept&gt; 0003</td>"_s,
        u"<tr><td>count</td><td>71 ms</td><td>&lt;= 500 ms</td><td>pass</td>"_s,
        u"<tr class=\"fail\"><td>reset-all</td>"_s,
        u"<td>FAIL</td>"_s,
        u"<td>calibrate</td><td></td><td></td><td>skipped</td>"_s};
    QTest::newRow("fail") << u"fail"_s
                          << fields + QStringList{u"<p class=\"outcome failed\">FAIL</p>"_s};
    // The fragment holds the whole opening tag, so a passed outcome that also carried the class
    // "failed" would not match.
    QTest::newRow("pass") << u"pass"_s << QStringList{u"<p class=\"outcome\">PASS</p>"_s};
    QTest::newRow("aborted") << u"aborted"_s
                             << QStringList{u"<p class=\"outcome failed\">ABORTED</p>"_s};
}

void CertificateTest::html()
{
    QFETCH(QString, outcome);
    QFETCH(QStringList, shown);
    const QString html = certificateHtml(sample(outcome));
    for (const QString &text : shown)
        QVERIFY2(html.contains(text), qPrintable(text));
    // Finding the escaped text above does not rule out a second, raw copy elsewhere in the page;
    // this does.
    QVERIFY(!html.contains(u"bench <3>"_s));
}

// Paints the failed record through the callback and looks at the raw PDF bytes. The line end in
// the page-count patterns keeps "/Type /Pages", the page tree, from being counted as a page.
void CertificateTest::pdf()
{
    const Certificate certificate = sample(u"fail"_s);
    const QByteArray bytes =
        pageBytes(PageFormat::Pdf, QSizeF(kCertificateWidth, kCertificateHeight), u"certificate"_s,
                  [&](QPainter &painter) { paintCertificate(painter, certificate); });
    QVERIFY(bytes.startsWith("%PDF-"));
    // One page, A4 in points.
    QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r"), 1);
    // The two sizes are looked for apart, so decimals after 595 do not break the match.
    QVERIFY2(bytes.contains("/MediaBox [0 0 595") && bytes.contains(" 842"), bytes.constData());
}

QTEST_MAIN(CertificateTest)
#include "tst_certificate.moc"
