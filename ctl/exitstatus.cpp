/*
 * Turns a noted end signal or a judged answer into the program's exit status.
 */
#include "ctl/exitstatus.h"

#include "core/exitstatus.h"
#include "core/interrupt.h"

#include <csignal>

namespace kvt::ctl {

static_assert(core::kExitInterrupted == core::kExitSignalBase + SIGINT);
static_assert(core::kExitTerminated == core::kExitSignalBase + SIGTERM);

int interruptStatus()
{
    // With no signal noted the status is still 130; SIGTERM, number 15, gives 143.
    return core::interruptSignal() == 0 ? core::kExitInterrupted
                                        : core::kExitSignalBase + core::interruptSignal();
}

int statusOf(const Verdict &verdict)
{
    switch (verdict.kind) {
    case Verdict::Kind::Good:
        return core::kExitOk;
    case Verdict::Kind::Silent:
        return core::kExitSilent;
    case Verdict::Kind::Bad:
        return core::kExitBadAnswer;
    }
    // A kind the switch does not name counts as a bad answer.
    return core::kExitBadAnswer;
}

} // namespace kvt::ctl
