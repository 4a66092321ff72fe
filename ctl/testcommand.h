#pragma once

#include "ctl/stationcommandline.h"

namespace kvt::ctl {

// kvtctl test: one unit, one plan, one verdict and its record. The exit status.
int runTest(const StationOptions &options);
// kvtctl test --print-plan: the plan as a plan file holds it.
int printPlan(const StationOptions &options);

} // namespace kvt::ctl
