#include "window/console.h"

namespace kvt::window {

void attachParentConsole() {}

} // namespace kvt::window
