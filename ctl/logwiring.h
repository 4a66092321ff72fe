#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace kvt::link {
class ExchangeLog;
class SerialPort;
} // namespace kvt::link

namespace kvt::ctl {

class StrictExchange;

// The frame last sent, as the exchange tells of it: the log decodes only the answer to it.
using Answered = std::shared_ptr<QByteArray>;

// The --log record: the windows' columns, and as kvtctl's own those of kvt1, the counts and
// alarm flags of a count answer, filled only where the strict judge passed it as the answer
// to the very frame of its exchange (`answered`). None without a file (no --log); throws
// ExchangeLogError when the file cannot be used.
std::unique_ptr<link::ExchangeLog> openLog(const QString &logFile, const Answered &answered);

// Has every byte the exchange sends, reads or discards recorded in `log`, if there is one, as
// on port number `portNumber`.
void logTo(link::ExchangeLog *log, const Answered &answered, StrictExchange &line,
           link::SerialPort &port, int portNumber);

} // namespace kvt::ctl
