// Run by ctest over the source tree: fails when a library includes or links
// one above it.

#include <iostream>
#include <string>
#include <vector>

#include "tests/layers/LayerCheck.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return layers::run(arguments, std::cout);
}
