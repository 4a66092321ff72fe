/*
 * Times the listing of the ports with no alias, then with 100 and with 1000, all of them links to
 * one pty. The median without aliases is the fixed cost; what a listing takes beyond it, divided
 * by the number of aliases, is held against the target.
 */
#include "bench/portlistbench.h"

#include "bench/benchoptions.h"
#include "bench/benchtable.h"
#include "bench/stats.h"
#include "link/portlist.h"
#include "ports/portresolver.h"
#include "ports/ptypair.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace kvt::bench {

namespace {

constexpr double kTargetPerAliasSeconds = 0.001;

int processCount()
{
    int count = 0;
    // The directories in /proc with a number for a name are the processes.
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        name.toInt(&ok);
        count += ok ? 1 : 0;
    }
    return count;
}

// Makes aliases COM1000 on, all to the pty, until there are count of them.
void makeAliases(const QString &device, int count)
{
    QDir().mkpath(ports::aliasDirectory());
    for (int i = 0; i < count; ++i) {
        const QString alias = ports::aliasPath(1000 + i);
        // Links from an earlier call stay: after 100 aliases, a call for 1000 adds only the 900
        // from COM1100 to COM1999.
        if (!QFileInfo(alias).isSymLink())
            QFile::link(device, alias);
    }
}

QList<double> listingSeconds(int samples, QString *brief)
{
    QList<double> seconds;
    for (int i = 0; i < samples; ++i) {
        QElapsedTimer clock;
        clock.start();
        const link::PortList list = link::listPorts();
        // The clock is read before the brief is made, so only the listing is timed.
        seconds.append(double(clock.nsecsElapsed()) / 1e9);
        *brief = link::portsInBrief(list, QStringLiteral("kvt1"));
    }
    return seconds;
}

} // namespace

void runPortListBench(BenchTable &table, const BenchOptions &options)
{
    const int samples = scaled(options, 9, 2);
    const int processes = processCount();
    ports::PtyPair pty;
    QString brief;
    // Must run before the first makeAliases(), since both later rows subtract it.
    const double empty = summarize(listingSeconds(samples, &brief)).median;
    table.add({QStringLiteral("port list, no alias (%1 processes)").arg(processes),
               ms(empty),
               {},
               {},
               {},
               {},
               {},
               QStringLiteral("the fixed cost: serial devices, /proc once")});
    for (const int aliases : {100, 1000}) {
        makeAliases(pty.slavePath(), aliases);
        const Summary seconds = summarize(listingSeconds(samples, &brief));
        // With 5 ms for no alias and 305 ms for 1000, this gives 0.3 ms per alias.
        const double perAlias = (seconds.median - empty) / aliases;
        table.add({QStringLiteral("port list, %1 aliases").arg(aliases), ms(seconds.median),
                   ms(seconds.max), ms(empty), times(seconds.median / empty),
                   QStringLiteral("<= %1 per alias").arg(ms(kTargetPerAliasSeconds, 2)),
                   verdict(perAlias <= kTargetPerAliasSeconds),
                   QStringLiteral("%1 per alias; its message %2 characters")
                       .arg(ms(perAlias, 3))
                       .arg(brief.size())});
    }
    // Removes everything in the alias directory, not only these links, so the run depends on the
    // private directory that main sets up.
    QDir(ports::aliasDirectory()).removeRecursively();
}

} // namespace kvt::bench
