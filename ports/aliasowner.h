#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kvt::ports {

// The record beside a simulator's alias COM<n>, in COM<n>.pid: which process made the alias
// and the pseudo-terminal it linked. A pid alone proves little: after a reboot (the fallback
// alias directory under /tmp outlives one) or once enough processes have come and gone, the
// same number names another program. The process is known by its pid, its name, its start
// time and the boot it ran in. The link is known by the file it is (see linkIdentity()): where
// it leads proves nothing, since anyone may make a link to the same pseudo-terminal once the
// kernel hands its number out again.
struct AliasOwner {
    qint64 pid = 0;
    QString program;        // the process's name as the kernel gives it
    qint64 startTicks = -1; // its start, in clock ticks after boot; -1 when not recorded
    QString bootId;         // empty when not recorded
    QString device;         // the device the alias was made to lead to
    QString link;           // linkIdentity() of the alias the simulator made
};

// What an alias is to the programs and to a simulator about to take its port.
enum class AliasClaim {
    User,       // made by hand, or its record is void: it is not the link its owner made
    Simulator,  // leads to the pty of a simulator that still runs
    EndedOwner, // leads to the pty of a simulator that has ended: stale, never to be opened
};

struct AliasState {
    AliasClaim claim = AliasClaim::User;
    AliasOwner owner; // the record, when claim is not User
};

QString ownerRecordPath(const QString &aliasPath);

// This process as the owner of an alias to device.
AliasOwner ownerForThisProcess(const QString &device);
QByteArray ownerRecordText(const AliasOwner &owner);
// A record as ownerRecordText writes it. A bare pid, as earlier versions wrote, or a record
// without the link's identity parses, but can never claim a link.
std::optional<AliasOwner> parseOwnerRecord(const QByteArray &text);
// The record beside the alias at aliasPath. Only a regular file of a record's size is read,
// and it is opened without waiting: a FIFO, a device or a link in its place is no record.
std::optional<AliasOwner> readOwnerRecord(const QString &aliasPath);

// The symlink at path as a file: its file system, inode and time of making
// ("2049:1234:1703500000.123456789"); empty when path is no symlink. A link keeps it when
// renamed; a link made again, even to the same target, has another.
QString linkIdentity(const QString &path);

// Whether the process the record names is still the one that wrote it.
bool ownerIsRunning(const AliasOwner &owner);

// The claim on the alias at aliasPath (a symlink) by the record beside it.
AliasState aliasState(const QString &aliasPath);

} // namespace kvt::ports
