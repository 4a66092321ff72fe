#include "core/portalias.h"

#include "core/portresolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt {

namespace {

QString ownerFile(const QString &aliasPath)
{
    return aliasPath + QStringLiteral(".pid");
}

bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// An alias is live while the process that made it runs and its device still exists; a
// simulator killed with SIGKILL leaves a stale alias that the next one may replace.
bool aliasIsLive(const QString &aliasPath)
{
    QFile owner(ownerFile(aliasPath));
    if (!owner.open(QIODevice::ReadOnly))
        return QFileInfo::exists(aliasPath);
    const qint64 pid = owner.readAll().trimmed().toLongLong();
    return processAlive(pid) && QFileInfo::exists(aliasPath);
}

std::runtime_error failure(const QString &text)
{
    return std::runtime_error(text.toStdString());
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

    if (QFileInfo(m_path).isSymLink()) {
        if (aliasIsLive(m_path))
            throw failure(QStringLiteral("port %1 is taken: %2 points to %3, which is in use")
                              .arg(portNumber)
                              .arg(m_path, QFileInfo(m_path).symLinkTarget()));
        QFile::remove(m_path);
    }
    if (!QFile::link(m_device, m_path)) {
        // Another simulator may have made it since we looked.
        if (QFileInfo(m_path).isSymLink())
            throw failure(QStringLiteral("port %1 is taken: %2 was just made by someone else")
                              .arg(portNumber)
                              .arg(m_path));
        throw failure(QStringLiteral("cannot create the alias %1").arg(m_path));
    }
    QFile owner(ownerFile(m_path));
    if (owner.open(QIODevice::WriteOnly | QIODevice::Truncate))
        owner.write(QByteArray::number(static_cast<qint64>(::getpid())));
}

PortAlias::~PortAlias()
{
    // Only our own alias goes: another simulator may have replaced a stale one meanwhile.
    if (QFileInfo(m_path).symLinkTarget() == QFileInfo(m_device).absoluteFilePath()) {
        QFile::remove(m_path);
        QFile::remove(ownerFile(m_path));
    }
}

} // namespace kvt
