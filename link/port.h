#pragma once

#include <QByteArray>
#include <QString>

namespace kvt::link {

// The port operations both programs use, and no others. Implementations throw PortError
// when an operation fails; the link operations (link.h) turn that into the error path.
class Port {
public:
    virtual ~Port() = default;

    virtual bool isOpen() const = 0;
    virtual void setPortNumber(qint16 number) = 0;
    virtual void setSettings(const QString &settings) = 0;
    virtual void setInputLength(qint16 length) = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    // A state set while closed is the state of the line from the moment the port opens.
    virtual void setRts(bool on) = 0;
    // Returns once every byte has left the port, not merely when it was buffered.
    virtual void write(const QByteArray &bytes) = 0;
    virtual qint64 bytesWaiting() = 0;
    virtual QByteArray readAll() = 0;

protected:
    Port() = default;
    Port(const Port &) = delete;
    Port &operator=(const Port &) = delete;
};

} // namespace kvt::link
