#pragma once

namespace kvt::core {

// Windows: the event object (a HANDLE) that an end signal sets and that stays set, so that
// every wait from then on sees it at once; null before catchEndSignals().
void *endSignalEvent();

} // namespace kvt::core
