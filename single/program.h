#pragma once

#include "window/runprogram.h"

namespace kvt::single {

// kvt1: the window on its port, loaded (which opens the port) before it is shown.
const window::Program &program();

} // namespace kvt::single
