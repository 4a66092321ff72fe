// kvtctl report run as a technician runs it: each format by its suffix with the summary beside
// it, without a display; the command line's mistakes, a file that is no scan record, and an
// output that cannot be written, each with its message and exit status.
#include "records/recordstore.h"
#include "tests/support/programrun.h"
#include "tests/support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Run = kvt::test::ProgramRun;
using kvt::test::shown;

// kvtctl report as over ssh: no display, and no platform asked for; with runtimeDir as its
// XDG_RUNTIME_DIR, or none, as over ssh to a server, from cron or in a root shell, where it is
// empty; and never the user's own records.
kvt::test::ProgramSetup overSsh(const QString &runtimeDir, const QString &dataHome = {})
{
    // What is unset here is taken out of the child's environment, so a developer's own desktop
    // session cannot make a run pass that would fail over ssh.
    kvt::test::ProgramSetup setup;
    setup.unset = QStringList{u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s};
    if (runtimeDir.isEmpty())
        setup.unset << u"XDG_RUNTIME_DIR"_s;
    else
        setup.environment.append({u"XDG_RUNTIME_DIR"_s, runtimeDir});
    // With no dataHome the data go below runtimeDir. A caller that passes an empty runtimeDir has
    // to pass a dataHome as well, or the path becomes "/data" at the root of the file system.
    setup.environment.append(
        {u"XDG_DATA_HOME"_s, dataHome.isEmpty() ? runtimeDir + u"/data"_s : dataHome});
    return setup;
}

Run report(const QStringList &arguments, const QString &runtimeDir, const QString &dataHome = {})
{
    return kvt::test::runKvtctl(QStringList{u"report"_s} + arguments,
                                overSsh(runtimeDir, dataHome));
}

// A short watch of two units, one of them silent, and a garbled row.
QByteArray watch()
{
    QByteArray csv = "time,unit,status,reply_ms,stray,count1,count2,count3,count4,count5,count6,"
                     "count7,count8,alarm1,alarm2,alarm3,alarm4,alarm5,alarm6,alarm7,alarm8,"
                     "problem\n";
    for (int second = 0; second < 40; ++second) {
        const QByteArray time =
            "2026-12-25T10:00:" + QByteArray::number(second).rightJustified(2, '0') + ".000+01:00";
        QByteArray counts;
        // Channel k grows by k a second from 1000. The highest value is 1000 + 39 * 8 = 1312, so
        // the counts stay four digits wide.
        for (int k = 1; k <= 8; ++k)
            counts += QByteArray::number(1000 + second * k).rightJustified(4, '0') + ',';
        // The reply time runs through 60 to 64 ms, and the first alarm is on for seconds 10 to 19,
        // which gives the summary an alarm being raised to report.
        csv += time + ",1,answered," + QByteArray::number(60 + second % 5) + ",0," + counts +
               (second >= 10 && second < 20 ? "1" : "0") + ",0,0,0,0,0,0,0,\n";
        csv += time + ",2,silent,,0,,,,,,,,,,,,,,,,,\n";
    }
    // The status holds a character outside ASCII and the row stops after its fifth column. It must
    // be left out of unit 1's figures and counted as unreadable.
    csv += "2026-12-25T10:00:40.000+01:00,1,answ\xc3\xa9red,,0\n";
    return csv;
}

} // namespace

class KvtReportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void formats_data();
    void formats();
    void refused_data();
    void refused();
    void certificate_data();
    void certificate();
    void missingRecord();
    void scanRecordNotDrawn_data();
    void scanRecordNotDrawn();
    void stationsOwnFileByDefault();
    void markupInTitleIsText_data();
    void markupInTitleIsText();
    void quietWithoutRuntimeDir();
    void helperBesideOrInstalled_data();
    void helperBesideOrInstalled();

private:
    // Shared by the tests: it holds the input, takes most of the outputs and serves the child as
    // runtime directory. Outputs stay until the class is destroyed, so a test that checks that a
    // file is absent needs a name no other test writes.
    QTemporaryDir m_dir;
    QString m_watch;
};

