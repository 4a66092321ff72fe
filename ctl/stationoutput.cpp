#include "ctl/stationoutput.h"

#include "core/safetext.h"
#include "ctl/output.h"
#include "ctl/terminal.h"

#include <QFile>

#include <cstdio>

namespace kvt::ctl {

bool writeOut(const QString &text)
{
    return standardOutput().write(text.toUtf8());
}

bool writeOutLine(const QString &line)
{
    return writeOut(line + u'\n');
}

void writeErrLine(const QString &line)
{
    // A message quotes names from outside (a file, a serial, a server's own words): none of
    // them may act on the terminal.
    std::fputs(qUtf8Printable(QStringLiteral("kvtctl: ") + safeLines(line) + u'\n'), stderr);
    std::fflush(stderr);
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path);
    // A short write counts as a failure, and the flush brings out errors of buffered bytes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    file.close();
    // Closing can fail as well, so the error is read once more.
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool stdoutIsTerminal()
{
    return onTerminal();
}

} // namespace kvt::ctl
