#pragma once

#include <QFile>
#include <QTemporaryDir>

namespace kvt::test {

// A fresh runtime directory of our own (mode 0700) as XDG_RUNTIME_DIR, so that port numbers
// resolve only to the aliases a test makes and never to the machine's own serial ports. Make
// it before anything resolves a port.
class PrivateRuntimeDir {
public:
    PrivateRuntimeDir()
    {
        if (!m_dir.isValid())
            qFatal("no temporary directory");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace kvt::test