// Qt Test runs this once before the other tests, and skips them if it fails. The files made here
// are the fixtures that the rows of refused_data() name.
void KvtReportTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_watch = m_dir.filePath(u"watch.csv"_s);
    QFile file(m_watch);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(watch()) > 0);
    file.close();
    // A disk that is full: every write fails with ENOSPC.
    QVERIFY(QFile::link(u"/dev/full"_s, m_dir.filePath(u"full.svg"_s)));
    // Opening a FIFO that has no reader for writing fails with ENXIO only if the open does not
    // block; a blocking open would wait for a reader. The row "fifo-without-reader" expects the
    // error.
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath(u"fifo.svg"_s)).constData(), 0600), 0);
    // A scan's CSV named as a summary is, with a hard link and a link to it.
    const QString scan = m_dir.filePath(u"scan.txt"_s);
    // The summary takes the page's name with the suffix .txt, so a page called scan.svg or
    // hard.png beside this file would have its summary land on the scan itself.
    QVERIFY(QFile::copy(m_watch, scan));
    QCOMPARE(::link(QFile::encodeName(scan).constData(),
                    QFile::encodeName(m_dir.filePath(u"hard.txt"_s)).constData()),
             0);
    QVERIFY(QFile::link(scan, m_dir.filePath(u"link.html"_s)));
}

void KvtReportTest::formats_data()
{
    // Each row gives an output name and the bytes its format begins with, so a page written in the
    // wrong format for its suffix is caught.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("start");

    QTest::newRow("svg") << u"report.svg"_s << QByteArray("<?xml");
    QTest::newRow("png") << u"report.png"_s << QByteArray("\x89PNG");
    QTest::newRow("pdf") << u"report.pdf"_s << QByteArray("%PDF");
    QTest::newRow("html") << u"report.html"_s << QByteArray("<!DOCTYPE html>");
    QTest::newRow("suffix-in-capitals") << u"REPORT.PNG"_s << QByteArray("\x89PNG");
}

// Runs one format and checks the page by its first bytes, then the summary text, whose figures
// have to be the same whichever format was asked for.
void KvtReportTest::formats()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    const QString output = m_dir.filePath(name);
    const Run run = report({m_watch, u"-o"_s, output}, m_dir.path());
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY2(bytes.startsWith(start), bytes.left(40).constData());
    if (name.endsWith(u".png"_s, Qt::CaseInsensitive)) {
        const QImage image = QImage::fromData(bytes);
        // The width is fixed, while the height may grow past 1080 with the content.
        QCOMPARE(image.width(), 1920);
        QVERIFY(image.height() >= 1080);
    }
    if (name.endsWith(u".html"_s))
        QVERIFY(bytes.contains("<svg") && bytes.contains("Unreadable rows, left out: 1"));

    // The part before the first dot names the summary: REPORT.PNG gives REPORT.txt, its capitals
    // kept.
    QFile summary(m_dir.filePath(name.section(u'.', 0, 0) + u".txt"_s));
    QVERIFY(summary.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(summary.readAll());
    // Unit 1 was polled 40 times and answered 40 times. Had the garbled row been counted, the
    // first figure would be 41.
    QVERIFY2(text.contains(u"   1       40       40        0        0     100.0%"_s),
             qPrintable(text));
    // The silent unit has the same 40 polls, none answered and 40 silent, hence 0.0%.
    QVERIFY2(text.contains(u"   2       40        0       40        0       0.0%"_s),
             qPrintable(text));
    QVERIFY(text.contains(u"unit 1 channel 1: alarm raised"_s));
    QVERIFY(text.contains(u"Unreadable rows, left out: 1 (line 82: no status)"_s));
}

