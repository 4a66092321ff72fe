#include "single/program.h"

#include "single/form1.h"

#include "link/countcolumns.h"
#include "link/exchangelog.h"
#include "link/serialport.h"

namespace kvt::single {

// A window reads in the names of the layers it stands on, as its design wrote them.
using namespace kvt::core;
using namespace kvt::link;
using namespace kvt::window;

namespace {

std::unique_ptr<ProgramWindow> makeWindow(SerialPort &port)
{
    return std::make_unique<Form1>(port);
}

void load(ProgramWindow &window)
{
    // The cast is unchecked; it holds because makeWindow in the same record builds a Form1.
    static_cast<Form1 &>(window).Form_Load();
}

ExchangeLog::Columns logColumns(const ProgramWindow &)
{
    return countColumns;
}

} // namespace

const Program &program()
{
    static const Program kvt1{"kvt1",
                              "Tests one KVT unit, its I.D. set to 01, over RS-232.",
                              "org.kvttools.kvt1",
                              makeWindow,
                              load,
                              countHeader,
                              logColumns};
    return kvt1;
}

} // namespace kvt::single
