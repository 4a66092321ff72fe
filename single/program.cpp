#include "single/program.h"

#include "single/form1.h"

#include "link/serialport.h"

namespace kvt::single {

namespace {

std::unique_ptr<ProgramWindow> makeWindow(SerialPort &port)
{
    auto window = std::make_unique<Form1>(port);
    window->Form_Load();
    return window;
}

} // namespace

const Program &program()
{
    static const Program kvt1{"org.kvttools.kvt1", makeWindow};
    return kvt1;
}

} // namespace kvt::single
