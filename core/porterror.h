#pragma once

#include <QString>

#include <exception>

namespace kvt::core {

// A failed port operation or an unusable port text. The port classes throw it; the link
// operations turn it into the program's one error path (see fatal.h).
class PortError : public std::exception {
public:
    enum class Kind {
        NotANumber,
        OutOfRange,
        NoSuchPort,
        InUse,
        PermissionDenied,
        UnsafeAliasDirectory,
        BadSettings,
        DeviceGone,
        Other,
    };

    PortError(Kind kind, QString message)
        : m_kind(kind)
        , m_message(std::move(message))
    {
    }

    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return "kvt::core::PortError"; }

private:
    Kind m_kind;
    QString m_message;
};

} // namespace kvt::core
