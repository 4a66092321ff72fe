#pragma once

#include "ctl/answerjudge.h"

namespace kvt::ctl {

// The status of a run that an end signal stopped: 130 for Ctrl-C, 128 + the signal otherwise.
int interruptStatus();

// The status one judged answer earns.
int statusOf(const Verdict &verdict);

} // namespace kvt::ctl
