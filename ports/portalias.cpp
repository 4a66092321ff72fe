#include "ports/portalias.h"

#include "core/endsignalpipe.h"
#include "core/safetext.h"
#include "ports/aliasowner.h"
#include "ports/portholder.h"
#include "ports/portresolver.h"

#include <QDeadlineTimer>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt::ports {

namespace {

using namespace std::chrono_literals;

// Another simulator holds the lock for a few file operations; a holder that keeps it longer
// is stuck, or is someone's own flock, and is named rather than waited for.
constexpr std::chrono::milliseconds kLockWait = 3s;
constexpr int kLockPollMs = 20;

std::runtime_error failure(const QString &text)
{
    return std::runtime_error(text.toStdString());
}

// Holds the alias directory's lock file while it lives. Every simulator takes it around
// looking at an alias, replacing it and writing its record, and around removing its own, so
// that two of them taking one port never both see it free.
class DirectoryLock {
public:
    enum class Wait { UntilEndSignal, Regardless };

    // Waits at most kLockWait. With Wait::UntilEndSignal an end signal (endsignalpipe.h) that
    // has come or comes meanwhile ends the wait; problem() then says so.
    DirectoryLock(const QString &directory, Wait wait)
        : m_path(QDir(directory).filePath(QStringLiteral(".lock")))
    {
        m_fd = ::open(QFile::encodeName(m_path).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
        if (m_fd < 0) {
            m_problem = QStringLiteral("cannot open the lock file %1").arg(core::safeText(m_path));
            return;
        }
        const QDeadlineTimer deadline(kLockWait);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                m_problem = QStringLiteral("cannot lock %1").arg(core::safeText(m_path));
                break;
            }
            if (wait == Wait::UntilEndSignal && core::endSignalNumber() != 0) {
                m_problem =
                    QStringLiteral("stopped by %1 while waiting for the lock %2")
                        .arg(core::endSignalName(core::endSignalNumber()), core::safeText(m_path));
                break;
            }
            if (deadline.hasExpired()) {
                const std::optional<PortHolder> holder = findPortHolder(m_path);
                m_problem =
                    QStringLiteral("the lock %1 has been held by %2 for %3 s; kvtsim takes it "
                                   "only for a moment, so that one is stuck or is not kvtsim")
                        .arg(core::safeText(m_path),
                             holder ? holder->text() : QStringLiteral("another process"))
                        .arg(std::chrono::duration_cast<std::chrono::seconds>(kLockWait).count());
                break;
            }
            // The signal pipe wakes the wait at once; without one, the short poll still ends.
            pollfd signal{core::endSignalPipe(), POLLIN, 0};
            ::poll(&signal, wait == Wait::UntilEndSignal && signal.fd >= 0 ? 1 : 0, kLockPollMs);
        }
        if (!m_problem.isEmpty()) {
            ::close(m_fd);
            m_fd = -1;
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
    const QString &problem() const { return m_problem; }

private:
    QString m_path;
    QString m_problem;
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
// port never stands for nothing, nor for a half-made alias. The record, which names the link
// as the file it is, goes in place first: until the link is renamed into place the record
// claims no link there, and the alias there is the user's.
// Returns the link's identity, or an error for the user.
QString placeLink(const QString &device, const QString &aliasPath, QString *error)
{
    const QString temporary = aliasPath + QStringLiteral(".new");
    QFile::remove(temporary);
    if (!QFile::link(device, temporary)) {
        *error = QStringLiteral("cannot create the alias %1").arg(core::safeText(aliasPath));
        return {};
    }
    AliasOwner owner = ownerForThisProcess(device);
    owner.link = linkIdentity(temporary);
    const QString record = ownerRecordPath(aliasPath);
    if (owner.link.isEmpty() || !writeRecord(record, ownerRecordText(owner))) {
        QFile::remove(temporary);
        *error = QStringLiteral("cannot write %1").arg(core::safeText(record));
        return {};
    }
    if (::rename(QFile::encodeName(temporary).constData(),
                 QFile::encodeName(aliasPath).constData()) != 0) {
        QFile::remove(temporary);
        QFile::remove(record);
        *error = QStringLiteral("cannot create the alias %1").arg(core::safeText(aliasPath));
        return {};
    }
    return owner.link;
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
    : m_path(kvt::ports::aliasPath(portNumber))
    , m_device(device)
{
    const QString directory = kvt::ports::aliasDirectory();
    const QByteArray dirBytes = QFile::encodeName(directory);
    if (::mkdir(dirBytes.constData(), 0700) != 0 && errno != EEXIST)
        throw failure(
            QStringLiteral("cannot create the alias directory %1").arg(core::safeText(directory)));
    const QString problem = kvt::ports::aliasDirectoryProblem(directory);
    if (!problem.isEmpty())
        throw failure(QStringLiteral("the alias directory cannot be used: %1").arg(problem));

    const DirectoryLock lock(directory, DirectoryLock::Wait::UntilEndSignal);
    if (!lock.held())
        throw failure(lock.problem());

    const QString shownPath = core::safeText(m_path);
    bool missing = false;
    if (!isSymLinkOrMissing(m_path, &missing))
        throw failure(QStringLiteral("port %1 is taken: %2 is there and is no alias; kvtsim leaves "
                                     "it alone")
                          .arg(portNumber)
                          .arg(shownPath));
    if (!missing) {
        const AliasState state = aliasState(m_path);
        const QString target = core::safeText(QFileInfo(m_path).symLinkTarget());
        if (state.claim == AliasClaim::Simulator)
            throw failure(QStringLiteral("port %1 is taken by %2 (%3 leads to %4)")
                              .arg(portNumber)
                              .arg(PortHolder{state.owner.pid, state.owner.program}.text(),
                                   shownPath, target));
        // An alias of the user's is theirs while it leads to a device; one that leads nowhere,
        // like the alias of a simulator that has ended, is replaced.
        if (state.claim == AliasClaim::User && QFileInfo::exists(m_path))
            throw failure(QStringLiteral("port %1 is taken: %2 leads to %3, an alias that kvtsim "
                                         "did not make; it is left alone (remove it to offer "
                                         "port %1 here, or choose another --port)")
                              .arg(portNumber)
                              .arg(shownPath, target));
    }

    QString error;
    m_link = placeLink(m_device, m_path, &error);
    if (m_link.isEmpty())
        throw failure(error);
}

PortAlias::~PortAlias()
{
    // We are ending: a stuck lock delays that by its bound, and no signal shortens it, so that
    // the alias never stays behind.
    const DirectoryLock lock(QFileInfo(m_path).path(), DirectoryLock::Wait::Regardless);
    // Only our own alias goes: once another link is there, someone else made it.
    if (linkIdentity(m_path) != m_link)
        return;
    QFile::remove(m_path);
    const std::optional<AliasOwner> owner = readOwnerRecord(m_path);
    if (owner && owner->pid == ::getpid())
        QFile::remove(ownerRecordPath(m_path));
}

} // namespace kvt::ports
