// kvtnet: the network tester.
#include "network/program.h"

int main(int argc, char *argv[])
{
    return kvt::window::runProgram(argc, argv, kvt::network::program());
}
