/*
 * Writes exchange logs to scratch files, then reads them back as CSV and compares headers, fields
 * and row order with what was recorded. LoggedPort sits between a fake port and the log, so that
 * the link's own reply waits produce the rows in the nesting test. A file is read back after its
 * log has been destroyed, or after the process writing it was killed, so the checks concern what
 * reached the disk. The column function for counts is also called directly, without a file. The
 * test functions share one scratch folder and keep apart by file name.
 */
#include "link/countcolumns.h"
#include "link/exchangelog.h"
#include "link/link.h"
#include "tests/support/countreplies.h"
#include "tests/support/csvrows.h"
#include "tests/support/fakeport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Direction = kvt::link::LogRow::Direction;

namespace {

// A file that cannot be opened reads as empty, so the caller's comparison fails rather than this
// helper. It is opened without text mode, which leaves the CR LF line ends as they are on disk.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fake port whose writes and reads go to the log, as SerialPort's do.
class LoggedPort : public kvt::test::FakePort {
public:
    explicit LoggedPort(kvt::link::ExchangeLog &log)
        : m_log(log)
    {
    }
    void write(const QByteArray &bytes) override
    {
        FakePort::write(bytes);
        // The wait depth is taken at the moment of the write: it tells the log at which level of
        // nested waits the frame went out, and so which later read answers it.
        m_log.record(Direction::Sent, 5, u"/dev/ttyUSB0"_s, bytes, kvt::link::replyWaitDepth());
    }
    QByteArray readAll() override
    {
        // One read serves both the row and the caller, so the log holds exactly the bytes that the
        // link was given. An empty read makes a row as well.
        const QByteArray bytes = FakePort::readAll();
        m_log.record(Direction::Read, 5, u"/dev/ttyUSB0"_s, bytes, kvt::link::replyWaitDepth());
        return bytes;
    }

private:
    // Not owned: the log must outlive the port, so a test declares the log first.
    kvt::link::ExchangeLog &m_log;
};

} // namespace

// The exchange log: its fields as a spreadsheet reads them, replies paired with the frame they
// answer however deep the waits nest, kvt1's counts and alarms, and the files it refuses.
class ExchangeLogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowFields();
    void appendsUnderItsHeader();
    void crashLosesNoRow();
    void repliesPairedWithTheirFrames();
    void countColumns_data();
    void countColumns();
    void refused_data();
    void refused();

private:
    // Shared by the test functions for the life of the test object, so each needs a file name of
    // its own.
    QTemporaryDir m_dir;
};

void ExchangeLogTest::rowFields()
{
    const QString path = m_dir.filePath(u"fields.csv"_s);
    const QByteArray reply = kvt::test::countReply(
        {"1348", "1459", "1570", "1681", "1792", "1903", "2014", "2125"}, "00000000");
    // The bounds are widened by a millisecond on each side, because the row's time is read back
    // with no finer precision than that.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    {
        // The inner scope destroys the log before its file is read back.
        kvt::link::ExchangeLog log(path, u"kvt1"_s, kvt::link::countHeader(),
                                   kvt::link::countColumns);
        log.record(Direction::Sent, 33, u"/dev/ttyUSB0"_s, "\x02(P12/01C001/06)\r\n");
        // Holds a quote and a comma, which CSV must escape, and two unprintable bytes. 0x0C is
        // form feed, commonly abbreviated FF; it is expected as <0C>, so that it cannot be
        // confused with the byte 0xFF, expected as <FF>.
        log.record(Direction::Read, 33, u"/dev/ttyUSB0"_s, "\xff\"x\",\x0c");
        log.record(Direction::Read, 33, u"/dev/ttyUSB0"_s, reply);
        log.record(Direction::Read, 33, u"/dev/ttyUSB0"_s, {});
    }
    const QDateTime after = QDateTime::currentDateTime().addMSecs(1);
    const QList<QStringList> rows = kvt::test::csvRows(contents(path));
    // The header and the four records; the quotes and the comma in the second record must not
    // split its row.
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0], kvt::link::ExchangeLog::header(kvt::link::countHeader()));
    // Eight fixed fields, then the sixteen of countHeader(): eight counts and eight alarms.
    QCOMPARE(rows[0].size(), 8 + 16);
    for (const QStringList &row : rows.sliced(1)) {
        QCOMPARE(row.size(), rows[0].size());
        // Local time with milliseconds and the offset from UTC, so that it reads back exactly.
        const QDateTime time = QDateTime::fromString(row[0], Qt::ISODateWithMs);
        // Qt also parses an ISO time that has no fraction, so the point is checked separately to
        // prove that milliseconds were written.
        QVERIFY2(time.isValid() && row[0].contains(u'.'), qPrintable(row[0]));
        QVERIFY(before <= time && time <= after);
        QCOMPARE(row.sliced(1, 3), (QStringList{u"kvt1"_s, u"33"_s, u"/dev/ttyUSB0"_s}));
    }
    QCOMPARE(rows[1].sliced(4, 4),
             (QStringList{u"sent"_s, u"18"_s, u"<STX>(P12/01C001/06)<CR><LF>"_s,
                          u"02 28 50 31 32 2F 30 31 43 30 30 31 2F 30 36 29 0D 0A"_s}));
    // countColumns gives no columns for a sent frame. The log still fills the row with sixteen
    // empty cells, which keeps it as wide as the header.
    QCOMPARE(rows[1].sliced(8), QStringList(16, QString()));
    QCOMPARE(rows[2].sliced(4, 4),
             (QStringList{u"read"_s, u"6"_s, u"<FF>\"x\",<0C>"_s, u"FF 22 78 22 2C 0C"_s}));
    QCOMPARE(rows[3].sliced(4, 2), (QStringList{u"read"_s, u"64"_s}));
    // Counts stay the four-digit texts of the reply, and the eight alarm digits "00000000" become
    // eight separate cells.
    QCOMPARE(rows[3].sliced(8), (QStringList{u"1348"_s, u"1459"_s, u"1570"_s, u"1681"_s, u"1792"_s,
                                             u"1903"_s, u"2014"_s, u"2125"_s} +
                                 QStringList(8, u"0"_s)));
    // A silent unit: the reply read is empty, and that is on record too.
    QCOMPARE(rows[4].sliced(4, 4), (QStringList{u"read"_s, u"0"_s, QString(), QString()}));
}