void KvtReportTest::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // refused() fills in the placeholders: %d is the test directory, %w the path of watch.csv and
    // %b the directory's bare name.
    const QString out = u"%d/never-written.svg"_s;
    // The number in each row is the exit status: 2 for a mistake in the command line or its input,
    // 1 for a database that cannot be opened, 5 for an output that cannot be written.
    QTest::newRow("no-output") << QStringList{u"%w"_s} << 2 << u"report needs -o FILE"_s;
    QTest::newRow("unknown-suffix") << QStringList{u"%w"_s, u"-o"_s, u"x.jpg"_s} << 2
                                    << u"-o needs a file ending in .svg, .png, .pdf or .html"_s;
    QTest::newRow("nothing-to-draw")
        << QStringList{u"-o"_s, out} << 2 << u"report needs a scan record"_s;
    QTest::newRow("scan-and-record")
        << QStringList{u"%w"_s, u"--record"_s, u"x"_s, u"-o"_s, out} << 2 << u"not both"_s;
    QTest::newRow("stall-with-a-record")
        << QStringList{u"--record"_s, u"x"_s, u"--stall"_s, u"90"_s, u"-o"_s, out} << 2
        << u"--stall goes with a scan's CSV"_s;
    QTest::newRow("bad-stall") << QStringList{u"%w"_s, u"--stall"_s, u"-5"_s, u"-o"_s, out} << 2
                               << u"--stall needs a duration"_s;
    QTest::newRow("missing-scan-file")
        << QStringList{u"%d/none.csv"_s, u"-o"_s, out} << 2 << u"none.csv: No such file"_s;
    // A file that exists but is no CSV, so the refusal has to come from its content and not from a
    // failed open.
    QTest::newRow("no-scan-record")
        << QStringList{QStringLiteral(KVTCTL_PATH), u"-o"_s, out} << 2 << u"no scan record"_s;
    // A --db that names no database is a usage error, as for test and records.
    QTest::newRow("database-that-is-no-url")
        << QStringList{u"--record"_s, u"1"_s, u"--db"_s, u"nonsense://x"_s, u"-o"_s, u"%d/c.pdf"_s}
        << 2 << u"--db: the database must be sqlite:PATH or postgresql://"_s;
    // %w is a regular file, so a path below it cannot be opened or created, even by root.
    QTest::newRow("database-that-cannot-be-opened")
        << QStringList{u"--record"_s, u"x"_s,       u"--db"_s, u"sqlite:%w/records.sqlite"_s,
                       u"-o"_s,       u"%d/c.pdf"_s}
        << 1 << u"records.sqlite"_s;
    // Here the directory exists and could be written to, so a database opened in the usual
    // creating way would appear. refused() checks afterwards that none did.
    QTest::newRow("mistyped-database-file")
        << QStringList{u"--record"_s, u"x"_s,       u"--db"_s, u"sqlite:%d/typo.sqlite"_s,
                       u"-o"_s,       u"%d/c.pdf"_s}
        << 1 << u"typo.sqlite: no such file"_s;
    // A --db that names no database is a usage error, found as the option is read.
    QTest::newRow("database-url-of-nothing")
        << QStringList{u"--record"_s, u"1"_s, u"--db"_s, u"nonsense://x"_s, u"-o"_s, u"%d/c.pdf"_s}
        << 2 << u"--db: the database must be sqlite:PATH or postgresql://user@host/dbname"_s;
    // The form with "=" hands over an empty value, which is a different case from an option whose
    // value is missing.
    QTest::newRow("database-url-empty")
        << QStringList{u"--record"_s, u"1"_s, u"--db="_s, u"-o"_s, u"%d/c.pdf"_s} << 2
        << u"--db: "_s;
    // The option reader's errors are kvtctl's own, word for word.
    QTest::newRow("unknown-option") << QStringList{u"%w"_s, u"-o"_s, out, u"--port"_s, u"3"_s} << 2
                                    << u"kvtctl: unknown option --port\n"_s;
    // The option is given as -o, but the message calls it by its long name.
    QTest::newRow("value-missing")
        << QStringList{u"%w"_s, u"-o"_s} << 2 << u"kvtctl: --output needs a value\n"_s;
    // The short and the long spelling count as one option, so one of each is already a repeat.
    QTest::newRow("given-twice") << QStringList{u"%w"_s, u"-o"_s, out, u"--output"_s, out} << 2
                                 << u"kvtctl: --output is given twice\n"_s;
    // full.svg is the link to /dev/full: opening it succeeds and the error comes with the write,
    // which has to be noticed and reported with the name the user gave.
    QTest::newRow("full-disk") << QStringList{u"%w"_s, u"-o"_s, u"%d/full.svg"_s} << 5
                               << u"cannot write %d/full.svg: No space left on device"_s;
    QTest::newRow("fifo-without-reader")
        << QStringList{u"%w"_s, u"-o"_s, u"%d/fifo.svg"_s} << 5
        << u"cannot write %d/fifo.svg: No such device or address"_s;
    // The scan's own file, by any spelling or link, is never written over.
    const QString refusal = u"would overwrite the scan record"_s;
    // The page, scan.svg, is harmless; it is its summary, scan.txt, that falls on the input.
    QTest::newRow("summary-over-the-scan")
        << QStringList{u"%d/scan.txt"_s, u"-o"_s, u"%d/scan.svg"_s} << 2 << refusal;
    QTest::newRow("summary-over-the-scan-spelt-otherwise")
        << QStringList{u"%d/scan.txt"_s, u"-o"_s, u"%d/./scan.svg"_s} << 2 << refusal;
    // hard.txt is the same file under a second name with no link to follow, so comparing resolved
    // paths would miss it; the files' identity has to be compared.
    QTest::newRow("summary-over-the-scan-by-a-hard-link")
        << QStringList{u"%d/scan.txt"_s, u"-o"_s, u"%d/hard.png"_s} << 2 << refusal;
    // Here the page itself is the clash: link.html leads to scan.txt, and writing through the link
    // would replace the scan.
    QTest::newRow("page-over-the-scan-through-a-link")
        << QStringList{u"%d/scan.txt"_s, u"-o"_s, u"%d/link.html"_s} << 2 << refusal;
    // The output goes up and back down into the same directory, so its summary is the file given
    // as database. Status 2 and this message also show that the clash is reported ahead of
    // scan.txt not being a database.
    QTest::newRow("summary-over-the-database")
        << QStringList{u"--record"_s,           u"x"_s,  u"--db"_s,
                       u"sqlite:%d/scan.txt"_s, u"-o"_s, u"%d/../%b/scan.pdf"_s}
        << 2 << u"would overwrite the database"_s;
    // watch.csv is used as if it were a directory, so the page cannot be created.
    QTest::newRow("no-such-directory")
        << QStringList{u"%w"_s, u"-o"_s, u"%w/report.png"_s} << 5 << u"cannot write "_s;
}

