#pragma once

#include <QString>
#include <QStringList>

namespace kvt::ctl {

// `kvtctl report` is drawn by a helper program, kvtreport, so that kvtctl itself needs no Qt
// Gui: beside kvtctl (as in the build), or in ../libexec/kvt/ from it (as installed).
QString reportHelperPath(const QString &programDirectory);

// Replaces this process by the helper with the arguments after "report" (reporthelper_unix.cpp);
// returns only when it cannot, with the exit status to end with, after saying why.
int runReportHelper(const QStringList &arguments);

} // namespace kvt::ctl
