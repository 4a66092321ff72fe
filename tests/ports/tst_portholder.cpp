#include "ports/portholder.h"
#include "ports/ptypair.h"

#include <QProcess>
#include <QTest>

#include <QScopeGuard>

using namespace Qt::StringLiterals;

// Who holds a device, found from the processes that hold it: a plain open, an advisory lock,
// nobody but ourselves.
class PortHolderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void heldByAnotherProcess_data();
    void heldByAnotherProcess();
    void lockHolderNamedFirst();
    void nobodyElse();
    void text_data();
    void text();
};

void PortHolderTest::heldByAnotherProcess_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments"); // %1 is the device
    QTest::addColumn<bool>("onStdin");

    // sleep only has the device as its input; flock opens it, locks it and runs sleep, which
    // inherits the open file: the lock names flock.
    QTest::newRow("open-only") << u"sleep"_s << QStringList{u"30"_s} << true;
    QTest::newRow("advisory-lock")
        << u"flock"_s << QStringList{u"--exclusive"_s, u"%1"_s, u"sleep"_s, u"30"_s} << false;
}

void PortHolderTest::heldByAnotherProcess()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(bool, onStdin);

    kvt::ports::PtyPair pty;
    for (QString &argument : arguments)
        argument = argument.arg(pty.slavePath());
    QProcess holder;
    if (onStdin)
        holder.setStandardInputFile(pty.slavePath());
    holder.start(program, arguments);
    QVERIFY2(holder.waitForStarted(), qPrintable(holder.errorString()));
    const auto stop = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished();
    });

    // Until the child has opened the device only our own process holds it.
    QTRY_VERIFY(kvt::ports::findPortHolder(pty.slavePath()).has_value());
    const kvt::ports::PortHolder found = *kvt::ports::findPortHolder(pty.slavePath());
    QCOMPARE(found.pid, holder.processId());
    QCOMPARE(found.program, program);
    QCOMPARE(found.text(), u"%1, pid %2"_s.arg(program).arg(holder.processId()));
}

void PortHolderTest::lockHolderNamedFirst()
{
    // A process that merely has the device open (a terminal, a monitor) is older than the one
    // that locked it: the lock holder is the one that uses the port.
    kvt::ports::PtyPair pty;
    QProcess opener;
    opener.setStandardInputFile(pty.slavePath());
    opener.start(u"sleep"_s, {u"30"_s});
    QVERIFY(opener.waitForStarted());
    QTRY_VERIFY(kvt::ports::findPortHolder(pty.slavePath()).has_value());
    QProcess locker;
    locker.start(u"flock"_s, {u"--exclusive"_s, pty.slavePath(), u"sleep"_s, u"30"_s});
    QVERIFY(locker.waitForStarted());
    const auto stop = qScopeGuard([&] {
        for (QProcess *process : {&opener, &locker}) {
            process->kill();
            process->waitForFinished();
        }
    });
    QTRY_COMPARE(kvt::ports::findPortHolder(pty.slavePath())->pid, locker.processId());
    QCOMPARE(kvt::ports::findPortHolder(pty.slavePath())->program, u"flock"_s);
}

void PortHolderTest::nobodyElse()
{
    // The pair keeps its own end open in this process, which never counts.
    kvt::ports::PtyPair pty;
    QVERIFY(!kvt::ports::findPortHolder(pty.slavePath()).has_value());
    QVERIFY(!kvt::ports::findPortHolder(u"/dev/kvt-no-such-device"_s).has_value());
}

void PortHolderTest::text_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("text");

    QTest::newRow("named") << u"socat"_s << u"socat, pid 4242"_s;
    QTest::newRow("name-unknown") << QString() << u"pid 4242"_s;
}

void PortHolderTest::text()
{
    QFETCH(QString, program);
    QFETCH(QString, text);
    QCOMPARE((kvt::ports::PortHolder{4242, program}.text()), text);
}

QTEST_GUILESS_MAIN(PortHolderTest)
#include "tst_portholder.moc"
