// kvt_bench: how close the programs come to what the line allows, what their waits cost, how
// they start and how they stand a flooded line. Prints one table; asserts nothing.
//   kvt_bench [--quick] [exchange] [waits] [scan] [startup] [flood] [ports] [report] [records]
// Without a section name it runs them all. --quick takes few samples: it only shows that every
// part works.
#include "bench/benchoptions.h"
#include "bench/benchtable.h"
#include "bench/ctlbench.h"
#include "bench/exchangebench.h"
#include "bench/floodbench.h"
#include "bench/outagebench.h"
#include "bench/portlistbench.h"
#include "bench/recordsbench.h"
#include "bench/reportbench.h"
#include "bench/scanbench.h"
#include "bench/startupbench.h"
#include "bench/waitbench.h"

#include <QApplication>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <linux/magic.h>
#include <sched.h>
#include <sys/vfs.h>

namespace {

QString cpuModel()
{
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : cpuinfo.readAll().split('\n')) {
            if (line.startsWith("model name"))
                return QString::fromLatin1(line.mid(line.indexOf(':') + 1).trimmed());
        }
    }
    return QStringLiteral("unknown CPU");
}

// Where Qt writes the ports' lock files: each open syncs one to disk unless it is a tmpfs.
QString lockFileSystem()
{
    struct statfs system {};
    if (::statfs("/var/lock", &system) != 0)
        return QStringLiteral("no /var/lock");
    return system.f_type == TMPFS_MAGIC ? QStringLiteral("tmpfs") : QStringLiteral("a disk");
}

// The cores this process may run on, as nproc counts them.
int cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The windows run on the offscreen platform unless a display is asked for.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A private alias directory: the benchmark never meets a real serial port, a simulator or
    // a test running beside it.
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QApplication app(argc, argv);

    const QList<std::pair<
        QString, std::function<void(kvt::bench::BenchTable &, const kvt::bench::BenchOptions &)>>>
        sections = {{QStringLiteral("exchange"), kvt::bench::runExchangeBench},
                    {QStringLiteral("waits"), kvt::bench::runWaitBench},
                    {QStringLiteral("scan"), kvt::bench::runScanBench},
                    {QStringLiteral("ctl"), kvt::bench::runCtlBench},
                    {QStringLiteral("outage"), kvt::bench::runOutageBench},
                    {QStringLiteral("startup"), kvt::bench::runStartupBench},
                    {QStringLiteral("flood"), kvt::bench::runFloodBench},
                    {QStringLiteral("ports"), kvt::bench::runPortListBench},
                    {QStringLiteral("report"), kvt::bench::runReportBench},
                    {QStringLiteral("records"), kvt::bench::runRecordsBench}};

    kvt::bench::BenchOptions options;
    QStringList chosen;
    for (const QString &argument : QCoreApplication::arguments().mid(1)) {
        if (argument == QLatin1String("--quick")) {
            options.quick = true;
            continue;
        }
        const bool known = std::any_of(sections.begin(), sections.end(), [&](const auto &section) {
            return section.first == argument;
        });
        if (!known) {
            std::fprintf(stderr, "usage: kvt_bench [--quick] [exchange] [waits] [scan] [ctl] "
                                 "[outage] [startup] [flood] [ports] [report] [records]\n");
            return 2;
        }
        chosen << argument;
    }

    kvt::bench::BenchTable table;
    for (const auto &[name, run] : sections) {
        if (chosen.isEmpty() || chosen.contains(name)) {
            std::fprintf(stderr, "kvt_bench: %s ...\n", qPrintable(name));
            run(table, options);
        }
    }
    table.print(
        QStringLiteral("KVT benchmarks%1: %2 cores (nproc), %3; %4; Qt %5; port lock files on %6")
            .arg(options.quick ? QStringLiteral(" (quick run, too few samples to quote)")
                               : QString())
            .arg(cores())
            .arg(cpuModel(), QSysInfo::prettyProductName(), QString::fromLatin1(qVersion()),
                 lockFileSystem()));
    return 0;
}
