// kvtctl's outputs where they are hard to write: a full device, a FIFO without a reader or with
// one that never reads, an existing file, the same file named twice, and programs started at
// once on one new file. Nothing may be lost unsaid, nothing may hang, and no failure may end
// as success.
#include "tests/support/csvrows.h"
#include "tests/support/privateruntimedir.h"
#include "tests/support/programrun.h"
#include "tests/support/simulatorprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPort = 7;
// A run that a log nobody reads held up would take longer than this.
constexpr int kNotHeldMs = 10000;

using Run = kvt::test::ProgramRun;
using kvt::test::runKvtctl;
using kvt::test::shown;

QStringList words(const QString &text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A FIFO with a reader that holds it open and never reads, its buffer made as small as the
// kernel allows (one page) so that it fills at once.
class UnreadFifo {
public:
    explicit UnreadFifo(const QString &path)
    {
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
        m_reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ::fcntl(m_reader, F_SETPIPE_SZ, 4096);
    }
    ~UnreadFifo() { ::close(m_reader); }
    UnreadFifo(const UnreadFifo &) = delete;
    UnreadFifo &operator=(const UnreadFifo &) = delete;

    bool isOpen() const { return m_reader >= 0; }
    int waiting() const
    {
        int bytes = 0;
        ::ioctl(m_reader, FIONREAD, &bytes);
        return bytes;
    }

private:
    int m_reader = -1;
};

} // namespace

class CtlOutputsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void fileThatFailsMidRun();
    void fifoWithoutReaderIsAnError_data();
    void fifoWithoutReaderIsAnError();
    void unreadOutputGivesWayToTheEndSignals_data();
    void unreadOutputGivesWayToTheEndSignals();
    void unreadLogDoesNotHoldTheEnd();
    void existingCsvIsKept();
    void logAndCsvOnOneFileRefused_data();
    void appendsAfterACutLine();
    void logAndCsvOnOneFileRefused();
    void startsAtOnceWriteOneHeader();
    void junitRefusesAnotherFile_data();
    void junitRefusesAnotherFile();
    void junitWrittenWholeOrNotAtAll_data();
    void junitWrittenWholeOrNotAtAll();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    kvt::test::PrivateRuntimeDir m_runtime;
    QTemporaryDir m_dir;
    std::unique_ptr<kvt::test::SimulatorProcess> m_sim;
};

void CtlOutputsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_sim = std::make_unique<kvt::test::SimulatorProcess>(
        QStringLiteral(KVTSIM_PATH), words(u"--port %1 --units 1-3 --no-pacing"_s.arg(kPort)));
    QVERIFY2(m_sim->started(), qPrintable(m_sim->failure()));
    // A database with one record, for records --junit.
    const Run run = runKvtctl(words(
        u"test --port %1 --unit 1 --db sqlite:%2"_s.arg(kPort).arg(path(u"records.sqlite"_s))));
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
}

void CtlOutputsTest::outputThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("output"); // standard output goes here
    QTest::addColumn<QString>("err");

    const QString scan = u"scan --port %1 --units 1-3 --rounds 2 --interval 0"_s.arg(kPort);
    const QString stdoutFull = QStringLiteral("cannot write standard output: No space left");
    QTest::newRow("csv-on-a-full-device")
        << scan + u" --csv /dev/full"_s << QProcess::nullDevice()
        << QStringLiteral("cannot write the CSV /dev/full: No space left");
    QTest::newRow("log-on-a-full-device")
        << scan + u" --log /dev/full"_s << QProcess::nullDevice()
        << QStringLiteral("cannot write the log /dev/full: No space left");
    QTest::newRow("events-on-a-full-device")
        << scan + u" --events /dev/full"_s << QProcess::nullDevice()
        << QStringLiteral("cannot write the events /dev/full: No space left");
    QTest::newRow("events-to-a-full-output")
        << scan + u" --events -"_s << u"/dev/full"_s << stdoutFull;
    QTest::newRow("scan-to-a-full-output") << scan << u"/dev/full"_s << stdoutFull;
    QTest::newRow("count-to-a-full-output")
        << u"count --port %1"_s.arg(kPort) << u"/dev/full"_s << stdoutFull;
    QTest::newRow("count-json-to-a-full-output")
        << u"count --json --port %1"_s.arg(kPort) << u"/dev/full"_s << stdoutFull;
    QTest::newRow("count-csv-to-a-full-output")
        << u"count --csv --port %1"_s.arg(kPort) << u"/dev/full"_s << stdoutFull;
    QTest::newRow("reset-to-a-full-output")
        << u"reset --all --port %1"_s.arg(kPort) << u"/dev/full"_s << stdoutFull;
    QTest::newRow("ports-to-a-full-output") << u"ports"_s << u"/dev/full"_s << stdoutFull;
    QTest::newRow("help-to-a-full-output") << u"--help"_s << u"/dev/full"_s << stdoutFull;
    QTest::newRow("version-to-a-full-output") << u"--version"_s << u"/dev/full"_s << stdoutFull;
}

