// kvtnet: the network tester.
#include "network/program.h"

int main(int argc, char *argv[])
{
    return kvt::runProgram(argc, argv, kvt::network::program());
}
