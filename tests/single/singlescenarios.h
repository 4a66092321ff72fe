#pragma once

#include "tests/support/childprocess.h"

namespace kvt::test {

// The single-unit tester's scenarios for a child run (childprocess.h): the window on the real
// serial port, loaded and driven as a user would.
Scenarios singleScenarios();

// Scenarios and the variables they read.
// KVT_END ("exit" or "close") during the reply wait of KVT_COMMAND ("Command1", ...).
inline constexpr char kEndDuringWait[] = "end-during-wait";
// One Return Count, with KVT_PORT_TEXT typed into the port box first if it is set; prints
// "text1 <bytes>", "counts <c1>,...,<c8>" and "alarms <eight 0 or 1>".
inline constexpr char kReturnCount[] = "return-count";

} // namespace kvt::test
