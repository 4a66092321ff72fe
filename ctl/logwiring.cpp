/*
 * Connects the exchange to the log file: an observer records each frame, answer and stray read,
 * and a column callback adds counts and alarm flags to good answers. The two share the last sent
 * frame through `answered`, which the observer sets and the callback reads, so openLog and logTo
 * must be given the same non-null pointer.
 */
#include "ctl/logwiring.h"

#include "core/frames.h"
#include "ctl/answerjudge.h"
#include "ctl/exchange.h"
#include "link/countcolumns.h"
#include "link/exchangelog.h"
#include "link/serialport.h"

namespace kvt::ctl {

std::unique_ptr<link::ExchangeLog> openLog(const QString &logFile, const Answered &answered)
{
    if (logFile.isEmpty())
        return {};
    auto log =
        std::make_unique<link::ExchangeLog>(logFile, QStringLiteral("kvtctl"), link::countHeader());
    log->setColumns([answered](const link::LogRow &row) {
        QStringList columns;
        Request request;
        request.unitText = core::frameUnit(*answered);
        // Builds the request anew for the unit in the sent frame; a sent frame that differs from
        // it gets no extra columns.
        if (row.direction != link::LogRow::Direction::Read || frame(request) != *answered)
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

void logTo(link::ExchangeLog *log, const Answered &answered, StrictExchange &line,
           link::SerialPort &port, int portNumber)
{
    if (log == nullptr)
        return;
    // The observer keeps `log` and `port` by address, so both must outlive the exchanges made on
    // `line`.
    line.setObserver(
        [log, answered, &port, portNumber](StrictExchange::Seen seen, const QByteArray &bytes) {
            link::LogRow::Direction direction = link::LogRow::Direction::Read;
            if (seen == StrictExchange::Seen::Frame) {
                direction = link::LogRow::Direction::Sent;
                *answered = bytes;
            } else if (seen == StrictExchange::Seen::Stray) {
                direction = link::LogRow::Direction::Stray;
            }
            log->record(direction, portNumber, port.device(), bytes);
        });
}

} // namespace kvt::ctl
