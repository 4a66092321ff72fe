#include "core/portholder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kvt {

namespace {

QString programOf(qint64 pid)
{
    QFile comm(u"/proc/%1/comm"_s.arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

bool isOurs(qint64 pid)
{
    return pid == static_cast<qint64>(::getpid());
}

// /proc/locks names a lock's file by the file system's device (hex major:minor) and inode:
// "1: FLOCK  ADVISORY  WRITE 4242 00:05:3 0 EOF". Waiting requests carry a "->" and hold
// nothing.
std::optional<qint64> lockHolder(const struct stat &device)
{
    QFile locks(u"/proc/locks"_s);
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QByteArray wanted =
        QString::asprintf("%02x:%02x:%lu", ::major(device.st_dev), ::minor(device.st_dev),
                          static_cast<unsigned long>(device.st_ino))
            .toLatin1();
    // A file of /proc has no size, so it is read whole rather than up to its "end".
    const QList<QByteArray> lines = locks.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) == "->")
            continue;
        if (fields.at(5) != wanted)
            continue;
        bool ok = false;
        const qint64 pid = fields.at(4).toLongLong(&ok);
        // A lock outlives the process that took it in any child that inherited the file; the
        // process's open files then tell who holds it.
        if (ok && pid > 0 && !isOurs(pid) && QFile::exists(u"/proc/%1"_s.arg(pid)))
            return pid;
    }
    return std::nullopt;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    // A character device may be reached by several names; its device number is what counts.
    if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode))
        return a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::optional<qint64> openedBy(const struct stat &device)
{
    const QStringList pids = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : pids) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok || isOurs(pid))
            continue;
        const QString fdDir = u"/proc/%1/fd"_s.arg(pid);
        const QStringList fds = QDir(fdDir).entryList(QDir::Files | QDir::System);
        for (const QString &fd : fds) {
            struct stat target {};
            if (::stat(QFile::encodeName(fdDir + u'/' + fd).constData(), &target) == 0 &&
                sameFile(target, device))
                return pid;
        }
    }
    return std::nullopt;
}

} // namespace

QString PortHolder::text() const
{
    if (program.isEmpty())
        return u"pid %1"_s.arg(pid);
    return u"%1, pid %2"_s.arg(program).arg(pid);
}

std::optional<PortHolder> findPortHolder(const QString &device)
{
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        return std::nullopt;
    std::optional<qint64> pid = lockHolder(st);
    if (!pid)
        pid = openedBy(st);
    if (!pid)
        return std::nullopt;
    return PortHolder{*pid, programOf(*pid)};
}

} // namespace kvt
