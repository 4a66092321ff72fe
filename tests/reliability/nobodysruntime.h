#pragma once

#include <QString>
#include <QTemporaryDir>

namespace kvt::test {

// The unprivileged user that a child run as root becomes.
inline constexpr unsigned kNobody = 65534;

// A runtime directory that belongs to nobody, whose alias directory offers the device as ports
// 2 and 3; for KVT_NOBODY. Only root can make it.
class NobodysRuntime {
public:
    explicit NobodysRuntime(const QString &device);
    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

} // namespace kvt::test
