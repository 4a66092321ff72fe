#pragma once

#include "window/runprogram.h"

namespace kvt::network {

// kvtnet: the window on its port, which stays closed until the first command.
const window::Program &program();

} // namespace kvt::network
