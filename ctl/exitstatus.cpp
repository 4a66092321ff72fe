#include "ctl/exitstatus.h"

#include "core/interrupt.h"
#include "ctl/commandline.h"

#include <csignal>

namespace kvt::ctl {

int interruptStatus()
{
    return core::interruptSignal() == SIGINT || core::interruptSignal() == 0
               ? kExitInterrupted
               : 128 + core::interruptSignal();
}

int statusOf(const Verdict &verdict)
{
    switch (verdict.kind) {
    case Verdict::Kind::Good:
        return kExitOk;
    case Verdict::Kind::Silent:
        return kExitSilent;
    case Verdict::Kind::Bad:
        return kExitBadAnswer;
    }
    return kExitBadAnswer;
}

} // namespace kvt::ctl
