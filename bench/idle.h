#pragma once

namespace kvt::bench {

// Runs the event loop for that long, as a program does between clicks. (QTest::qWait sleeps
// between its turns, which would add its own delay to whatever is measured meanwhile.)
void idle(int ms);

} // namespace kvt::bench
