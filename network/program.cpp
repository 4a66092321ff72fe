#include "network/program.h"

#include "network/form1.h"

#include "core/frames.h"
#include "link/exchangelog.h"
#include "link/serialport.h"
#include "window/textbox.h"

using namespace Qt::StringLiterals;

namespace kvt::network {

namespace {

std::unique_ptr<ProgramWindow> makeWindow(SerialPort &port)
{
    return std::make_unique<Form1>(port);
}

QStringList logHeader()
{
    return {u"unit"_s};
}

QString boxText(const ProgramWindow &window, const char *name)
{
    const auto *box = window.findChild<const TextBox *>(QLatin1String(name));
    return box ? box->text() : QString();
}

// The unit a frame addresses, as its box names it: a poll goes to the current unit, Calibrate
// and Reset Count to the unit number box. The frame is matched whole against what each command
// builds from its boxes, which still hold the texts it was built from when it is written. A
// reply is of the unit its frame addressed.
ExchangeLog::Columns logColumns(const ProgramWindow &window)
{
    return [&window](const LogRow &row) -> QStringList {
        if (row.direction == LogRow::Direction::Read)
            return row.answering;
        const QString current = boxText(window, "Text6");
        const QString unit = boxText(window, "Text7");
        const auto is = [&row](const QString &body) {
            return row.bytes == lineBytes(BuildFrame(body));
        };
        if (is(returnCountBody(current)))
            return {current};
        if (is(calibrateBody(unit)) || is(resetBody(unit, boxText(window, "Text8"))))
            return {unit};
        return {};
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
