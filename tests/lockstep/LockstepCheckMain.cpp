// Run by ctest over the source tree: fails the build's tests when game state
// reaches the C library's transcendental functions.

#include <iostream>
#include <string>
#include <vector>

#include "tests/lockstep/LockstepCheck.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return lockstep::run(arguments, std::cout);
}
