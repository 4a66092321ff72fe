/*
 * Keeps a running tally of test records and words it as one line. Each record must be added once,
 * as nothing here recognises a repeat.
 */
#include "linescreen/shift.h"

#include <cmath>

namespace kvt::linescreen {

void Shift::add(const records::TestRecord &record)
{
    ++run;
    const bool pass = record.outcome == records::Outcome::Pass;
    // Any other outcome counts in run alone, so passed and failed may add up to less than run.
    if (pass)
        ++passed;
    else if (record.outcome == records::Outcome::Fail)
        ++failed;
    // A unit that fails first and passes on attempt 2 raises passed, but not firstPassed.
    if (record.attempt <= 1) {
        ++firstTests;
        if (pass)
            ++firstPassed;
    }
}

QString Shift::text() const
{
    QString line = QStringLiteral("%1 test%2, %3 passed, %4 failed")
                       .arg(run)
                       .arg(run == 1 ? QString() : QStringLiteral("s"))
                       .arg(passed)
                       .arg(failed);
    // With nothing but retests so far, the division below would be by zero.
    if (firstTests == 0)
        return line + QStringLiteral("; first-pass yield -");
    // Rounded to the nearest whole: 2 of 3 gives 67, and 199 of 200 already shows 100.
    const long percent = std::lround(100.0 * firstPassed / firstTests);
    return line + QStringLiteral("; first-pass yield %1 % (%2 of %3 unit%4)")
                      .arg(percent)
                      .arg(firstPassed)
                      .arg(firstTests)
                      .arg(firstTests == 1 ? QString() : QStringLiteral("s"));
}

} // namespace kvt::linescreen
