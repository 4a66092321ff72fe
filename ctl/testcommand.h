#pragma once

#include "ctl/logwiring.h"
#include "ctl/stationcommandline.h"

namespace kvt::ctl {

// kvtctl test: one unit, one plan, one verdict and its record, every exchange in `log` when
// there is one. The exit status.
int runTest(const StationOptions &options, ExchangeLog *log, const Answered &answered);
// kvtctl test --print-plan: the plan as a plan file holds it.
int printPlan(const StationOptions &options);

} // namespace kvt::ctl
