#pragma once

#include "tests/support/childprocess.h"

namespace kvt::test {

// The network tester's scenarios for a child run (childprocess.h): the window on the real
// serial port, driven as a user would.
Scenarios networkScenarios();

// Scenarios and the environment variables they read.
// KVT_END: "exit", "close" or "exit-inside-calibrate"
inline constexpr char kScanThenEnd[] = "scan-then-end";
inline constexpr char kFirstCommand[] =
    "first-command"; // KVT_PORT_TEXT, KVT_COMMAND ("Command1", ...)
inline constexpr char kScanReplies[] =
    "scan-replies"; // KVT_UNITS, KVT_POLLS: prints "reply <bytes>" per poll

} // namespace kvt::test
