#pragma once

#include "linescreen/stationsettings.h"
#include "records/recordkeeping.h"
#include "records/testrecord.h"
#include "station/testrunner.h"

#include <QByteArray>

namespace kvt::linescreen {

// One unit on the station's line: who tests it, its serial and which test of that serial it is.
struct UnitUnderTest {
    QString serial;
    QString operatorName;
    int attempt = 1;
};

// The plan as the station runs it, with the bytes its records keep.
struct StationPlan {
    station::TestPlan plan;
    QByteArray text;
    int stepCount() const; // the steps a record of it holds
};

// A test as kvtctl test makes it: the port opened for this test alone (RTS off from its open,
// and dropped again as it closes), the plan run by the station's TestRunner, and a record of the
// same kind. A port that fails, or is not there, is an Error record naming it. `stop` is asked
// between exchanges: true ends the test as aborted.
struct TestProgress {
    station::TestRunner::Started started;
    station::TestRunner::Finished finished;
    station::TestRunner::StopAsked stop;
};
records::TestRecord runStationTest(const StationSettings &settings, const StationPlan &plan,
                                   const UnitUnderTest &unit, const TestProgress &progress);

} // namespace kvt::linescreen
