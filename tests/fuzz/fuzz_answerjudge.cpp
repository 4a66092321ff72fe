// kvtctl's judge of answers on any bytes a line can deliver. The first byte picks what was sent
// (Return Count, Calibrate or Reset, to unit 1 or unit 10); the rest is the answer. An
// acknowledgement passes only when it is the unit's own, byte for byte; a count answer only when
// it passes the windows' marker test, names what was sent, holds four digits and a flag "0" or
// "1" where the judge read them, and has every fixed byte of its layout (the head, the name, the
// eight separators, the alarm marker and the ending) in its place.
#include "core/countreply.h"
#include "core/frames.h"
#include "ctl/answerjudge.h"
#include "tests/fuzz/fuzzinput.h"

using kvt::ctl::Command;
using kvt::ctl::Verdict;
using kvt::fuzz::broken;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const kvt::fuzz::FuzzInput input(data, size);
    const int pick = input.bytes().isEmpty() ? 0 : static_cast<unsigned char>(input.bytes()[0]);
    kvt::ctl::Request request;
    request.command = Command(pick % 3);
    request.unitText = (pick / 3) % 2 == 0 ? QStringLiteral("1") : QStringLiteral("10");
    request.channelText = QStringLiteral("00%1").arg((pick / 6) % 9);
    const QByteArray answer = input.bytes().mid(1);
    const QString shown = kvt::core::visibleBytes(answer);

    const Verdict verdict = kvt::ctl::judgeAnswer(request, answer);
    if ((verdict.kind == Verdict::Kind::Silent) != answer.isEmpty())
        broken("silence is exactly the empty answer", shown);
    if (verdict.kind == Verdict::Kind::Bad && verdict.problem.isEmpty())
        broken("a bad answer says what is wrong", shown);
    if (!verdict.good())
        return 0;
    if (!verdict.problem.isEmpty())
        broken("a good answer has no problem", shown);
    const QByteArray head = "\x02(P12/" + kvt::core::lineBytes(kvt::ctl::address(request));
    const QByteArray end = QByteArray(kvt::core::kBodyTail) + "\r\n";
    if (request.command != Command::ReturnCount) {
        const QByteArray acknowledgement = request.command == Command::Calibrate
                                               ? head + "T001/" + kvt::core::kCalibrationDone + end
                                               : head + 'R' +
                                                     kvt::core::lineBytes(request.channelText) +
                                                     '/' + kvt::core::kCountResetDone + end;
        if (answer != acknowledgement)
            broken("an acknowledgement passes only as the unit's own", shown);
        return 0;
    }
    const QString text = kvt::core::lineText(answer);
    if (answer.size() != 64 || !kvt::core::isCountReply(text) || !answer.endsWith(end) ||
        !answer.startsWith((head + 'C').left(9)))
        broken("a count answer passes only whole, named, with its markers and its ending", shown);
    if (answer.at(49) != 'A')
        broken("a count answer that passes has its alarm marker", shown);
    for (int channel = 1; channel <= kvt::core::kChannels; ++channel) {
        const QString count = kvt::core::channelCount(text, channel);
        bool digits = count.size() == 4;
        for (const QChar c : count)
            digits = digits && c >= u'0' && c <= u'9';
        if (!digits || verdict.counts[channel - 1] != count)
            broken("a count that passes is the four digits at its place", shown);
        if (answer.at(5 * channel + 8) != ',')
            broken("a count answer that passes has a comma after each count", shown);
        const QChar flag = text[49 + channel];
        if ((flag != u'0' && flag != u'1') ||
            verdict.alarms[channel - 1] != kvt::core::channelAlarm(text, channel))
            broken("an alarm flag that passes is \"0\" or \"1\", read as the windows read it",
                   shown);
    }
    return 0;
}
