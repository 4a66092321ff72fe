// kvtnet: the network tester.
#include "network/program.h"

int main(int argc, char *argv[])
{
    return kvt::RunProgram(argc, argv, kvt::network::program());
}
