#include "window/console.h"

namespace kvt {

void attachParentConsole() {}

} // namespace kvt
