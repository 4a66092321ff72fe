/*
 * Tries the two places in order and gives the first executable file as an absolute path without
 * symbolic links, or an empty string.
 */
#include "ctl/reporthelper.h"

#include <QFileInfo>

namespace kvt::ctl {

QString reportHelperPath(const QString &programDirectory)
{
    for (const QString &candidate :
         {programDirectory + QStringLiteral("/kvtreport"),
          programDirectory + QStringLiteral("/../libexec/kvt/kvtreport")}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.canonicalFilePath();
    }
    return {};
}

} // namespace kvt::ctl
