/*
 * Joins an exchange's observer to the CSV log through the shared `answered` frame. The observer
 * stores each sent frame there before recording it, and the log's column function reads it back to
 * decide whether an answer row gets decoded.
 */
#include "ctl/logwiring.h"

#include "core/frames.h"
#include "ctl/answerjudge.h"
#include "ctl/exchange.h"
#include "link/countcolumns.h"
#include "link/exchangelog.h"
#include "link/serialport.h"

namespace kvt::ctl {

std::unique_ptr<ExchangeLog> openLog(const QString &logFile, const Answered &answered)
{
    if (logFile.isEmpty())
        return {};
    auto log = std::make_unique<ExchangeLog>(logFile, QStringLiteral("kvtctl"), countHeader());
    log->setColumns([answered](const LogRow &row) {
        QStringList columns;
        Request request;
        // The request is rebuilt from the sent frame's unit; if the rebuilt frame differs from the
        // one sent, the row gets no decoded columns.
        request.unitText = frameUnit(*answered);
        if (row.direction != LogRow::Direction::Read || frame(request) != *answered)
            return columns;
        const Verdict verdict = judgeAnswer(request, row.bytes);
        if (!verdict.good())
            return columns;
        for (const QString &count : verdict.counts)
            columns << count;
        for (const bool alarm : verdict.alarms)
            columns << (alarm ? QStringLiteral("1") : QStringLiteral("0"));
        return columns;
    });
    return log;
}

void logTo(ExchangeLog *log, const Answered &answered, StrictExchange &line, SerialPort &port,
           int portNumber)
{
    if (log == nullptr)
        return;
    // `log` and `port` are not owned here, so both must outlive the observer's use.
    line.setObserver(
        [log, answered, &port, portNumber](StrictExchange::Seen seen, const QByteArray &bytes) {
            // Read stands for Seen::Answer, including an empty answer at the limit.
            LogRow::Direction direction = LogRow::Direction::Read;
            if (seen == StrictExchange::Seen::Frame) {
                direction = LogRow::Direction::Sent;
                *answered = bytes;
            } else if (seen == StrictExchange::Seen::Stray) {
                direction = LogRow::Direction::Stray;
            }
            log->record(direction, portNumber, port.device(), bytes);
        });
}

} // namespace kvt::ctl
