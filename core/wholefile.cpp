/*
 * Passes bytes already in memory to the producer overload as a single piece. The empty text
 * returned by the lambda says only that producing them succeeded, not that they were written.
 */
#include "core/wholefile.h"

namespace kvt::core {

QString writeWholeFile(const QString &path, QByteArrayView bytes, int wake,
                       std::chrono::milliseconds afterWake)
{
    return writeWholeFile(
        path,
        [bytes](const WholeFileWriter &write) {
            write(bytes);
            return QString();
        },
        wake, afterWake);
}

} // namespace kvt::core