void CtlOutputsTest::outputThatCannotBeWritten()
{
    QFETCH(QString, arguments);
    QFETCH(QString, output);
    QFETCH(QString, err);

    const Run run = runKvtctl(words(arguments), {.outputFile = output});
    QVERIFY2(run.status == 5, qPrintable(shown(run)));
    QVERIFY2(run.err.contains(err), qPrintable(shown(run)));
}

void CtlOutputsTest::fileThatFailsMidRun()
{
    // The CSV reaches the file size limit after a few dozen rows, as a full disk would stop it.
    const QString csv = path(u"limited.csv"_s);
    QProcess process;
    process.setChildProcessModifier([] {
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    kvt::test::startKvtctl(process,
                           {u"scan"_s, u"--port"_s, QString::number(kPort), u"--units"_s, u"1-3"_s,
                            u"--rounds"_s, u"40"_s, u"--interval"_s, u"0"_s, u"--csv"_s, csv});
    QVERIFY(process.waitForFinished(kvt::test::kProgramBoundMs));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 5);
    QVERIFY2(err.contains(u"cannot write the CSV %1: File too large"_s.arg(csv)), qPrintable(err));
    // The scan ended at the failed row, with its summary.
    QVERIFY2(out.contains(u"Summary: "_s) && !out.contains(u"Summary: 120 polls"_s),
             qPrintable(out));
}

void CtlOutputsTest::fifoWithoutReaderIsAnError_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("named"); // as the message names the output
    QTest::newRow("csv") << u"--csv"_s << u"the CSV"_s;
    QTest::newRow("events") << u"--events"_s << u"the events"_s;
}

void CtlOutputsTest::fifoWithoutReaderIsAnError()
{
    QFETCH(QString, option);
    QFETCH(QString, named);
    // A FIFO that nobody has open would block the open for ever.
    const QString fifo = path(u"no-reader-"_s + QTest::currentDataTag());
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const Run run = runKvtctl(
        {u"scan"_s, u"--port"_s, QString::number(kPort), u"--units"_s, u"1"_s, option, fifo});
    QVERIFY2(run.status == 5, qPrintable(shown(run)));
    QVERIFY2(run.err.contains(u"cannot write %1 %2: No such device or address"_s.arg(named, fifo)),
             qPrintable(shown(run)));
}

void CtlOutputsTest::unreadOutputGivesWayToTheEndSignals_data()
{
    QTest::addColumn<QString>("option"); // the FIFO is this file, or standard output
    QTest::addColumn<int>("signal");

    QTest::newRow("csv-sigterm") << u"--csv"_s << int(SIGTERM);
    QTest::newRow("csv-sigint") << u"--csv"_s << int(SIGINT);
    QTest::newRow("events-sigterm") << u"--events"_s << int(SIGTERM);
    QTest::newRow("standard-output-sighup") << QString() << int(SIGHUP);
}

void CtlOutputsTest::unreadOutputGivesWayToTheEndSignals()
{
    QFETCH(QString, option);
    QFETCH(int, signal);

    const QString fifo = path(u"unread-%1"_s.arg(QTest::currentDataTag()));
    const UnreadFifo reader(fifo);
    QVERIFY(reader.isOpen());
    QProcess scan;
    QStringList arguments = words(u"scan --port %1 --units 1-3 --interval 0"_s.arg(kPort));
    kvt::test::ProgramSetup setup;
    if (!option.isEmpty())
        arguments << option << fifo;
    else
        setup.outputFile = fifo;
    kvt::test::startKvtctl(scan, arguments, setup);
    QVERIFY(scan.waitForStarted());
    // A pipe of one page is full after a row or two: the scan is then held in a write.
    QTRY_VERIFY_WITH_TIMEOUT(reader.waiting() > 0, 10000);
    QTest::qWait(300);
    ::kill(static_cast<pid_t>(scan.processId()), signal);
    QVERIFY2(scan.waitForFinished(5000), "a blocked write held the end signal off");
    const QString err = QString::fromUtf8(scan.readAllStandardError());
    QCOMPARE(scan.exitStatus(), QProcess::NormalExit);
    // The record lacks rows: a failure of its own, said in one line.
    QCOMPARE(scan.exitCode(), 5);
    QVERIFY2(err.contains(u"given up: nothing read"_s), qPrintable(err));
}