void ExchangeLogTest::appendsUnderItsHeader()
{
    const QString path = m_dir.filePath(u"appended.csv"_s);
    // The second run finds the file already begun with the same header and adds only its row. A
    // repeated header would make four rows instead of three.
    for (int run = 0; run < 2; ++run) {
        kvt::link::ExchangeLog log(path, u"kvtnet"_s, {u"unit"_s},
                                   [](const kvt::link::LogRow &) { return QStringList{u"3"_s}; });
        log.record(Direction::Sent, 3, u"/dev/ttyS2"_s, "x");
    }
    const QList<QStringList> rows = kvt::test::csvRows(contents(path));
    QCOMPARE(rows.size(), 3); // one header, then the row of each run
    QCOMPARE(rows[0].last(), u"unit"_s);
    QCOMPARE(rows[2].last(), u"3"_s);
}

// A command clicked during another's reply wait sends its frame and reads its reply inside that
// wait; each reply row carries the columns of the frame that its own wait answers.
// A program killed right after a row was handed over (a crash, an OOM kill) has that row in
// the file.
void ExchangeLogTest::crashLosesNoRow()
{
    const QString path = m_dir.filePath(u"crash.csv"_s);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // SIGKILL runs no destructor and flushes no buffer of the process. A row still held in
        // user space would be lost here, while one already handed to the kernel survives.
        auto *log = new kvt::link::ExchangeLog(path, u"kvt1"_s, {});
        log->record(Direction::Sent, 2, u"/dev/ttyS1"_s, "\x02(P12/01T001/06)\r\n");
        ::raise(SIGKILL);
    }
    int status = 0;
    // Waiting for the child's end makes the file final before it is read. The signal check then
    // shows that the child got as far as the kill and did not leave by another way.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const QList<QStringList> rows = kvt::test::csvRows(contents(path));
    QCOMPARE(rows.size(), 2);
    // Field 6 is the bytes as text, after time, program, port number, device, direction and
    // length.
    QCOMPARE(rows[1].at(6), u"<STX>(P12/01T001/06)<CR><LF>"_s);
}

