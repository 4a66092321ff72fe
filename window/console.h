#pragma once

namespace kvt::window {

// A window program that Windows starts has no console of its own, so --help, --version,
// --list-ports and the messages would go nowhere: this connects standard output and error to
// the console of the program that started it (a command prompt), where there is one and they
// are not redirected already. Nothing on Linux, where they are the terminal's.
void attachParentConsole();

} // namespace kvt::window
