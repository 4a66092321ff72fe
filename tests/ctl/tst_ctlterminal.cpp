// kvtctl's scan as a person sees it: in a real terminal (a tmux pane of 80 columns, read back
// with capture-pane) the live table is redrawn in place, each line fits, and the summary stays
// on the screen at the end.
#include "tests/support/privateruntimedir.h"
#include "tests/support/simulatorprocess.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kPort = 7;

} // namespace

class CtlTerminalTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void liveTableRedrawsInPlace_data();
    void liveTableRedrawsInPlace();

private:
    QString tmux(const QStringList &arguments);

    kvt::test::PrivateRuntimeDir m_runtime;
    QTemporaryDir m_socketDir;
    QString m_tmux;
};

void CtlTerminalTest::initTestCase()
{
    m_tmux = QStandardPaths::findExecutable(QStringLiteral("tmux"));
    if (m_tmux.isEmpty())
        QSKIP("tmux is not installed (scripts/setup.sh installs it)");
    QVERIFY(m_socketDir.isValid());
}

void CtlTerminalTest::cleanup()
{
    if (!m_tmux.isEmpty())
        tmux({QStringLiteral("kill-server")});
}

QString CtlTerminalTest::tmux(const QStringList &arguments)
{
    QProcess process;
    // A server of the test's own, never the user's.
    process.start(m_tmux,
                  QStringList{QStringLiteral("-S"), m_socketDir.filePath(QStringLiteral("s")),
                              QStringLiteral("-f"), QStringLiteral("/dev/null")} +
                      arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

void CtlTerminalTest::liveTableRedrawsInPlace_data()
{
    QTest::addColumn<int>("paneHeight");
    QTest::addColumn<int>("rows"); // unit rows in the table; the others make one line

    QTest::newRow("every-unit-fits") << 40 << 4;
    QTest::newRow("pane-too-short-for-every-unit") << 6 << 2;
}

void CtlTerminalTest::liveTableRedrawsInPlace()
{
    QFETCH(int, paneHeight);
    QFETCH(int, rows);

    kvt::test::SimulatorProcess sim(QStringLiteral(KVTSIM_PATH),
                                    {QStringLiteral("--port"), QString::number(kPort),
                                     QStringLiteral("--units"), QStringLiteral("1-4"),
                                     QStringLiteral("--silent"), QStringLiteral("3")});
    QVERIFY2(sim.started(), qPrintable(sim.failure()));

    const QString command =
        QStringLiteral("XDG_RUNTIME_DIR='%1' TERM=xterm '%2' scan --port %3 --units 1-4 "
                       "--interval 0.05 --rounds 6 --timeout 0.4; echo EXIT=$?; sleep 60")
            .arg(m_runtime.path(), QStringLiteral(KVTCTL_PATH))
            .arg(kPort);
    tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-x"),
          QStringLiteral("80"), QStringLiteral("-y"), QString::number(paneHeight),
          QStringLiteral("-s"), QStringLiteral("ctl"), command});

    const auto screen = [this] {
        return tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"),
                     QStringLiteral("ctl"), QStringLiteral("-S"), QStringLiteral("-"),
                     QStringLiteral("-E"), QStringLiteral("-")});
    };
    // Seen while it runs: the table is there before the last round.
    bool sawRunning = false;
    QString text;
    QTRY_VERIFY_WITH_TIMEOUT(
        (text = screen(),
         sawRunning = sawRunning || text.contains(QStringLiteral(", round 3 of 6")),
         text.contains(QStringLiteral("EXIT="))),
        20000);
    QVERIFY2(sawRunning, qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("EXIT=3")), qPrintable(text));

    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines)
        QVERIFY2(line.size() <= 80, qPrintable(line));
    // Redrawn in place: the whole history holds one table, and it shows the last round.
    QCOMPARE(text.count(QStringLiteral("kvtctl scan: port")), 1);
    QCOMPARE(text.count(QStringLiteral("unit  age  ch1")), 1);
    QVERIFY2(text.contains(QStringLiteral(", round 6 of 6")), qPrintable(text));
    // The summary below it.
    const qsizetype table = text.indexOf(QStringLiteral("kvtctl scan: port"));
    const qsizetype summary = text.indexOf(QStringLiteral("Summary: 24 polls"));
    QVERIFY2(summary > table, qPrintable(text));
    // Each unit's row whole on one line: I.D., age, eight counts, flags, answers, silences, bad.
    const QString drawn = text.mid(table, summary - table);
    for (int unit = 1; unit <= 4; ++unit) {
        const QRegularExpression row(
            unit == 3 ? QStringLiteral("^ +3 +- +(- +){8}- +0 +6 +0 +-$")
                      : QStringLiteral("^ +%1 +\\d+\\.\\ds( \\d{4}){8} 00000000 +6 +0 +0 +\\d+$")
                            .arg(unit),
            QRegularExpression::MultilineOption);
        QVERIFY2(row.match(drawn).hasMatch() == (unit <= rows), qPrintable(drawn));
    }
    QCOMPARE(
        drawn.contains(QStringLiteral("... and %1 more units, all in the summary").arg(4 - rows)),
        rows < 4);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^ +3 +6 +0 +6 +0 "), QRegularExpression::MultilineOption)
            .match(text.mid(summary))
            .hasMatch(),
        qPrintable(text));
}

QTEST_GUILESS_MAIN(CtlTerminalTest)
#include "tst_ctlterminal.moc"
