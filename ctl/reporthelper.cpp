/*
 * Looks for the helper in two places, beside the program first, and gives the first executable
 * file found, or an empty string.
 */
#include "ctl/reporthelper.h"

#include <QFileInfo>

namespace kvt::ctl {

QString reportHelperPath(const QString &programDirectory, const QString &helperFile)
{
    for (const QString &candidate :
         {programDirectory + u'/' + helperFile,
          programDirectory + QStringLiteral("/../libexec/kvt/") + helperFile}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.canonicalFilePath();
    }
    return {};
}

} // namespace kvt::ctl
