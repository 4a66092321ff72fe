// kvt1: the single-unit tester.
#include "single/program.h"

int main(int argc, char *argv[])
{
    return kvt::window::runProgram(argc, argv, kvt::single::program());
}
