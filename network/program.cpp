#include "network/program.h"

#include "network/form1.h"

#include "core/frames.h"
#include "link/exchangelog.h"
#include "link/serialport.h"

using namespace Qt::StringLiterals;

namespace kvt::network {

// A window reads in the names of the layers it stands on, as its design wrote them.
using namespace kvt::core;
using namespace kvt::link;
using namespace kvt::window;

namespace {

std::unique_ptr<ProgramWindow> makeWindow(SerialPort &port)
{
    return std::make_unique<Form1>(port);
}

QStringList logHeader()
{
    return {u"unit"_s};
}

// The unit a frame addresses, read from the frame itself: a poll goes to the current unit,
// Calibrate and Reset Count to the unit number box, and each frame names its unit. A reply is
// of the unit its frame addressed.
ExchangeLog::Columns logColumns(const ProgramWindow &)
{
    return [](const LogRow &row) -> QStringList {
        if (row.direction != LogRow::Direction::Sent)
            return row.answering;
        return {frameUnit(row.bytes)};
    };
}

} // namespace

const Program &program()
{
    static const Program kvtnet{"kvtnet",
                                "Tests a network of KVT units on an RS-485 line.",
                                "org.kvttools.kvtnet",
                                makeWindow,
                                nullptr,
                                logHeader,
                                logColumns};
    return kvtnet;
}

} // namespace kvt::network
