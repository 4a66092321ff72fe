/*
 * Builds a temporary directory with two device links in a subdirectory, then hands both
 * directories to another user. Any failing step leaves the object invalid.
 */
#include "tests/reliability/nobodysruntime.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace kvt::test {

NobodysRuntime::NobodysRuntime(const QString &device)
{
    const QString aliases = QDir(m_dir.path()).filePath(QStringLiteral("kvt"));
    m_valid = m_dir.isValid() && QDir().mkdir(aliases) &&
              QFile::link(device, aliases + QStringLiteral("/COM2")) &&
              QFile::link(device, aliases + QStringLiteral("/COM3")) &&
              ::chmod(QFile::encodeName(aliases).constData(), 0700) == 0;
    // With mode 0700 only the owner gets in, so ownership has to change too.
    for (const QString &path : {m_dir.path(), aliases})
        m_valid = m_valid && ::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0;
}

} // namespace kvt::test
