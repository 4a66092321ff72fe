// kvt1: the single-unit tester.
#include "single/program.h"

int main(int argc, char *argv[])
{
    return kvt::runProgram(argc, argv, kvt::single::program());
}