void KvtReportTest::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    // The same placeholders may stand inside a longer argument, such as "sqlite:%d/typo.sqlite",
    // so they are replaced within the strings and not as whole arguments.
    arguments.replaceInStrings(u"%w"_s, m_watch);
    arguments.replaceInStrings(u"%d"_s, m_dir.path());
    arguments.replaceInStrings(u"%b"_s, QFileInfo(m_dir.path()).fileName());
    message.replace(u"%d"_s, m_dir.path());
    const Run run = report(arguments, m_dir.path());
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.startsWith(u"kvtctl: "_s) && run.err.contains(message), qPrintable(run.err));
    // Checked after each row, not just those that aim at the scan: a refused run must leave
    // scan.txt byte for byte as watch() made it.
    QFile scan(m_dir.filePath(u"scan.txt"_s));
    QVERIFY(scan.open(QIODevice::ReadOnly));
    QCOMPARE(scan.readAll(), watch());
    QVERIFY(!QFile::exists(m_dir.filePath(u"typo.sqlite"_s))); // a reader makes no database
}

void KvtReportTest::certificate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("html") << u"certificate.html"_s << QByteArray("<!DOCTYPE html>");
    QTest::newRow("pdf") << u"certificate.pdf"_s << QByteArray("%PDF-");
}

