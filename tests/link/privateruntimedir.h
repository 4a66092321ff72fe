#pragma once

#include <QFile>
#include <QTemporaryDir>

namespace kvt::test {

// A fresh XDG_RUNTIME_DIR (mode 0700) for this process and its children, set before anything
// resolves a port: aliases made by the test meet no simulator and no other test, and a port
// number never reaches the machine's own serial ports through a stale alias.
class PrivateRuntimeDir {
public:
    PrivateRuntimeDir()
    {
        if (m_dir.isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir; // QTemporaryDir creates it with mode 0700
};

} // namespace kvt::test
