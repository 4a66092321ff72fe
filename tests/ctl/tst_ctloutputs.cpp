// kvtctl's outputs where they are hard to write: a full device, a FIFO without a reader or with
// one that never reads, an existing file, the same file named twice, and programs started at
// once on one new file. Nothing may be lost unsaid, nothing may hang, and no failure may end
// as success.
#include "tests/support/csvrows.h"
#include "tests/support/privateruntimedir.h"
#include "tests/support/programrun.h"
#include "tests/support/simulatorprocess.h"

#include <QElapsedTimer>
#include <QFile>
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
constexpr int kRunMs = 20000;

using Run = kvt::test::ProgramRun;

QStringList words(const QString &text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

// kvtctl with its standard output to a file (such as /dev/full), or read by the test.
Run kvtctl(const QStringList &arguments, const QString &outputFile = {})
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(QStringLiteral(KVTCTL_PATH), arguments);
    return kvt::test::finishProgram(process, kRunMs);
}

QString shown(const Run &run)
{
    return u"status %1\n--- out:\n%2--- err:\n%3"_s.arg(run.status).arg(run.out, run.err);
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
    void fifoWithoutReaderIsAnError();
    void unreadOutputGivesWayToTheEndSignals_data();
    void unreadOutputGivesWayToTheEndSignals();
    void unreadLogDoesNotHoldTheEnd();
    void existingCsvIsKept();
    void appendsAfterACutLine();
    void logAndCsvOnOneFileRefused();
    void startsAtOnceWriteOneHeader();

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

    const Run run = kvtctl(words(arguments), output);
    QVERIFY2(run.status == 5, qPrintable(shown(run)));
    QVERIFY2(run.err.contains(err), qPrintable(shown(run)));
}

