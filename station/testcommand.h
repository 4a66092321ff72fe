#pragma once

#include "ctl/logwiring.h"
#include "station/commandline.h"
#include "station/testplan.h"

#include <QByteArray>
#include <QString>

namespace kvt::station {

// A plan file read (none: the built-in plan), with its bytes as the record keeps them; or why it
// cannot be used.
struct LoadedPlan {
    TestPlan plan;
    QByteArray text;
    QString error;
};
LoadedPlan loadPlan(const QString &file);

// kvtctl test: one unit, one plan, one verdict and its record, every exchange in `log` when
// there is one. The exit status.
int runTest(const StationOptions &options, link::ExchangeLog *log, const ctl::Answered &answered);
// kvtctl test --print-plan: the plan as a plan file holds it.
int printPlan(const StationOptions &options);

} // namespace kvt::station
