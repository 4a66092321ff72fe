#pragma once

#include <QTemporaryDir>

namespace kvt::test {

// A fresh per-user runtime directory (mode 0700) for the port aliases of one test program, set
// as XDG_RUNTIME_DIR before anything resolves a port, so that a test never meets the
// machine's own ports, a running simulator or a test running beside it.
class PrivateRuntimeDir {
public:
    PrivateRuntimeDir();
    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// The alias directory as PortAlias makes it (mode 0700), for a test that puts an entry of its
// own there.
void makeAliasDirectory();

} // namespace kvt::test
