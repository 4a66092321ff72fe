/*
 * Replaces the running process with the helper through execv, so runReportHelper returns only when
 * the helper was not found or could not be started.
 */
#include "ctl/reporthelper.h"

#include "core/exitstatus.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace kvt::ctl {

int runReportHelper(const QStringList &arguments)
{
    const QString helper =
        reportHelperPath(QCoreApplication::applicationDirPath(), QStringLiteral("kvtreport"));
    if (helper.isEmpty()) {
        std::fprintf(stderr,
                     "kvtctl: report needs its helper kvtreport, beside kvtctl or in "
                     "../libexec/kvt/ from it (%s); it is not there\n",
                     qUtf8Printable(QCoreApplication::applicationDirPath()));
        return core::kExitUnavailable;
    }
    std::vector<QByteArray> texts{QFile::encodeName(helper)};
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    // These pointers lead into the byte arrays of texts, which must therefore be complete by now
    // and live until execv.
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    // Text still in the stdio buffer would vanish with the old process image.
    std::fflush(stdout);
    ::execv(argv.front(), argv.data());
    std::fprintf(stderr, "kvtctl: cannot start %s: %s\n", argv.front(), std::strerror(errno));
    return core::kExitUnavailable;
}

} // namespace kvt::ctl
