/*
 * Points XDG_RUNTIME_DIR of the whole test process at an owner-only temporary directory, which
 * goes when its PrivateRuntimeDir does.
 */
#include "tests/support/privateruntimedir.h"

#include "ports/portresolver.h"

#include <QDir>
#include <QFile>

namespace kvt::test {

// m_path is read from m_dir, so m_dir must stay declared before it in the class.
PrivateRuntimeDir::PrivateRuntimeDir()
    : m_path(m_dir.path())
{
    if (!m_dir.isValid())
        qFatal("no temporary directory: %s", qPrintable(m_dir.errorString()));
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_path));
}

void makeAliasDirectory()
{
    QDir().mkpath(kvt::ports::aliasDirectory());
    QFile::setPermissions(kvt::ports::aliasDirectory(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace kvt::test