void CtlOutputsTest::unreadLogDoesNotHoldTheEnd()
{
    const QString fifo = path(u"unread-log"_s);
    const UnreadFifo reader(fifo);
    QVERIFY(reader.isOpen());
    QElapsedTimer clock;
    clock.start();
    const Run run =
        runKvtctl({u"scan"_s, u"--port"_s, QString::number(kPort), u"--units"_s, u"1-3"_s,
                   u"--rounds"_s, u"40"_s, u"--interval"_s, u"0"_s, u"--log"_s, fifo});
    QVERIFY2(run.status == 5, qPrintable(shown(run)));
    QVERIFY2(run.out.contains(u"Summary: 120 polls"_s), qPrintable(shown(run)));
    QVERIFY2(QRegularExpression(u"\\d+ rows of the log .* were given up: nothing read them"_s)
                 .match(run.err)
                 .hasMatch(),
             qPrintable(shown(run)));
    QVERIFY2(clock.elapsed() < kNotHeldMs, qPrintable(shown(run)));
}

void CtlOutputsTest::existingCsvIsKept()
{
    const QString csv = path(u"keep.csv"_s);
    const QStringList scan{u"scan"_s,     u"--units"_s, u"1-2"_s,
                           u"--rounds"_s, u"1"_s,       u"--interval"_s,
                           u"0"_s,        u"--csv"_s,   csv};
    // A run that fails before its first poll leaves the file as it was.
    Run run = runKvtctl(scan + QStringList{u"--port"_s, QString::number(kPort)});
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    const QByteArray first = contents(csv);
    QCOMPARE(kvt::test::csvRows(first).size(), 3);
    run = runKvtctl(scan + QStringList{u"--port"_s, u"31"_s});
    QVERIFY2(run.status == 1, qPrintable(shown(run)));
    QCOMPARE(contents(csv), first);
    // The next run adds its rows under the same header, as --log does.
    run = runKvtctl(scan + QStringList{u"--port"_s, QString::number(kPort)});
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    const QList<QStringList> rows = kvt::test::csvRows(contents(csv));
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.count(rows.first()), 1);
    QVERIFY(contents(csv).startsWith(first));

    // A file that holds something else is refused, and kept.
    const QString other = path(u"other.csv"_s);
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("name,value\r\nmine,1\r\n");
    file.close();
    run = runKvtctl({u"scan"_s, u"--port"_s, QString::number(kPort), u"--units"_s, u"1"_s,
                     u"--rounds"_s, u"1"_s, u"--csv"_s, other});
    QVERIFY2(run.status == 2, qPrintable(shown(run)));
    QVERIFY2(run.err.contains(u"holds another record"_s), qPrintable(shown(run)));
    QCOMPARE(contents(other), QByteArray("name,value\r\nmine,1\r\n"));
}

void CtlOutputsTest::logAndCsvOnOneFileRefused_data()
{
    QTest::addColumn<QString>("first");  // given the file by its name
    QTest::addColumn<QString>("second"); // given it by another spelling
    QTest::addColumn<QString>("err");
    QTest::newRow("log-and-csv") << u"--csv"_s << u"--log"_s
                                 << u"--log and --csv name the same file"_s;
    QTest::newRow("events-and-csv")
        << u"--csv"_s << u"--events"_s << u"--events and --csv name the same file"_s;
    QTest::newRow("events-and-log")
        << u"--log"_s << u"--events"_s << u"--events and --log name the same file"_s;
}

