#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

namespace kvt::station {

// The whole of a file, replaced whole or not at all (core/wholefile.h), giving way to the end
// signals; false with the reason when it cannot be written.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error);
// The same for `head` and then what `device` holds from where it stands, copied a piece at a
// time.
bool writeFile(const QString &path, const QByteArray &head, QIODevice &device, QString *error);

// Another file of the run, which its JUnit must not replace: "the --log file".
struct RunFile {
    QString what;
    QString path; // empty: there is none
};
// Why `junit` may not take the JUnit XML: it is one of the run's other files, by any name or
// link, or a file already there that holds something other than JUnit. Empty when it may.
QString junitRefusal(const QString &junit, const QList<RunFile> &others);

} // namespace kvt::station
