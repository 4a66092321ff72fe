#pragma once

#include <QString>

namespace kvt {

// Offers a device as port n by a symlink COM<n> in the per-user alias directory, and takes
// the symlink away again when destroyed. Creates the directory (mode 0700) when missing.
class PortAlias {
public:
    // Throws std::runtime_error with a sentence for the user when the alias directory cannot
    // be trusted, or when COM<n> already points to a device that is still in use.
    PortAlias(int portNumber, const QString &device);
    ~PortAlias();
    PortAlias(const PortAlias &) = delete;
    PortAlias &operator=(const PortAlias &) = delete;

    const QString &path() const { return m_path; }

private:
    QString m_path;
    QString m_device;
};

} // namespace kvt
