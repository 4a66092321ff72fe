#include "ctl/stationoutput.h"

#include "ctl/interrupt.h"
#include "ctl/terminal.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

namespace kvt::ctl {

bool writeOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
        std::fflush(stdout) == 0;
    if (!written && errno == EPIPE)
        noteBrokenOutput();
    return written;
}

bool writeOutLine(const QString &line)
{
    return writeOut(line + u'\n');
}

void writeErrLine(const QString &line)
{
    std::fputs(qUtf8Printable(QStringLiteral("kvtctl: ") + line + u'\n'), stderr);
    std::fflush(stderr);
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    file.close();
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
