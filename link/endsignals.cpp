#include "link/endsignals.h"

#include "core/exitstatus.h"
#include "link/fatal.h"

namespace kvt::link {

void endOnSignal()
{
    // Asked to end while a failure is shown, the program still ends as a failure.
    endProgram(failing() ? core::kExitWindowFailure : core::kExitOk);
}

} // namespace kvt::link
