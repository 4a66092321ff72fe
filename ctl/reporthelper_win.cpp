#include "ctl/reporthelper.h"

#include "ctl/commandline.h"

#include <cstdio>

namespace kvt::ctl {

// The Windows build has no kvtreport: its Qt leaves out Qt SVG.
int runReportHelper(const QStringList &arguments)
{
    Q_UNUSED(arguments);
    std::fprintf(stderr, "kvtctl: report is not part of the Windows programs; draw the report "
                         "on Linux (kvtctl report) from the same CSV record\n");
    return kExitPortError;
}

} // namespace kvt::ctl
