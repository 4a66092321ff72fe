#pragma once

#include "core/parsed.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kvt::station {

// One step of a unit test, with its limits.
struct PlanStep {
    enum class Kind {
        Count,         // Return Count answered, strictly judged, within replyLimitMs
        Calibrate,     // Calibrate acknowledged
        ResetAll,      // Reset all acknowledged; a Return Count then reads each count <= maxCount
        ResetChannels, // each channel's reset acknowledged: that channel <= maxCount, the others
                       // untouched
        Alarms,        // the alarm flags are `alarms`
        Watch,         // over `seconds`, every channel counts minPerSecond..maxPerSecond
    };
    Kind kind = Kind::Count;
    int replyLimitMs = 500;
    int maxCount = 5;
    QString alarms = QStringLiteral("00000000");
    double seconds = 10;
    double minPerSecond = 0;
    double maxPerSecond = 100;
};

struct TestPlan {
    QString name;
    QList<PlanStep> steps;
};

// The plan's name of a kind of step, as a plan file writes it: "count", "reset-all".
QString stepKindName(PlanStep::Kind kind);

// The end-of-line test of a new unit: it calibrates the unit and resets its counts.
TestPlan defaultPlan();

// The plan as a plan file holds it (what --print-plan writes), with every limit written out.
QByteArray planJson(const TestPlan &plan);

// A plan file's text. Unknown keys, steps and values out of range are errors, so that a typing
// mistake never loosens a test; the error names the place: "line 4, column 7: ..." for text
// that is no JSON, "steps[2].maxCount: ..." for a value.
core::Parsed<TestPlan> parsePlan(const QByteArray &json);

// A plan file's text as a record keeps it: the file's bytes whole, a byte-order mark included,
// so that the hash kept beside it is the hash of this text.
QString planText(const QByteArray &file);

// The SHA-256 of a plan's text, in hex: what a record keeps beside the text.
QString planHash(const QByteArray &text);

} // namespace kvt::station
