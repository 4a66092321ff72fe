#pragma once

#include "core/commandtable.h"
#include "core/countreply.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

namespace kvt::ctl {

// The unit's commands are core's table; kvtctl names them as its own.
using core::Command;

// What was sent: the command, the unit number text as it went into the address ("1" for the
// address "01", "10" for "010"), and for Reset the channel text ("000" for every channel).
struct Request {
    Command command = Command::ReturnCount;
    QString unitText;
    QString channelText;
};

QString commandName(Command command);
QString body(const Request &request);
// The whole frame, STX to LF, as bytes on the line.
QByteArray frame(const Request &request);
// The unit's address as it goes on the line: "0" and the unit text.
QString address(const Request &request);
// The length of the whole answer to the request, STX to LF.
qsizetype answerBytes(const Request &request);

struct Verdict {
    enum class Kind { Good, Silent, Bad };
    Kind kind = Kind::Silent;
    // For a bad answer, what was wrong, one sentence per fault, joined by "; ".
    QString problem;
    // Bytes in front of the answer's STX, which make it bad (an echo of the frame is not
    // counted).
    qsizetype strayInFront = 0;
    // For a good answer to Return Count.
    std::array<QString, core::kChannels> counts;
    std::array<bool, core::kChannels> alarms{};

    bool good() const { return kind == Kind::Good; }
};

// The strict reading of an answer: it must be the whole answer to this request and nothing
// else. A count answer names the unit and the command ("01C"; the address and "C" cut to the
// three characters the layout has), carries eight counts of four digits and eight alarm flags
// "0" or "1" at their fixed places, and ends with "/06)" CR LF; an acknowledgement repeats the
// command sent, then "/", the acknowledgement text and the same ending. The empty answer is
// silence. The marker test alone, which the windows use, lets garbled counts through.
Verdict judgeAnswer(const Request &request, const QByteArray &answer);

} // namespace kvt::ctl