// The certificate of a test record as kvtctl test stores it, read back from the database.
void KvtReportTest::certificate()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    kvt::test::TestDatabase database;
    QVERIFY2(database.failure().isEmpty(), qPrintable(database.failure()));
    kvt::records::TestRecord record;
    record.id = kvt::records::newRecordId();
    // Start and end lie 12 s apart, which the certificate has to show as "12.0 s". The start is
    // kept in UTC but is looked for in local time below.
    record.startedAt = QDateTime(QDate(2026, 12, 25), QTime(9, 30), QTimeZone::utc());
    record.endedAt = record.startedAt.addSecs(12);
    record.outcome = kvt::records::Outcome::Fail;
    record.station = u"bench-3"_s;
    record.operatorName = u"J. Doe"_s;
    record.serial = u"SN-0042"_s;
    record.unit = u"7"_s;
    record.programVersion = u"1.0.0"_s;
    // The certificate's plan name, "end-of-line", is in no field of its own here; it stands in the
    // plan's text.
    record.planText = uR"({"plan": "end-of-line", "steps": [{"step": "count"}]})"_s;
    record.port = 7;
    record.device = u"/dev/ttyUSB0"_s;
    record.planHash = u"44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"_s;
    record.steps = {
        {u"count"_s, u"71 ms"_s, u"<= 500 ms"_s, u"pass"_s, {}, {}},
        {u"reset-all"_s, u"0003"_s, u"0000"_s, u"fail"_s, u"channel 2 kept 0003"_s, {}}};
    {
        // The block closes the store before kvtctl, a separate process, opens the same database.
        kvt::records::RecordStore store(database.url());
        QVERIFY(store.writeTest(record));
    }
    // A certificate is a document: no picture of it, and its title is its own.
    for (const QStringList &wrong :
         {QStringList{u"-o"_s, m_dir.filePath(u"certificate.svg"_s)},
          QStringList{u"-o"_s, m_dir.filePath(u"titled.pdf"_s), u"--title"_s, u"x"_s}}) {
        // The record exists and can be read, so status 2 comes from the wrong suffix or the title,
        // not from the lookup.
        const Run refused =
            report(QStringList{u"--record"_s, record.id, u"--db"_s, database.text()} + wrong,
                   m_dir.path());
        QCOMPARE(refused.status, 2);
        QVERIFY2(refused.err.contains(u"is a test record: "_s), qPrintable(refused.err));
    }
    const QString output = m_dir.filePath(name);
    const Run run = report({u"--record"_s, record.id, u"--db"_s, database.text(), u"-o"_s, output},
                           m_dir.path());
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith(start));
    // The PDF is checked by its first bytes alone; the field texts below are looked for in the
    // HTML.
    if (!name.endsWith(u".html"_s))
        return;
    const QString html = QString::fromUtf8(bytes);
    // Worked out at run time because the page shows local time, so the expected text follows the
    // time zone the test runs in.
    const QString tested = record.startedAt.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    for (const QString &text :
         {record.id, u"SN-0042"_s, u"bench-3"_s, u"J. Doe"_s, tested, record.planHash,
          u">FAIL</p>"_s, u"<td>&lt;= 500 ms</td>"_s, u"<tr class=\"fail\"><td>reset-all</td>"_s,
          u"<td>end-of-line</td>"_s, u"<td>7 (/dev/ttyUSB0)</td>"_s, u"<td>12.0 s</td>"_s,
          u">channel 2 kept 0003</td>"_s})
        QVERIFY2(html.contains(text), qPrintable(text));
}

void KvtReportTest::missingRecord()
{
    kvt::test::TestDatabase database;
    QVERIFY2(database.failure().isEmpty(), qPrintable(database.failure()));
    {
        // Opened and closed with nothing written, so the lookup meets a database that opens well
        // and has no record of that id. The status is then 2, not the 1 of a database that cannot
        // be opened.
        kvt::records::RecordStore store(database.url());
    }
    const Run run = report({u"--record"_s, u"no-such-id"_s, u"--db"_s, database.text(), u"-o"_s,
                            m_dir.filePath(u"none.pdf"_s)},
                           m_dir.path());
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(u"kvtctl: no test or scan record no-such-id in the database"_s),
             qPrintable(run.err));
    QVERIFY(!QFile::exists(m_dir.filePath(u"none.pdf"_s)));
}

void KvtReportTest::scanRecordNotDrawn_data()
{
    // Both rows store a record that can be found by its id; they differ in the data the page is
    // drawn from, and each has to give its own reason.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");
    QTest::newRow("kept-by-an-older-kvtctl")
        << QByteArray() << u"was kept without what its report is drawn from"_s;
    // The magic, format 1, 32 bytes claimed, and no zlib stream after them.
    QTest::newRow("damaged") << QByteArray::fromHex("4b5654570001000000206e6f74207a6c6962")
                             << u"cannot be drawn: its data are damaged"_s;
}

// A scan record that holds nothing to draw, or bytes that cannot be read, is refused with why,
// and nothing is written.
void KvtReportTest::scanRecordNotDrawn()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    kvt::test::TestDatabase database;
    QVERIFY2(database.failure().isEmpty(), qPrintable(database.failure()));
    kvt::records::ScanRecord scan;
    scan.id = kvt::records::newRecordId();
    scan.startedAt = scan.endedAt = QDateTime::currentDateTimeUtc();
    // The unit's figures are present in both rows, so the refusal is due to reportData and not to
    // an empty scan.
    scan.units = {{1, 10, 10, 0, 0, 0, 50, 55, 60}};
    scan.reportData = data;
    {
        kvt::records::RecordStore store(database.url());
        QVERIFY(store.writeScan(scan));
    }
    const QString output = m_dir.filePath(u"kept.svg"_s);
    const Run run =
        report({u"--record"_s, scan.id, u"--db"_s, database.text(), u"-o"_s, output}, m_dir.path());
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // Neither the page nor its summary may be left behind, so the data have to be checked before
    // either file is written.
    QVERIFY(!QFile::exists(output));
    QVERIFY(!QFile::exists(m_dir.filePath(u"kept.txt"_s)));
}

