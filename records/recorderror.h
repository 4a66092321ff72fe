#pragma once

#include <QString>

#include <stdexcept>

namespace kvt::records {

// A database that cannot be opened, read or written. The message names the database as
// DatabaseUrl::shown() does, never with a password.
class RecordError : public std::runtime_error {
public:
    explicit RecordError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace kvt::records
