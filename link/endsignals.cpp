#include "link/endsignals.h"

#include "link/fatal.h"

#include <cstdlib>

namespace kvt::link {

void endOnSignal()
{
    // Asked to end while a failure is shown, the program still ends as a failure.
    endProgram(failing() ? EXIT_FAILURE : 0);
}

} // namespace kvt::link
