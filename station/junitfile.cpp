/*
 * Writes whole files and decides whether a path may take the JUnit XML. Both writers put the
 * reason in the caller's error text, or empty it, and return true exactly when it is empty. The
 * refusal check writes nothing: it compares paths first, then looks at how an existing file
 * starts.
 */
#include "station/junitfile.h"

#include "core/endsignalpipe.h"
#include "core/wholefile.h"
#include "ctl/output.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace kvt::station {

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    *error = core::writeWholeFile(path, bytes, core::endSignalPipe());
    return error->isEmpty();
}

bool writeFile(const QString &path, const QByteArray &head, QIODevice &device, QString *error)
{
    *error = core::writeWholeFile(
        path,
        [&head, &device](const core::WholeFileWriter &write) {
            if (!write(head))
                return QString();
            QByteArray piece;
            while (!(piece = device.read(256 * 1024)).isEmpty()) {
                if (!write(piece))
                    return QString();
            }
            // An empty piece means the end or a failed read; atEnd() tells them apart, so that a
            // copy cut short does not pass for a whole one.
            return device.atEnd() ? QString() : device.errorString();
        },
        core::endSignalPipe());
    return error->isEmpty();
}

QString junitRefusal(const QString &junit, const QList<RunFile> &others)
{
    for (const RunFile &other : others) {
        if (!other.path.isEmpty() && core::sameFile(junit, other.path))
            return QStringLiteral("--junit %1 is %2 (%3): give the JUnit a file of its own")
                .arg(junit, other.what, other.path);
    }
    // A FIFO or a device is read as it is written, and holds nothing to lose.
    const QFileInfo info(junit);
    if (!info.isFile() || info.size() == 0)
        return {};
    QFile file(junit);
    if (!file.open(QIODevice::ReadOnly))
        return {}; // the write will say why it cannot be written
    QByteArray start = file.read(4096);
    // The byte order mark would make the startsWith tests below fail.
    if (start.startsWith("\xef\xbb\xbf"))
        start.remove(0, 3);
    start = start.trimmed();
    // Other XML starts with a declaration too, so the root must also show in these bytes;
    // "<testsuite" matches "<testsuites" as well.
    if ((start.startsWith("<?xml") || start.startsWith("<testsuite")) &&
        start.contains("<testsuite"))
        return {};
    return QStringLiteral("%1 is not a JUnit file: it is left as it is; give --junit a new file, "
                          "or one that kvtctl wrote")
        .arg(junit);
}

} // namespace kvt::station
