#pragma once

#include "records/testrecord.h"

#include <QString>

namespace kvt::linescreen {

// What the station tested since its window opened. Yield counts first tests only: a retest
// (attempt 2 on) is a test run, passed or failed, but not a unit tested again.
struct Shift {
    int run = 0;
    int passed = 0;
    int failed = 0;
    int firstTests = 0;
    int firstPassed = 0;

    void add(const records::TestRecord &record);
    // "12 tests, 10 passed, 2 failed; first-pass yield 90 % (9 of 10 units)"
    QString text() const;
};

} // namespace kvt::linescreen
