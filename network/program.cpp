#include "network/program.h"

#include "network/form1.h"

#include "link/serialport.h"

namespace kvt::network {

namespace {

std::unique_ptr<ProgramWindow> makeWindow(SerialPort &port)
{
    return std::make_unique<Form1>(port);
}

} // namespace

const Program &program()
{
    static const Program kvtnet{"org.kvttools.kvtnet", makeWindow};
    return kvtnet;
}

} // namespace kvt::network
