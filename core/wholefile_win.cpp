/*
 * Writes a regular or new file through QSaveFile, which keeps the old content until commit(), and
 * writes straight into an existing target that is not a regular file, such as a device. Both ways
 * run the producer through the same small writer and return an empty string for success.
 */
#include "core/wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kvt::core {

// Windows has no poll on a file: a write to a named pipe or a device waits until it is taken,
// and `wake` is not looked at.
QString writeWholeFile(const QString &path,
                       const std::function<QString(const WholeFileWriter &)> &produce, int wake,
                       std::chrono::milliseconds afterWake)
{
    Q_UNUSED(wake);
    Q_UNUSED(afterWake);
    const auto into = [&produce](QFileDevice &out) {
        const QString produced = produce([&out](QByteArrayView bytes) {
            return out.write(bytes.data(), bytes.size()) == bytes.size();
        });
        // A device error outranks the producer's text, which may say no more than that it was
        // stopped.
        return out.error() != QFileDevice::NoError ? out.errorString() : produced;
    };
    if (const QFileInfo info(path); info.exists() && !info.isFile()) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return out.errorString();
        if (const QString problem = into(out); !problem.isEmpty())
            return problem;
        return out.flush() ? QString() : out.errorString();
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    if (const QString problem = into(out); !problem.isEmpty()) {
        // What was written so far is dropped, so a half-made file does not take the target's
        // place.
        out.cancelWriting();
        return problem;
    }
    return out.commit() ? QString() : out.errorString();
}

bool sameFile(const QString &a, const QString &b)
{
    // The canonical path is empty for a file that does not exist; the absolute spellings are
    // compared then.
    const QString first = QFileInfo(a).canonicalFilePath();
    const QString second = QFileInfo(b).canonicalFilePath();
    if (!first.isEmpty() && !second.isEmpty())
        return first.compare(second, Qt::CaseInsensitive) == 0;
    return QFileInfo(a).absoluteFilePath().compare(QFileInfo(b).absoluteFilePath(),
                                                   Qt::CaseInsensitive) == 0;
}

} // namespace kvt::core
