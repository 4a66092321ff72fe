#pragma once

#include <QString>
#include <QStringList>

namespace kvt::ctl {

// `kvtctl report` is drawn by a helper program, kvtreport, so that kvtctl itself needs no Qt
// Gui: `helperFile` ("kvtreport", "kvtreport.exe") beside kvtctl (as in the build and in the
// Windows folder), or in ../libexec/kvt/ from it (as installed on Linux).
QString reportHelperPath(const QString &programDirectory, const QString &helperFile);

// Runs the helper with the arguments after "report": on Linux it replaces this process
// (reporthelper_unix.cpp), on Windows this process waits for it and ends with its status
// (reporthelper_win.cpp). Returns the exit status to end with, after saying what went wrong
// where the helper could not be started.
int runReportHelper(const QStringList &arguments);

} // namespace kvt::ctl
