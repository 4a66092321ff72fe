#pragma once

#include <QString>

namespace kvt::ports {

// Offers a device as port n by a symlink COM<n> in the per-user alias directory, with the
// record of this process beside it (see aliasowner.h), and takes both away again when
// destroyed. Creates the directory (mode 0700) when missing. Replaces only an alias that
// leads nowhere or whose simulator has ended; taking the port is atomic against another
// simulator doing the same.
class PortAlias {
public:
    // Throws std::runtime_error with a sentence for the user when the alias directory cannot
    // be trusted, when a running simulator offers port n, when COM<n> is an alias the user
    // made to a device that exists, or when the directory's lock is not had within a few
    // seconds or an end signal comes while waiting for it (endsignalpipe.h).
    PortAlias(int portNumber, const QString &device);
    ~PortAlias();
    PortAlias(const PortAlias &) = delete;
    PortAlias &operator=(const PortAlias &) = delete;

    const QString &path() const { return m_path; }

private:
    QString m_path;
    QString m_device;
    QString m_link; // linkIdentity() of the alias we made
};

} // namespace kvt::ports
