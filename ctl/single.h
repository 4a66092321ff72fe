#pragma once

#include "ctl/logwiring.h"

namespace kvt::ctl {

struct Options;

// count, calibrate and reset: one exchange with one unit, its answer judged and shown as the
// options ask; the exit status.
int runSingle(const Options &options, link::ExchangeLog *log, const Answered &answered);

} // namespace kvt::ctl
