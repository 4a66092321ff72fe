#pragma once

#include "records/recordkeeping.h"
#include "records/testrecord.h"

#include <QColor>
#include <QString>

namespace kvt::linescreen {

// What the verdict panel shows: a word in large type, the lines beneath it, and its colour.
struct VerdictView {
    enum class Kind { Idle, Testing, Pass, Fail, Error, Aborted, Refused };
    Kind kind = Kind::Idle;
    QString headline; // "PASS"
    QString detail;   // the serial, the failed steps and why, the error's message
    // The panel's whole text, as its accessible name gives it.
    QString text() const { return detail.isEmpty() ? headline : headline + u'\n' + detail; }
};

// The verdict of a test and the keeping of its record: a record kept nowhere is an ERROR
// whatever the test found.
VerdictView verdictOf(const records::TestRecord &record, const records::Kept &kept);
VerdictView testingView(const QString &serial, int attempt);
VerdictView refusedView(const QString &serial, const QString &why);
VerdictView idleView();

// The panel's background and text colours: PASS green, FAIL red, ERROR amber, the rest grey.
QColor verdictBackground(VerdictView::Kind kind);
QColor verdictForeground(VerdictView::Kind kind);

// "reset-all: after Reset all, channel 3 reads 9, above 5": each failed step and why.
QStringList failedStepLines(const records::TestRecord &record);

} // namespace kvt::linescreen
