/*
 * Carries out one command on one unit, from opening the port to the exit status. requestOf turns
 * the options into a request, StrictExchange sends its frame and brings back what was received,
 * and judgeAnswer settles whether that is good, bad or silent. The verdict then decides what is
 * printed and which status is returned. Results go to standard output and complaints to standard
 * error, so a program reading the former gets no diagnostics mixed in.
 */
#include "ctl/single.h"

#include "core/bytenotation.h"
#include "core/frames.h"
#include "core/interrupt.h"
#include "ctl/answerjudge.h"
#include "ctl/commandline.h"
#include "ctl/exchange.h"
#include "ctl/exitstatus.h"
#include "ctl/openport.h"
#include "ctl/output.h"
#include "ctl/scanoutput.h"

namespace kvt::ctl {

namespace {

QString seconds(double value)
{
    // Three significant digits without trailing zeros: 0.5 gives "0.5 s" and 1.25 gives "1.25 s".
    return QString::number(value, 'g', 3) + QStringLiteral(" s");
}

Request requestOf(const Options &options)
{
    Request request;
    request.unitText = options.unitText;
    request.channelText = options.channelText;
    // Every action is named, so that a new one is placed here (-Wswitch).
    switch (options.action) {
    case Action::Calibrate:
        request.command = Command::Calibrate;
        break;
    case Action::Reset:
        request.command = Command::Reset;
        break;
    // The actions that send no single command share the count's case only to keep the switch
    // complete without a default.
    case Action::Count:
    case Action::Scan: // a scan's polls are counts
    case Action::Help:
    case Action::Version:
    case Action::Ports:
    case Action::Report:
        request.command = Command::ReturnCount;
        break;
    }
    return request;
}

void reportStray(const Exchanged &exchanged)
{
    if (exchanged.strayBefore > 0)
        writeErrLine(
            QStringLiteral("%1 stray byte(s) were waiting before the frame went out; discarded")
                .arg(exchanged.strayBefore));
}

QString silenceText(const Request &request, const Options &options)
{
    return QStringLiteral("unit %1 gave no answer to %2 within %3")
        .arg(request.unitText, commandName(request.command), seconds(options.timeoutSeconds));
}

QString badText(const Request &request, const Verdict &verdict, const Exchanged &exchanged)
{
    return QStringLiteral("unit %1, %2: bad answer: %3\n  answer: %4")
        .arg(request.unitText, commandName(request.command), verdict.problem,
             core::visibleBytes(exchanged.answer));
}

} // namespace

int runSingle(const Options &options, link::ExchangeLog *log, const Answered &answered)
{
    const Request request = requestOf(options);
    // `line` is built on the port that `open` holds, so `open` must be declared first: locals are
    // destroyed in reverse order, and the port then outlives the exchange that uses it.
    OpenPort open(options.port);
    StrictExchange line(open.port(), options.rs485);
    logTo(log, answered, line, open.port(), options.port);
    const QByteArray sent = frame(request);
    const Exchanged exchanged = line.exchange(sent, options.timeoutSeconds, answerBytes(request));
    const Verdict verdict = judgeAnswer(request, exchanged.answer);
    reportStray(exchanged);

    switch (answerForm(request.command)) {
    case core::AnswerForm::Count:
        switch (options.format) {
        case Format::Json:
            standardOutput().writeLine(countJson(request, verdict, exchanged));
            break;
        case Format::Csv:
            for (const QString &text : countCsv(request, verdict, exchanged))
                standardOutput().writeLine(text);
            break;
        case Format::Table:
            // The table is printed for a good answer alone, while JSON and CSV are written for
            // every verdict, since they carry a status of their own.
            if (verdict.good()) {
                for (const QString &text : countTable(request, verdict, exchanged))
                    standardOutput().writeLine(text);
            }
            break;
        }
        break;
    case core::AnswerForm::Acknowledgement:
        // Both the frame and the answer are shown whatever the verdict, so that a refused or
        // missing acknowledgement can be compared with what was sent.
        standardOutput().writeLine(QStringLiteral("sent:   %1").arg(core::visibleBytes(sent)));
        standardOutput().writeLine(
            QStringLiteral("answer: %1").arg(core::visibleBytes(exchanged.answer)));
        if (verdict.good())
            standardOutput().writeLine(QStringLiteral("unit %1 acknowledged %2 in %3 ms")
                                           .arg(request.unitText, commandName(request.command))
                                           .arg(qRound(exchanged.seconds * 1000.0)));
        break;
    }
    if (verdict.kind == Verdict::Kind::Silent)
        writeErrLine(silenceText(request, options));
    else if (verdict.kind == Verdict::Kind::Bad)
        writeErrLine(badText(request, verdict, exchanged));
    // An interrupt takes precedence over the verdict: an exchange cut short could otherwise pass
    // for a silent unit.
    return core::interrupted() ? interruptStatus() : statusOf(verdict);
}

} // namespace kvt::ctl
