#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kvt::test {

// A pseudo-terminal given modem lines for a child process (tests/support/modemshim.c): the
// child, started with environment(), sees RTS and DTR on the device as on a real tty, and each
// thing it does to the device is a line of entries(): "open", "close", "write <bytes>",
// "drain", "rts on", "rts off", "dtr on", "dtr off". A test may add lines of its own with
// note(), in the child, to place an event among them.
class ModemLine {
public:
    explicit ModemLine(const QString &device);

    // LD_PRELOAD and the shim's variables, for runChild() or RunningChild.
    QList<QPair<QString, QString>> environment() const;
    QStringList entries() const;
    // In the child: appends a line to the log named in its environment.
    static void note(const QString &line);

private:
    QString m_device;
    QTemporaryDir m_dir;
};

// The entries without the writes' byte counts and without DTR: "write", "drain", "rts on"...
QStringList rtsAndWrites(const QStringList &entries);

} // namespace kvt::test
