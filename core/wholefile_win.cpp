#include "core/wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kvt {

// Windows has no poll on a file: a write to a named pipe or a device waits until it is taken,
// and `wake` is not looked at.
QString writeWholeFile(const QString &path, QByteArrayView bytes, int wake,
                       std::chrono::milliseconds afterWake)
{
    Q_UNUSED(wake);
    Q_UNUSED(afterWake);
    if (const QFileInfo info(path); info.exists() && !info.isFile()) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(bytes.data(), bytes.size()) != bytes.size() || !out.flush())
            return out.errorString();
        return {};
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes.data(), bytes.size()) != bytes.size() ||
        !out.commit())
        return out.errorString();
    return {};
}

bool sameFile(const QString &a, const QString &b)
{
    const QString first = QFileInfo(a).canonicalFilePath();
    const QString second = QFileInfo(b).canonicalFilePath();
    if (!first.isEmpty() && !second.isEmpty())
        return first.compare(second, Qt::CaseInsensitive) == 0;
    return QFileInfo(a).absoluteFilePath().compare(QFileInfo(b).absoluteFilePath(),
                                                   Qt::CaseInsensitive) == 0;
}

} // namespace kvt
