// The trace's output on a pipe that nobody reads, then read again.
#include "sim/trace.h"

#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using kvt::sim::TraceOutput;
using namespace Qt::StringLiterals;

class TraceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unreadPipeDropsAndCountsLines();
};

void TraceTest::unreadPipeDropsAndCountsLines()
{
    int pipe[2] = {-1, -1};
    QVERIFY(::pipe2(pipe, O_CLOEXEC) == 0);
    ::fcntl(pipe[1], F_SETPIPE_SZ, 4096);
    ::fcntl(pipe[0], F_SETFL, O_NONBLOCK);
    constexpr int kLines = 3000; // some 300 KB, far past the pipe and the queue
    {
        TraceOutput trace(pipe[1]);
        for (int i = 0; i < kLines; ++i)
            trace.writeLine(u"line %1 "_s.arg(i, 5, 10, QChar(u'0')) + QString(90, u'x'));
        QVERIFY(trace.dropped() > 0);
        QVERIFY(trace.queuedBytes() <= TraceOutput::kMaxQueuedBytes);
        // The descriptor stays as the shell and the reader left it.
        QCOMPARE(::fcntl(pipe[1], F_GETFL) & O_NONBLOCK, 0);

        // Once read again, what was queued follows, then the notice, then what comes next.
        QByteArray read;
        char buffer[65536];
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
                    read.append(buffer, n);
                return trace.queuedBytes() == 0;
            }(),
            5000);
        trace.writeLine(u"after"_s);
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
            read.append(buffer, n);

        const QList<QByteArray> lines = read.split('\n');
        const qint64 kept = kLines - trace.dropped();
        QCOMPARE(lines.size(), kept + 3); // the notice, "after", and nothing after the last end
        for (qint64 i = 0; i < kept; ++i)
            QVERIFY2(lines.at(i).startsWith(u"line %1 "_s.arg(i, 5, 10, QChar(u'0')).toUtf8()),
                     lines.at(i).constData());
        QCOMPARE(QString::fromUtf8(lines.at(kept)),
                 u"trace: %1 lines dropped"_s.arg(trace.dropped()));
        QCOMPARE(lines.at(kept + 1), QByteArray("after"));
    }
    ::close(pipe[0]);
    ::close(pipe[1]);
}

QTEST_GUILESS_MAIN(TraceTest)
#include "tst_trace.moc"
