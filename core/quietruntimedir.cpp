/*
 * Puts a filtering message handler in place on construction and the earlier one back on
 * destruction. The earlier handler is kept in one pointer for the whole program, so a second
 * object alive at the same time would store the filter there and make it call itself without end.
 */
#include "core/quietruntimedir.h"

#include <QString>

namespace kvt::core {

namespace {

QtMessageHandler g_previous = nullptr;

void dropRuntimeDirWarning(QtMsgType type, const QMessageLogContext &context,
                           const QString &message)
{
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    g_previous(type, context, message);
}

} // namespace

QuietRuntimeDirWarning::QuietRuntimeDirWarning()
{
    g_previous = qInstallMessageHandler(dropRuntimeDirWarning);
}

QuietRuntimeDirWarning::~QuietRuntimeDirWarning()
{
    qInstallMessageHandler(g_previous);
}

} // namespace kvt::core