// Without --db the record is read where kvtctl test keeps it: the station's own file.
void KvtReportTest::stationsOwnFileByDefault()
{
    const QString dataHome = m_dir.filePath(u"station-data"_s);
    // The folder is made first so that the store can put its file there. The path has to match
    // what kvtctl derives from XDG_DATA_HOME, which is dataHome in the run below.
    QVERIFY(QDir().mkpath(dataHome + u"/kvt"_s));
    kvt::records::DatabaseUrl local;
    local.path = dataHome + u"/kvt/records.sqlite"_s;
    kvt::records::TestRecord record;
    record.id = kvt::records::newRecordId();
    record.startedAt = QDateTime(QDate(2026, 12, 25), QTime(9, 30), QTimeZone::utc());
    record.endedAt = record.startedAt.addSecs(12);
    record.outcome = kvt::records::Outcome::Pass;
    record.unit = u"1"_s;
    record.planText = uR"({"plan": "end-of-line", "steps": [{"step": "count"}]})"_s;
    record.port = 7;
    record.device = u"/dev/ttyUSB0"_s;
    {
        kvt::records::RecordStore store(local);
        QVERIFY(store.writeTest(record));
    }
    const QString output = m_dir.filePath(u"own.html"_s);
    // No --db is passed. If kvtctl looked elsewhere, it would not find this id and the status
    // would not be 0.
    const Run run = report({u"--record"_s, record.id, u"-o"_s, output}, m_dir.path(), dataHome);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY(QFile::exists(output));
}

// Where no XDG_RUNTIME_DIR is set, a report that is written says nothing.
void KvtReportTest::quietWithoutRuntimeDir()
{
    const QString output = m_dir.filePath(u"quiet.svg"_s);
    // The empty runtime directory takes XDG_RUNTIME_DIR out of the environment, so the data
    // directory has to be named here.
    const Run run = report({m_watch, u"-o"_s, output}, QString(), m_dir.filePath(u"data"_s));
    QCOMPARE(run.status, 0);
    // The whole error output is compared: even a warning from Qt that XDG_RUNTIME_DIR is not set
    // would fail the test.
    QCOMPARE(run.err, QString());
    QVERIFY(QFile::exists(output));
}

// A title from --title or the CSV's file name is text in the page: escaped, never markup, and the
// SVG stays well-formed.
void KvtReportTest::markupInTitleIsText_data()
{
    QTest::addColumn<QString>("scan"); // the CSV's file name
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("output");

    // The text has no slash, so the same string can serve as a title and as a file name. An empty
    // title in a row means that --title is left out and the name is used.
    const QString markup = u"<img src=x onerror=alert(1)> & co"_s;
    QTest::newRow("title-in-svg") << u"watch.csv"_s << markup << u"title.svg"_s;
    QTest::newRow("title-in-html") << u"watch.csv"_s << markup << u"title.html"_s;
    QTest::newRow("file-name-in-svg") << markup + u".csv"_s << QString() << u"name.svg"_s;
    QTest::newRow("file-name-in-html") << markup + u".csv"_s << QString() << u"name.html"_s;
}

