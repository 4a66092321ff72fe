#include "ports/portholder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kvt::ports {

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

// How /proc/locks names a lock's file: by the file system's device (hex major:minor) and
// inode.
QByteArray lockKey(const struct stat &file)
{
    return QString::asprintf("%02x:%02x:%lu", ::major(file.st_dev), ::minor(file.st_dev),
                             static_cast<unsigned long>(file.st_ino))
        .toLatin1();
}

QByteArray fileKey(const struct stat &file)
{
    return QByteArray::number(qulonglong(file.st_dev)) + ':' +
           QByteArray::number(qulonglong(file.st_ino));
}

// Each lock's file and the process holding it, from /proc/locks:
// "1: FLOCK  ADVISORY  WRITE 4242 00:05:3 0 EOF". Waiting requests carry a "->" and hold
// nothing. The first holder of a file is kept.
QHash<QByteArray, qint64> lockHolders()
{
    QHash<QByteArray, qint64> holders;
    QFile locks(u"/proc/locks"_s);
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return holders;
    // A file of /proc has no size, so it is read whole rather than up to its "end".
    const QList<QByteArray> lines = locks.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) == "->" || holders.contains(fields.at(5)))
            continue;
        bool ok = false;
        const qint64 pid = fields.at(4).toLongLong(&ok);
        // A lock outlives the process that took it in any child that inherited the file; the
        // process's open files then tell who holds it.
        if (ok && pid > 0 && !isOurs(pid) && QFile::exists(u"/proc/%1"_s.arg(pid)))
            holders.insert(fields.at(5), pid);
    }
    return holders;
}

std::optional<qint64> lockHolder(const struct stat &device)
{
    const QHash<QByteArray, qint64> holders = lockHolders();
    const auto found = holders.constFind(lockKey(device));
    if (found == holders.cend())
        return std::nullopt;
    return *found;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    // A character device may be reached by several names; its device number is what counts.
    if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode))
        return a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Calls visit(pid, file) for every open file of every other process we may look at, until it
// returns true.
template <typename Visit> void forEachOpenFile(Visit visit)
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
                visit(pid, target))
                return;
        }
    }
}

std::optional<qint64> openedBy(const struct stat &device)
{
    std::optional<qint64> holder;
    forEachOpenFile([&](qint64 pid, const struct stat &file) {
        if (sameFile(file, device))
            holder = pid;
        return holder.has_value();
    });
    return holder;
}

} // namespace

PortHolders PortHolders::read()
{
    PortHolders holders;
    holders.m_locks = lockHolders();
    forEachOpenFile([&](qint64 pid, const struct stat &file) {
        // The first process found, as openedBy() answers.
        if (S_ISCHR(file.st_mode)) {
            if (!holders.m_openChar.contains(quint64(file.st_rdev)))
                holders.m_openChar.insert(quint64(file.st_rdev), pid);
        } else if (const QByteArray key = fileKey(file); !holders.m_openOther.contains(key)) {
            holders.m_openOther.insert(key, pid);
        }
        return false;
    });
    return holders;
}

std::optional<PortHolder> PortHolders::holderOf(const QString &device) const
{
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        return std::nullopt;
    std::optional<qint64> pid;
    if (const auto lock = m_locks.constFind(lockKey(st)); lock != m_locks.cend())
        pid = *lock;
    else if (const auto open = m_openChar.constFind(quint64(st.st_rdev));
             S_ISCHR(st.st_mode) && open != m_openChar.cend())
        pid = *open;
    else if (const auto other = m_openOther.constFind(fileKey(st));
             !S_ISCHR(st.st_mode) && other != m_openOther.cend())
        pid = *other;
    if (!pid)
        return std::nullopt;
    return PortHolder{*pid, programOf(*pid)};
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

} // namespace kvt::ports
