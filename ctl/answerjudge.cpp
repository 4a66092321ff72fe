/*
 * Builds the frame for a request and judges the bytes that came back against the one answer the
 * request allows. judgeAnswer takes off an echo and stray bytes, checks the head, the name and the
 * length, and then hands the body to the check for its layout. Each check adds its sentences to a
 * shared list of problems, and only an empty list makes the verdict good. The body checks read at
 * fixed places counted from the STX, so the stripping and the length test must come before them.
 */
#include "ctl/answerjudge.h"

#include "core/bytenotation.h"
#include "core/frames.h"

#include <QStringList>

namespace kvt::ctl {

namespace {

// Where the answer names what it answers, counted from 0 at its STX.
constexpr qsizetype kNameAt = 1 + 5;
// The name fills places 6 to 8 and the eight counts with their separators 9 to 48, which puts the
// marker at 49 and the flags at 50 to 57.
constexpr qsizetype kAlarmMarkerAt = 49;
constexpr char kCountSeparator = ',';
constexpr qsizetype kFirstFlagAt = 50;

const QByteArray &ending()
{
    static const QByteArray bytes = QByteArray(core::kBodyTail) + core::kCr + core::kLf;
    return bytes;
}

QString quoted(const QByteArray &bytes)
{
    return u'\'' + core::visibleBytes(bytes) + u'\'';
}

// True for empty bytes too; the caller passes four bytes from an answer whose length has been
// checked.
bool allDigits(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

QString argument(const Request &request)
{
    return commandArgument(request.command, request.channelText);
}

// The part of an answer that names what it answers: for a count answer the address and the
// letter, cut to the three places the layout has for them; for an acknowledgement the address,
// the letter and the argument as sent.
QByteArray answerName(const Request &request)
{
    const QString name = address(request) + QLatin1Char(commandLetter(request.command));
    switch (answerForm(request.command)) {
    case core::AnswerForm::Count:
        // Unit text "1" gives "01C" whole, while "10" gives "010C", which is cut to "010" and
        // loses the letter.
        return core::lineBytes(name).left(3);
    case core::AnswerForm::Acknowledgement:
        return core::lineBytes(name + argument(request));
    }
    return {};
}

void checkName(const QByteArray &answer, const QByteArray &name, const Request &request,
               QStringList &problems)
{
    // This runs before the length is checked: mid() just returns less when the answer is short,
    // and the comparison then fails.
    const QByteArray named = answer.mid(kNameAt, name.size());
    if (named != name)
        problems << QStringLiteral("the answer names %1, but %2 was sent to unit %3")
                        .arg(quoted(named), quoted(name), request.unitText);
}

// Needs an answer of the full length, because at() must not be given a place past the end. Counts
// and flags are stored even when they are faulty, so they mean something only if the verdict ends
// up good.
void checkCountBody(const QByteArray &answer, QStringList &problems, Verdict &verdict)
{
    for (int channel = 1; channel <= core::kChannels; ++channel) {
        // Each channel takes five bytes: channel 1 has its count at 9 to 12 and its separator at
        // 13, channel 8 has them at 44 to 47 and at 48.
        const QByteArray count = answer.mid(5 * channel + 4, 4);
        if (!allDigits(count))
            problems << QStringLiteral("channel %1 count %2 is not four digits")
                            .arg(channel)
                            .arg(quoted(count));
        verdict.counts[channel - 1] = QString::fromLatin1(count);
        const char separator = answer.at(5 * channel + 8);
        if (separator != kCountSeparator)
            problems << QStringLiteral("the separator after channel %1 is %2, not ','")
                            .arg(channel)
                            .arg(quoted(QByteArray(1, separator)));
    }
    if (answer.at(kAlarmMarkerAt) != 'A')
        problems << QStringLiteral("the alarm marker is %1, not 'A'")
                        .arg(quoted(answer.mid(kAlarmMarkerAt, 1)));
    for (int channel = 1; channel <= core::kChannels; ++channel) {
        const char flag = answer.at(kFirstFlagAt + channel - 1);
        if (flag != '0' && flag != '1')
            problems << QStringLiteral("channel %1 alarm flag %2 is not 0 or 1")
                            .arg(channel)
                            .arg(quoted(QByteArray(1, flag)));
        // A garbled flag is stored as no alarm; the problem noted above is what tells it from a
        // real "0".
        verdict.alarms[channel - 1] = flag == '1';
    }
}

void checkAcknowledgementText(const QByteArray &answer, qsizetype textAt, Command command,
                              QStringList &problems)
{
    // The slash is compared along with the text, and mid(1) takes it off again for the message.
    const QByteArray text = '/' + QByteArray(acknowledgementText(command));
    if (answer.mid(textAt, text.size()) != text)
        problems << QStringLiteral("%1 is not the acknowledgement '%2'")
                        .arg(quoted(answer.mid(textAt, text.size())), QLatin1String(text.mid(1)));
}

} // namespace

QString commandName(Command command)
{
    switch (command) {
    case Command::ReturnCount:
        return QStringLiteral("Return Count");
    case Command::Calibrate:
        return QStringLiteral("Calibrate");
    case Command::Reset:
        return QStringLiteral("Reset");
    }
    return {};
}

QString address(const Request &request)
{
    return u'0' + request.unitText;
}

QString body(const Request &request)
{
    return commandBody(request.command, request.unitText, request.channelText);
}

QByteArray frame(const Request &request)
{
    return core::lineBytes(core::BuildFrame(body(request)));
}

qsizetype answerBytes(const Request &request)
{
    return answerLength(request.command, core::lineBytes(address(request)).size(),
                        core::lineBytes(argument(request)).size());
}

Verdict judgeAnswer(const Request &request, const QByteArray &received)
{
    Verdict verdict;
    if (received.isEmpty())
        return verdict;
    // Bad holds from here on, until finish() finds the list of problems empty. Empty input has
    // already left with the default, Silent.
    verdict.kind = Verdict::Kind::Bad;
    QStringList problems;
    const auto finish = [&]() -> Verdict {
        if (problems.isEmpty())
            verdict.kind = Verdict::Kind::Good;
        verdict.problem = problems.join(QStringLiteral("; "));
        return verdict;
    };

    QByteArray answer = received;
    const QByteArray sent = frame(request);
    if (answer.startsWith(sent)) {
        if (answer.size() == sent.size()) {
            problems << QStringLiteral("only the echo of the frame sent came back");
            return finish();
        }
        // The echo alone makes the verdict bad, but the answer behind it is still judged, so that
        // the message tells all its faults as well.
        problems << QStringLiteral("the frame sent came back as an echo in front of the answer");
        answer = answer.mid(sent.size());
    }
    const qsizetype start = answer.indexOf(core::kStx);
    if (start < 0) {
        problems << QStringLiteral("%1 is no answer: it has no STX").arg(quoted(answer));
        return finish();
    }
    if (start > 0) {
        verdict.strayInFront = start;
        problems << QStringLiteral("%1 stray byte%2 in front of the answer (%3)")
                        .arg(start)
                        .arg(start == 1 ? QString() : QStringLiteral("s"))
                        .arg(core::visibleBytes(answer.left(start)));
        // With the stray bytes cut off, the STX is at 0 and the fixed places hold again.
        answer = answer.mid(start);
    }
    if (!answer.startsWith(core::kStx + QByteArray(core::kBodyHead)))
        problems << QStringLiteral("the answer begins %1, not '<STX>%2'")
                        .arg(quoted(answer.left(6)), QLatin1String(core::kBodyHead));

    const QByteArray name = answerName(request);
    checkName(answer, name, request, problems);

    const qsizetype expected = answerBytes(request);
    if (answer.size() != expected) {
        // Too short and without a final LF reads as an answer cut off on the way; any other wrong
        // length is told as a plain mismatch. Either way the body is not looked at.
        if (!answer.endsWith(core::kLf) && answer.size() < expected)
            problems << QStringLiteral("the answer stops after %1 of its %2 bytes")
                            .arg(answer.size())
                            .arg(expected);
        else
            problems << QStringLiteral("the answer is %1 bytes long, not %2")
                            .arg(answer.size())
                            .arg(expected);
        return finish();
    }

    switch (answerForm(request.command)) {
    case core::AnswerForm::Count:
        checkCountBody(answer, problems, verdict);
        break;
    case core::AnswerForm::Acknowledgement:
        // The text follows straight after the name, so a name of six bytes puts the slash at 12.
        checkAcknowledgementText(answer, kNameAt + name.size(), request.command, problems);
        break;
    }
    if (!answer.endsWith(ending()))
        problems << QStringLiteral("the answer ends %1, not '/06)<CR><LF>'")
                        .arg(quoted(answer.right(ending().size())));
    return finish();
}

} // namespace kvt::ctl