// A scan cut off inside a quoted field (a crash, a full disk): the next scan starts its rows on
// a line of their own rather than as the rest of the cut one.
void CtlOutputsTest::appendsAfterACutLine()
{
    const QString csv = path(u"cut.csv"_s);
    const QStringList scan =
        words(u"scan --port %1 --units 1 --rounds 2 --interval 0 --csv"_s.arg(kPort)) << csv;
    Run run = runKvtctl(scan);
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    const QByteArray whole = contents(csv);
    const QByteArray cut = whole.left(whole.lastIndexOf(",answered,")) + ",bad,88,0,\"the answer";
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(cut), cut.size());
    file.close();

    run = runKvtctl(scan);
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    const QList<QByteArray> lines = contents(csv).split('\n');
    QCOMPARE(lines.size(), 6); // the header, a row, the cut row, two rows, and nothing after
    QCOMPARE(lines[2], cut.sliced(cut.lastIndexOf('\n') + 1) + '\r');
    for (const int appended : {3, 4})
        QVERIFY2(lines[appended].contains(",1,answered,"), lines[appended].constData());
}

void CtlOutputsTest::logAndCsvOnOneFileRefused()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, err);
    const QString name = u"both-"_s + QTest::currentDataTag() + u".csv"_s;
    const QString file = path(name);
    const Run run =
        runKvtctl({u"scan"_s, u"--port"_s, QString::number(kPort), u"--units"_s, u"1"_s,
                   u"--rounds"_s, u"1"_s, first, file, second, m_dir.path() + u"/./"_s + name});
    QVERIFY2(run.status == 2, qPrintable(shown(run)));
    QVERIFY2(run.err.contains(err), qPrintable(shown(run)));
    QVERIFY(!QFile::exists(file));
}

void CtlOutputsTest::startsAtOnceWriteOneHeader()
{
    // Each run fails at its port, after it has opened its records.
    constexpr int kTrials = 6;
    constexpr int kAtOnce = 8;
    for (int trial = 0; trial < kTrials; ++trial) {
        const QString log = path(u"log-%1.csv"_s.arg(trial));
        const QString csv = path(u"scan-%1.csv"_s.arg(trial));
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int i = 0; i < kAtOnce; ++i) {
            auto &run = runs.emplace_back(std::make_unique<QProcess>());
            kvt::test::startKvtctl(*run, {u"scan"_s, u"--port"_s, u"31"_s, u"--units"_s, u"1"_s,
                                          u"--log"_s, log, u"--csv"_s, csv});
        }
        for (auto &run : runs) {
            QVERIFY(run->waitForFinished(kvt::test::kProgramBoundMs));
            QCOMPARE(run->exitCode(), 1);
        }
        for (const QString &file : {log, csv}) {
            const QList<QStringList> rows = kvt::test::csvRows(contents(file));
            QVERIFY2(rows.size() == 1, qPrintable(u"%1: %2 lines"_s.arg(file).arg(rows.size())));
        }
    }
}

// A --junit FILE that is another file of the run, by any spelling or link, or a file that holds
// something else, is refused before anything is written, and left as it was.
void CtlOutputsTest::junitRefusesAnotherFile_data()
{
    QTest::addColumn<QString>("arguments"); // %d the test's folder
    QTest::addColumn<QString>("file");      // the file that must be left as it was
    QTest::addColumn<QByteArray>("bytes");  // what it holds before; null for a file not there
    QTest::addColumn<QString>("err");

    const QString test = u"test --port %1 --unit 1 --db sqlite:%d/records.sqlite"_s.arg(kPort);
    QTest::newRow("a-file-of-something-else")
        << test + u" --junit %d/notes.txt"_s << u"%d/notes.txt"_s << QByteArray("my notes\n")
        << u"%d/notes.txt is not a JUnit file"_s;
    QTest::newRow("the-test-log-not-there-yet")
        << test + u" --log %d/run.log --junit %d/./run.log"_s << u"%d/run.log"_s << QByteArray()
        << u"is the --log file"_s;
    QTest::newRow("the-plan") << test + u" --plan %d/plan.json --junit %d/../%b/plan.json"_s
                              << u"%d/plan.json"_s
                              << QByteArray(R"({"plan": "p", "steps": [{"step": "count"}]})")
                              << u"is the plan"_s;
    QTest::newRow("the-database-of-a-test")
        << u"test --port %1 --unit 1 --db sqlite:%d/new.sqlite --junit %d/./new.sqlite"_s.arg(kPort)
        << u"%d/new.sqlite"_s << QByteArray() << u"is the database"_s;
    QTest::newRow("the-database-of-records")
        << u"records --db sqlite:%d/records.sqlite --junit %d/./records.sqlite"_s
        << u"%d/records.sqlite"_s << QByteArray("read") << u"is the database"_s;
    QTest::newRow("the-database-by-a-hard-link")
        << u"records --db sqlite:%d/records.sqlite --junit %d/hard.xml"_s << u"%d/hard.xml"_s
        << QByteArray("link") << u"is the database"_s;
}

