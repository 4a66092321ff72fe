/*
 * Keeps a text record beside an alias link saying which process made the link, and later judges
 * from it whether the link still has a living owner. On the writing side, ownerForThisProcess()
 * gathers the facts and ownerRecordText() turns them into key=value lines. On the reading side,
 * aliasState() loads and parses the record, matches its link identity against the link now on
 * disk, and only then asks ownerIsRunning(). A pid alone can be reused, so the boot id and the
 * process start time are recorded with it.
 */
#include "ports/aliasowner.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt::ports {

namespace {

constexpr qint64 kRecordBytes = 4096;

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Files under /proc report a size of zero, so the read is bounded by a fixed count and not by
    // the file's size.
    return file.read(4096);
}

QString bootId()
{
    return QString::fromLatin1(
        readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed());
}

// What /proc says of a process: its name, its state letter and its start time.
struct ProcessFacts {
    QString program;
    char state = '?';
    qint64 startTicks = -1;
};

std::optional<ProcessFacts> processFacts(qint64 pid)
{
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, so the fields
    // count from the last ')'; the start time is field 22.
    const QByteArray stat = readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // For "7 (a) b) S 1" the first '(' and the last ')' give the name "a) b", and the fields then
    // begin at "S".
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // The list begins at field 3, the state, so field 22 sits at index 19.
    constexpr qsizetype kStartField = 22 - 3;
    if (fields.size() <= kStartField || fields.first().isEmpty())
        return std::nullopt;
    ProcessFacts facts;
    facts.program = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
    facts.state = fields.first().at(0);
    facts.startTicks = fields.at(kStartField).toLongLong();
    return facts;
}

bool procAvailable()
{
    return QFileInfo::exists(QStringLiteral("/proc/self/stat"));
}

} // namespace

QString ownerRecordPath(const QString &aliasPath)
{
    return aliasPath + QStringLiteral(".pid");
}

// The link identity is not filled in here; until the caller sets it, aliasState() takes the record
// as claiming no link.
AliasOwner ownerForThisProcess(const QString &device)
{
    AliasOwner owner;
    owner.pid = ::getpid();
    if (const std::optional<ProcessFacts> facts = processFacts(owner.pid)) {
        owner.program = facts->program;
        owner.startTicks = facts->startTicks;
    }
    owner.bootId = bootId();
    owner.device = QFileInfo(device).absoluteFilePath();
    return owner;
}

QByteArray ownerRecordText(const AliasOwner &owner)
{
    QByteArray text;
    text += "pid=" + QByteArray::number(owner.pid) + '\n';
    text += "program=" + owner.program.toUtf8() + '\n';
    text += "start=" + QByteArray::number(owner.startTicks) + '\n';
    text += "boot=" + owner.bootId.toLatin1() + '\n';
    text += "device=" + QFile::encodeName(owner.device) + '\n';
    text += "link=" + owner.link.toLatin1() + '\n';
    return text;
}

// Accepts two forms: a bare pid, or key=value lines in any order. Unknown keys are skipped, but a
// line without '=' rejects the whole record. Values are split at the first '=', so a device path
// may contain one.
std::optional<AliasOwner> parseOwnerRecord(const QByteArray &text)
{
    AliasOwner owner;
    bool ok = false;
    const QByteArray trimmed = text.trimmed();
    owner.pid = trimmed.toLongLong(&ok);
    if (ok) {
        if (owner.pid <= 0)
            return std::nullopt;
        owner.program = QStringLiteral("kvtsim");
        return owner;
    }
    for (const QByteArray &line : trimmed.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            return std::nullopt;
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        if (key == "pid")
            owner.pid = value.toLongLong(&ok);
        else if (key == "program")
            owner.program = QString::fromUtf8(value);
        else if (key == "start")
            owner.startTicks = value.toLongLong();
        else if (key == "boot")
            owner.bootId = QString::fromLatin1(value);
        else if (key == "device")
            owner.device = QFile::decodeName(value);
        else if (key == "link")
            owner.link = QString::fromLatin1(value);
    }
    // The failed bare-number attempt left `ok` false, so a record with no pid line is refused here
    // too.
    if (!ok || owner.pid <= 0 || owner.device.isEmpty())
        return std::nullopt;
    return owner;
}

bool ownerIsRunning(const AliasOwner &owner)
{
    if (owner.pid <= 0)
        return false;
    // Signal 0 delivers nothing and only tests for existence; EPERM means the process exists but
    // belongs to another user.
    if (!procAvailable())
        return ::kill(static_cast<pid_t>(owner.pid), 0) == 0 || errno == EPERM;
    if (!owner.bootId.isEmpty() && owner.bootId != bootId())
        return false; // the machine has started again since: every pid is new
    const std::optional<ProcessFacts> facts = processFacts(owner.pid);
    // A zombie keeps its /proc entry until its parent collects it, though it no longer runs.
    if (!facts || facts->state == 'Z' || facts->state == 'X')
        return false;
    if (owner.startTicks >= 0 && facts->startTicks != owner.startTicks)
        return false; // the pid has been given to a newer process
    // The kernel keeps 15 bytes of a process's name.
    return owner.program.isEmpty() || facts->program == owner.program.left(15);
}

std::optional<AliasOwner> readOwnerRecord(const QString &aliasPath)
{
    // Opening a FIFO for reading waits for a writer, and a device may wait or answer forever.
    const int fd = ::open(QFile::encodeName(ownerRecordPath(aliasPath)).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    QByteArray text;
    // The check is made on the open descriptor, so it describes the very file that is read next.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kRecordBytes) {
        text.resize(kRecordBytes);
        ssize_t n = -1;
        do {
            n = ::read(fd, text.data(), size_t(text.size()));
        } while (n < 0 && errno == EINTR);
        // A failed read gives -1, which becomes an empty text and so no record.
        text.resize(std::max<ssize_t>(n, 0));
    }
    ::close(fd);
    if (text.isEmpty())
        return std::nullopt;
    return parseOwnerRecord(text);
}

// Uses lstat() to describe the link itself and not its target. The modification time tells apart a
// later link that was given the same inode: device 5, inode 12, 100 s and 42 ns give
// "5:12:100.000000042". Anything but a symbolic link gives an empty string, which is why
// aliasState() refuses an empty recorded identity before comparing.
QString linkIdentity(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return {};
    return QStringLiteral("%1:%2:%3.%4")
        .arg(qulonglong(st.st_dev))
        .arg(qulonglong(st.st_ino))
        .arg(qlonglong(st.st_mtim.tv_sec))
        .arg(qlonglong(st.st_mtim.tv_nsec), 9, 10, QLatin1Char('0'));
}

AliasState aliasState(const QString &aliasPath)
{
    const std::optional<AliasOwner> owner = readOwnerRecord(aliasPath);
    // Only the very link the simulator made is its own; a record that cannot say which link
    // that was claims none.
    if (!owner || owner->link.isEmpty() || owner->link != linkIdentity(aliasPath))
        return {};
    return {ownerIsRunning(*owner) ? AliasClaim::Simulator : AliasClaim::EndedOwner, *owner};
}

} // namespace kvt::ports