void ExchangeLogTest::repliesPairedWithTheirFrames()
{
    const QString path = m_dir.filePath(u"nested.csv"_s);
    {
        kvt::link::ExchangeLog log(path, u"kvtnet"_s, {u"unit"_s},
                                   [](const kvt::link::LogRow &row) {
                                       // A sent row is labelled with its own bytes. A read row
                                       // repeats the columns that the log kept for the frame it
                                       // answers, so a wrong pairing shows up as the wrong word.
                                       return row.direction == Direction::Sent
                                                  ? QStringList{QString::fromLatin1(row.bytes)}
                                                  : row.answering;
                                   });
        LoggedPort port(log);
        port.open();
        port.write("outer");
        // The timer cannot fire until events are processed, which happens inside the outer
        // CollectReply below. "inner" is therefore sent, and its reply read, before the outer wait
        // gets to its own read.
        QTimer::singleShot(0, &port, [&port] {
            port.write("inner");
            kvt::link::CollectReply(port, 0.01, 100);
        });
        kvt::link::CollectReply(port, 0.05, 100);
    }
    QStringList units;
    for (const QStringList &row : kvt::test::csvRows(contents(path)).sliced(1))
        units.append(row[4] + u' ' + row.last());
    QCOMPARE(units,
             (QStringList{u"sent outer"_s, u"sent inner"_s, u"read inner"_s, u"read outer"_s}));
}

void ExchangeLogTest::countColumns_data()
{
    // Directions travel through the table as int and are cast back in the test, so the enum needs
    // no metatype.
    QTest::addColumn<int>("direction");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("columns");

    const QList<QByteArray> counts = {"0001", "0002", "0003", "0004",
                                      "0005", "0006", "0007", "0008"};
    // Alarm digits "01000010" set the second and seventh alarms, hence the 1 in the tenth and
    // fifteenth columns.
    const QByteArray reply = kvt::test::countReply(counts, "01000010");
    QTest::newRow("count-reply") << int(Direction::Read) << reply
                                 << QStringList{u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s,
                                                u"0005"_s, u"0006"_s, u"0007"_s, u"0008"_s,
                                                u"0"_s,    u"1"_s,    u"0"_s,    u"0"_s,
                                                u"0"_s,    u"0"_s,    u"1"_s,    u"0"_s};
    // One byte ahead of the frame is enough for the reply not to count as one: no columns, rather
    // than shifted values.
    QTest::newRow("stray-leading-byte") << int(Direction::Read) << '\xff' + reply << QStringList();
    QTest::newRow("acknowledgement")
        << int(Direction::Read) << QByteArray("\x02(P12/01CALIBRATION DONE/06)\r\n")
        << QStringList();
    // The same bytes as the first row, but sent: the direction alone rules the columns out.
    QTest::newRow("frame-sent") << int(Direction::Sent) << reply << QStringList();
}

void ExchangeLogTest::countColumns()
{
    QFETCH(int, direction);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QCOMPARE(kvt::link::countColumns({Direction(direction), bytes, {}}), columns);
}

void ExchangeLogTest::refused_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message"); // %1 is the path

    QTest::newRow("folder-missing")
        << u"missing-folder"_s << u"cannot open the log %1: No such file or directory."_s;
    QTest::newRow("a-directory") << u"directory"_s << u"cannot open the log %1: Is a directory."_s;
    // Opening a pipe for writing without blocking fails with this error when it has no reader; a
    // blocking open would hang the program instead.
    QTest::newRow("pipe-nobody-reads")
        << u"fifo"_s << u"cannot open the log %1: No such device or address."_s;
    // /dev/full opens normally and fails on writing, so the error has to surface while the
    // constructor puts out the header.
    QTest::newRow("device-full") << u"/dev/full"_s
                                 << u"cannot write the log %1: No space left on device."_s;
    QTest::newRow("another-record")
        << u"other"_s
        << u"the log %1 holds another record (its first line is not the header of kvt1's log); "
           "give a new file or one that kvt1 wrote."_s;
}

void ExchangeLogTest::refused()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);

    // A device as it is, /dev/full; anything else made in the scratch folder.
    const bool device = setup.startsWith(u'/');
    QString path = device ? setup : m_dir.filePath(setup);
    if (device) {
        QVERIFY(QFile::exists(path));
    } else if (setup == u"missing-folder") {
        path = m_dir.filePath(u"missing/log.csv"_s);
    } else if (setup == u"directory") {
        QVERIFY(QDir().mkpath(path));
    } else if (setup == u"fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else {
        // Closed and flushed at the end of this block, so the log meets the complete foreign file.
        QFile other(path);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("name,score\r\nann,3\r\n");
    }
    try {
        kvt::link::ExchangeLog log(path, u"kvt1"_s, kvt::link::countHeader());
        // The constructor itself must throw; no record is needed to bring the error out.
        QFAIL("the log was opened");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromStdString(error.what()), message.arg(path));
    }
    // A refusal must come before anything is written: the other file keeps its bytes.
    if (setup == u"other")
        QCOMPARE(contents(path), QByteArray("name,score\r\nann,3\r\n"));
}

QTEST_GUILESS_MAIN(ExchangeLogTest)
#include "tst_exchangelog.moc"