void CtlOutputsTest::junitRefusesAnotherFile()
{
    QFETCH(QString, arguments);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, err);
    QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).fileName();
    for (QString *text : {&arguments, &file, &err})
        *text = text->replace(u"%d"_s, dir.path()).replace(u"%b"_s, folder);
    if (bytes == "read") {
        QVERIFY(QFile::copy(path(u"records.sqlite"_s), file));
        bytes = contents(file);
    } else if (bytes == "link") {
        QVERIFY(QFile::copy(path(u"records.sqlite"_s), dir.filePath(u"records.sqlite"_s)));
        QCOMPARE(::link(QFile::encodeName(dir.filePath(u"records.sqlite"_s)).constData(),
                        QFile::encodeName(file).constData()),
                 0);
        bytes = contents(file);
    } else if (!bytes.isNull()) {
        QFile made(file);
        QVERIFY(made.open(QIODevice::WriteOnly) && made.write(bytes) == bytes.size());
    }
    const Run run = runKvtctl(words(arguments));
    QVERIFY2(run.status == 2, qPrintable(shown(run)));
    QVERIFY2(run.err.contains(err), qPrintable(shown(run)));
    if (bytes.isNull())
        QVERIFY2(!QFile::exists(file), qPrintable(file));
    else
        QCOMPARE(contents(file), bytes);
}

// JUnit replaces an older JUnit file (or an empty one) only once it is written whole; a file
// that cannot be written, a full device or a FIFO without a reader, is status 5 at once, with
// the system's reason.
void CtlOutputsTest::junitWrittenWholeOrNotAtAll_data()
{
    QTest::addColumn<QString>("arguments"); // %j the JUnit file
    QTest::addColumn<QString>("kind");      // what is there before
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");

    const QString test = u"test --port %1 --unit 1 --db sqlite:%2 --junit %j"_s.arg(kPort).arg(
        path(u"records.sqlite"_s));
    const QString records = u"records --db sqlite:%1 --junit %j"_s.arg(path(u"records.sqlite"_s));
    QTest::newRow("test-over-an-old-junit") << test << u"junit"_s << 0 << QString();
    QTest::newRow("records-over-an-empty-file") << records << u"empty"_s << 0 << QString();
    QTest::newRow("records-full-disk")
        << records << u"full"_s << 5 << u"cannot write %j: No space left on device"_s;
    QTest::newRow("test-into-a-fifo-without-reader")
        << test << u"fifo"_s << 5 << u"cannot write %j: No such device or address"_s;
    QTest::newRow("records-into-a-fifo-without-reader")
        << records << u"fifo"_s << 5 << u"cannot write %j: No such device or address"_s;
}

void CtlOutputsTest::junitWrittenWholeOrNotAtAll()
{
    QFETCH(QString, arguments);
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QString, err);
    QTemporaryDir dir;
    const QString junit = dir.filePath(u"unit.xml"_s);
    arguments.replace(u"%j"_s, junit);
    err.replace(u"%j"_s, junit);
    const QByteArray old = "<?xml version=\"1.0\"?>\n<testsuites tests=\"0\"/>\n";
    if (kind == u"full") {
        QVERIFY(QFile::link(u"/dev/full"_s, junit));
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(junit).constData(), 0600), 0);
    } else {
        QFile made(junit);
        QVERIFY(made.open(QIODevice::WriteOnly));
        QVERIFY(made.write(kind == u"empty" ? QByteArray() : old) >= 0);
    }
    const Run run = runKvtctl(words(arguments));
    QVERIFY2(run.status == status, qPrintable(shown(run)));
    QVERIFY2(run.err.contains(err), qPrintable(shown(run)));
    if (arguments.startsWith(u"records"_s))
        QVERIFY2(run.out.isEmpty(), qPrintable(shown(run))); // the file is the output
    if (status != 0) {
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{u"unit.xml"_s});
        return;
    }
    const QByteArray xml = contents(junit);
    QVERIFY2(xml.contains("<testsuite ") && xml.contains("<testcase name=\"count\""),
             xml.constData());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"unit.xml"_s});
}

QTEST_GUILESS_MAIN(CtlOutputsTest)
#include "tst_ctloutputs.moc"
