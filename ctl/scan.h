#pragma once

#include "ctl/logwiring.h"

namespace kvt::ctl {

struct Options;

// scan: the units polled in turn until the rounds, the time or an end signal is over, a live
// table on a terminal or a line per poll, the --csv record and the summary; the exit status.
int runScan(const Options &options, link::ExchangeLog *log, const Answered &answered);

} // namespace kvt::ctl
