#pragma once

#include "tests/support/childprocess.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kvt::test {

// The reliability suite's child run (childprocess.h), scenario kReliability: one of the
// programs as its main() builds it, on the real serial port and with the real message box,
// driven as a user would. The child reads these variables:
//   KVT_PROGRAM   "kvt1" or "kvtnet"
//   KVT_START_MS  the time to run idle before anything else, after printing "running"
//   KVT_TYPE      "<box>=<text as hex UTF-8>,...": typed into the boxes first
//   KVT_CLICKS    "<control>,...": the first is clicked at once, and each further one 50 ms into
//                 the reply wait of the one before, so that it runs nested one level deeper;
//                 "close-window" closes the window instead
//   KVT_IDLE_MS   once the clicks have returned, the time to idle with the event loop running
//   KVT_LATER_CLICKS  "<control>,...": instead of the idle time, idle until a line comes on
//                 standard input, then click these as KVT_CLICKS are clicked
//   KVT_NOBODY    a runtime directory of nobody's (NobodysRuntime): run as the user nobody
// It prints "box: <the text the message box shows>" for each message box, and clicks OK;
// "returned" when the clicks have returned; "idle" when it starts idling; "later returned" when
// the later clicks have returned. It ends with 0.
inline constexpr char kReliability[] = "reliability";
Scenarios reliabilityScenarios();

// The child's environment for a program, the boxes typed into and the controls clicked.
QList<QPair<QString, QString>> childSetting(const QString &program, const QStringList &clicks,
                                            const QList<QPair<QString, QString>> &typed = {},
                                            int idleMs = 0);

} // namespace kvt::test
