#include "core/portalias.h"

#include "core/aliasowner.h"
#include "core/portholder.h"
#include "core/portresolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt {

namespace {

std::runtime_error failure(const QString &text)
{
    return std::runtime_error(text.toStdString());
}

// Holds the alias directory's lock file while it lives. Every simulator takes it around
// looking at an alias, replacing it and writing its record, and around removing its own, so
// that two of them taking one port never both see it free.
class DirectoryLock {
public:
    explicit DirectoryLock(const QString &directory)
    {
        const QByteArray path =
            QFile::encodeName(QDir(directory).filePath(QStringLiteral(".lock")));
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            return;
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~DirectoryLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    DirectoryLock(const DirectoryLock &) = delete;
    DirectoryLock &operator=(const DirectoryLock &) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Writes the whole record under a name of its own and renames it into place, so that a
// program reading it meanwhile sees the old record or the new one, never half of one.
bool writeRecord(const QString &path, const QByteArray &text)
{
    const QString temporary = path + QStringLiteral(".new");
    QFile::remove(temporary);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(text) != text.size()) {
        QFile::remove(temporary);
        return false;
    }
    file.close();
    return ::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(path).constData()) == 0;
}

// Links the alias under a name of its own and renames it over whatever alias is there: the
// port never stands for nothing, nor for a half-made alias.
bool placeLink(const QString &device, const QString &aliasPath)
{
    const QString temporary = aliasPath + QStringLiteral(".new");
    QFile::remove(temporary);
    if (!QFile::link(device, temporary))
        return false;
    if (::rename(QFile::encodeName(temporary).constData(),
                 QFile::encodeName(aliasPath).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

bool isSymLinkOrMissing(const QString &path, bool *missing)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        *missing = errno == ENOENT;
        return *missing;
    }
    *missing = false;
    return S_ISLNK(st.st_mode);
}

} // namespace

PortAlias::PortAlias(int portNumber, const QString &device)
    : m_path(kvt::aliasPath(portNumber))
    , m_device(device)
{
    const QString directory = kvt::aliasDirectory();
    const QByteArray dirBytes = QFile::encodeName(directory);
    if (::mkdir(dirBytes.constData(), 0700) != 0 && errno != EEXIST)
        throw failure(QStringLiteral("cannot create the alias directory %1").arg(directory));
    const QString problem = kvt::aliasDirectoryProblem(directory);
    if (!problem.isEmpty())
        throw failure(QStringLiteral("the alias directory cannot be used: %1").arg(problem));

    const DirectoryLock lock(directory);
    if (!lock.held())
        throw failure(QStringLiteral("cannot lock the alias directory %1").arg(directory));

    bool missing = false;
    if (!isSymLinkOrMissing(m_path, &missing))
        throw failure(QStringLiteral("port %1 is taken: %2 is there and is no alias; kvtsim leaves "
                                     "it alone")
                          .arg(portNumber)
                          .arg(m_path));
    if (!missing) {
        const AliasState state = aliasState(m_path);
        const QString target = QFileInfo(m_path).symLinkTarget();
        if (state.claim == AliasClaim::Simulator)
            throw failure(
                QStringLiteral("port %1 is taken by %2 (%3 leads to %4)")
                    .arg(portNumber)
                    .arg(PortHolder{state.owner.pid, state.owner.program}.text(), m_path, target));
        // An alias of the user's is theirs while it leads to a device; one that leads nowhere,
        // like the alias of a simulator that has ended, is replaced.
        if (state.claim == AliasClaim::User && QFileInfo::exists(m_path))
            throw failure(QStringLiteral("port %1 is taken: %2 leads to %3, an alias that kvtsim "
                                         "did not make; it is left alone (remove it to offer "
                                         "port %1 here, or choose another --port)")
                              .arg(portNumber)
                              .arg(m_path, target));
    }

    // The record goes first: until the alias leads to our pty it is void, and the alias the
    // user's.
    const QString record = ownerRecordPath(m_path);
    if (!writeRecord(record, ownerRecordText(ownerForThisProcess(m_device))))
        throw failure(QStringLiteral("cannot write %1").arg(record));
    if (!placeLink(m_device, m_path)) {
        QFile::remove(record);
        throw failure(QStringLiteral("cannot create the alias %1").arg(m_path));
    }
}

PortAlias::~PortAlias()
{
    const DirectoryLock lock(QFileInfo(m_path).path());
    // Only our own alias goes: once it leads elsewhere, someone else made it.
    if (QFileInfo(m_path).symLinkTarget() != QFileInfo(m_device).absoluteFilePath())
        return;
    QFile::remove(m_path);
    const QString record = ownerRecordPath(m_path);
    QFile file(record);
    const std::optional<AliasOwner> owner =
        file.open(QIODevice::ReadOnly) ? parseOwnerRecord(file.read(4096)) : std::nullopt;
    if (owner && owner->pid == ::getpid())
        QFile::remove(record);
}

} // namespace kvt