void CtlOutputsTest::fileThatFailsMidRun()
{
    // The CSV reaches the file size limit after a few dozen rows, as a full disk would stop it.
    const QString csv = path(u"limited.csv"_s);
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([] {
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(QStringLiteral(KVTCTL_PATH),
                  {u"scan"_s, u"--port"_s, QString::number(kPort), u"--units"_s, u"1-3"_s,
                   u"--rounds"_s, u"40"_s, u"--interval"_s, u"0"_s, u"--csv"_s, csv});
    QVERIFY(process.waitForFinished(kRunMs));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 5);
    QVERIFY2(err.contains(u"cannot write the CSV %1: File too large"_s.arg(csv)), qPrintable(err));
    // The scan ended at the failed row, with its summary.
    QVERIFY2(out.contains(u"Summary: "_s) && !out.contains(u"Summary: 120 polls"_s),
             qPrintable(out));
}

void CtlOutputsTest::fifoWithoutReaderIsAnError()
{
    // A FIFO that nobody has open would block the open for ever.
    const QString fifo = path(u"no-reader"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const Run run = kvtctl(
        {u"scan"_s, u"--port"_s, QString::number(kPort), u"--units"_s, u"1"_s, u"--csv"_s, fifo});
    QVERIFY2(run.status == 5, qPrintable(shown(run)));
    QVERIFY2(run.err.contains(u"cannot write the CSV %1: No such device or address"_s.arg(fifo)),
             qPrintable(shown(run)));
}

void CtlOutputsTest::unreadOutputGivesWayToTheEndSignals_data()
{
    QTest::addColumn<bool>("csv"); // the FIFO is the --csv file, otherwise standard output
    QTest::addColumn<int>("signal");

    QTest::newRow("csv-sigterm") << true << int(SIGTERM);
    QTest::newRow("csv-sigint") << true << int(SIGINT);
    QTest::newRow("standard-output-sighup") << false << int(SIGHUP);
}

void CtlOutputsTest::unreadOutputGivesWayToTheEndSignals()
{
    QFETCH(bool, csv);
    QFETCH(int, signal);

    const QString fifo = path(u"unread-%1"_s.arg(QTest::currentDataTag()));
    const UnreadFifo reader(fifo);
    QVERIFY(reader.isOpen());
    QProcess scan;
    scan.setStandardInputFile(QProcess::nullDevice());
    QStringList arguments = words(u"scan --port %1 --units 1-3 --interval 0"_s.arg(kPort));
    if (csv)
        arguments << u"--csv"_s << fifo;
    else
        scan.setStandardOutputFile(fifo);
    scan.start(QStringLiteral(KVTCTL_PATH), arguments);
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
    const Run run = kvtctl({u"scan"_s, u"--port"_s, QString::number(kPort), u"--units"_s, u"1-3"_s,
                            u"--rounds"_s, u"40"_s, u"--interval"_s, u"0"_s, u"--log"_s, fifo});
    QVERIFY2(run.status == 5, qPrintable(shown(run)));
    QVERIFY2(run.out.contains(u"Summary: 120 polls"_s), qPrintable(shown(run)));
    QVERIFY2(QRegularExpression(u"\\d+ rows of the log .* were given up: nothing read them"_s)
                 .match(run.err)
                 .hasMatch(),
             qPrintable(shown(run)));
    QVERIFY2(clock.elapsed() < kRunMs / 2, qPrintable(shown(run)));
}

void CtlOutputsTest::existingCsvIsKept()
{
    const QString csv = path(u"keep.csv"_s);
    const QStringList scan{u"scan"_s,     u"--units"_s, u"1-2"_s,
                           u"--rounds"_s, u"1"_s,       u"--interval"_s,
                           u"0"_s,        u"--csv"_s,   csv};
    // A run that fails before its first poll leaves the file as it was.
    Run run = kvtctl(scan + QStringList{u"--port"_s, QString::number(kPort)});
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    const QByteArray first = contents(csv);
    QCOMPARE(kvt::test::csvRows(first).size(), 3);
    run = kvtctl(scan + QStringList{u"--port"_s, u"31"_s});
    QVERIFY2(run.status == 1, qPrintable(shown(run)));
    QCOMPARE(contents(csv), first);
    // The next run adds its rows under the same header, as --log does.
    run = kvtctl(scan + QStringList{u"--port"_s, QString::number(kPort)});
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
    run = kvtctl({u"scan"_s, u"--port"_s, QString::number(kPort), u"--units"_s, u"1"_s,
                  u"--rounds"_s, u"1"_s, u"--csv"_s, other});
    QVERIFY2(run.status == 2, qPrintable(shown(run)));
    QVERIFY2(run.err.contains(u"holds another record"_s), qPrintable(shown(run)));
    QCOMPARE(contents(other), QByteArray("name,value\r\nmine,1\r\n"));
}

// A scan cut off inside a quoted field (a crash, a full disk): the next scan starts its rows on
// a line of their own rather than as the rest of the cut one.
void CtlOutputsTest::appendsAfterACutLine()
{
    const QString csv = path(u"cut.csv"_s);
    const QStringList scan =
        words(u"scan --port %1 --units 1 --rounds 2 --interval 0 --csv"_s.arg(kPort)) << csv;
    Run run = kvtctl(scan);
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    const QByteArray whole = contents(csv);
    const QByteArray cut = whole.left(whole.lastIndexOf(",answered,")) + ",bad,88,0,\"the answer";
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(cut), cut.size());
    file.close();

    run = kvtctl(scan);
    QVERIFY2(run.status == 0, qPrintable(shown(run)));
    const QList<QByteArray> lines = contents(csv).split('\n');
    QCOMPARE(lines.size(), 6); // the header, a row, the cut row, two rows, and nothing after
    QCOMPARE(lines[2], cut.sliced(cut.lastIndexOf('\n') + 1) + '\r');
    for (const int appended : {3, 4})
        QVERIFY2(lines[appended].contains(",1,answered,"), lines[appended].constData());
}

void CtlOutputsTest::logAndCsvOnOneFileRefused()
{
    const QString file = path(u"both.csv"_s);
    const Run run =
        kvtctl({u"scan"_s, u"--port"_s, QString::number(kPort), u"--units"_s, u"1"_s, u"--rounds"_s,
                u"1"_s, u"--csv"_s, file, u"--log"_s, m_dir.path() + u"/./both.csv"_s});
    QVERIFY2(run.status == 2, qPrintable(shown(run)));
    QVERIFY2(run.err.contains(u"--log and --csv name the same file"_s), qPrintable(shown(run)));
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
            run->start(QStringLiteral(KVTCTL_PATH), {u"scan"_s, u"--port"_s, u"31"_s, u"--units"_s,
                                                     u"1"_s, u"--log"_s, log, u"--csv"_s, csv});
        }
        for (auto &run : runs) {
            QVERIFY(run->waitForFinished(kRunMs));
            QCOMPARE(run->exitCode(), 1);
        }
        for (const QString &file : {log, csv}) {
            const QList<QStringList> rows = kvt::test::csvRows(contents(file));
            QVERIFY2(rows.size() == 1, qPrintable(u"%1: %2 lines"_s.arg(file).arg(rows.size())));
        }
    }
}

QTEST_GUILESS_MAIN(CtlOutputsTest)
#include "tst_ctloutputs.moc"