void KvtReportTest::markupInTitleIsText()
{
    QFETCH(QString, scan);
    QFETCH(QString, title);
    QFETCH(QString, output);
    const QString csv = m_dir.filePath(scan);
    // QFile::copy does not overwrite and fails if the target is there. watch.csv already exists,
    // and the two file-name rows share one CSV, so the copy is made just when it is needed.
    QVERIFY(QFile::exists(csv) || QFile::copy(m_watch, csv));
    QStringList arguments{csv, u"-o"_s, m_dir.filePath(output)};
    if (!title.isEmpty())
        arguments << u"--title"_s << title;
    const Run run = report(arguments, m_dir.path());
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QFile file(m_dir.filePath(output));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Both halves are needed: no raw tag may appear, and the escaped text has to be there, since a
    // page that dropped the title would pass the first check.
    QVERIFY2(!bytes.contains("<img"), bytes.left(2000).constData());
    QVERIFY2(bytes.contains("&lt;img src=x onerror=alert(1)&gt; &amp; co"),
             bytes.left(2000).constData());
    // The SVG, alone or as the HTML page holds it, is well-formed XML.
    const qsizetype start = bytes.indexOf("<svg");
    // The closing tag is six characters long and belongs to the slice: with start 100 and end 500,
    // 406 bytes go to xmllint.
    const qsizetype end = bytes.indexOf("</svg>");
    QVERIFY(start >= 0 && end > start);
    // xmllint has to be installed where the test runs; if it is not, waitForStarted() fails the
    // test instead of skipping the check.
    QProcess xmllint;
    xmllint.start(u"xmllint"_s, {u"--noout"_s, u"-"_s});
    QVERIFY(xmllint.waitForStarted());
    xmllint.write(bytes.mid(start, end + 6 - start));
    // Ends xmllint's standard input. Without it xmllint would go on waiting for more and the wait
    // below would run into its 10 s limit.
    xmllint.closeWriteChannel();
    QVERIFY(xmllint.waitForFinished(10000));
    QVERIFY2(xmllint.exitCode() == 0, xmllint.readAllStandardError().constData());
}

void KvtReportTest::helperBesideOrInstalled_data()
{
    QTest::addColumn<QString>("helper"); // where kvtreport is put, from kvtctl's folder; none
    QTest::addColumn<bool>("executable");
    QTest::addColumn<int>("status");

    QTest::newRow("none-beside-it-nor-installed") << QString() << false << 1;
    // A helper that is present but may not be executed has to be treated like a missing one, with
    // the same message.
    QTest::newRow("beside-it-but-not-executable") << u"kvtreport"_s << false << 1;
    QTest::newRow("installed-under-libexec") << u"../libexec/kvt/kvtreport"_s << true << 0;
}

// kvtctl report draws with the kvtreport beside kvtctl or installed in ../libexec/kvt/ from it;
// a kvtctl that has neither says where it looked, and nothing is written.
void KvtReportTest::helperBesideOrInstalled()
{
    QFETCH(QString, helper);
    QFETCH(bool, executable);
    QFETCH(int, status);
    // A directory of its own for each row, so that a helper installed by one row is not found by
    // the next.
    QTemporaryDir place;
    QVERIFY(place.isValid());
    const QString folder = QFileInfo(place.filePath(u"bin"_s)).absoluteFilePath();
    QVERIFY(QDir().mkpath(folder));
    const QString kvtctl = folder + u"/kvtctl"_s;
    // QFile::copy carries the permissions over, so the copy can be run. It is started from here
    // because the helper is looked for relative to kvtctl's own folder.
    QVERIFY(QFile::copy(kvt::test::kvtctlPath(), kvtctl));
    if (!helper.isEmpty()) {
        const QString copy = QDir(folder).filePath(helper);
        QVERIFY(QDir().mkpath(QFileInfo(copy).path()));
        QVERIFY(
            QFile::copy(QFileInfo(kvt::test::kvtctlPath()).dir().filePath(u"kvtreport"_s), copy));
        // Takes the execute permission away and leaves the file readable and writable.
        if (!executable)
            QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
    }
    const QString output = place.filePath(u"helped.svg"_s);
    // report() would start the usual kvtctl with its own helper beside it, so the copy is started
    // directly, in the same environment.
    const Run run =
        kvt::test::runToEnd(kvtctl, {u"report"_s, m_watch, u"-o"_s, output}, overSsh(m_dir.path()));
    QVERIFY2(run.status == status, qPrintable(shown(run)));
    // The page exists exactly when the run succeeded, which covers the failing rows and the
    // installed one in a single check.
    QCOMPARE(QFile::exists(output), status == 0);
    if (status == 0)
        return;
    QCOMPARE(run.out, QString());
    // The message names the folder with links resolved, so the expected path is made canonical
    // too; the temporary directory may itself be reached through a link.
    QCOMPARE(run.err, u"kvtctl: report needs its helper kvtreport, beside kvtctl or in "
                      u"../libexec/kvt/ from it (%1); it is not there\n"_s.arg(
                          QFileInfo(folder).canonicalFilePath()));
}

// Without a GUI application object the test itself needs no display either; QImage, used in
// formats(), works without one.
QTEST_GUILESS_MAIN(KvtReportTest)
#include "tst_kvtreport.moc"
