// Stand-in for libFuzzer's main in the normal build: feeds every file named on
// the command line (folders are walked) to the target once.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

/// A target that puts its own fatal callback in place of the trap would let a
/// fatal report end a libFuzzer run without keeping the input.
void checkTrapStays(const char* input) {
    if (fuzzinput::fatalReportsTrapped()) return;
    std::fprintf(stderr,
                 "fuzz driver: after %s the fatal reporter no longer traps; a target names the fatal reports "
                 "it returns from with fuzzinput::returnFromFatal instead of setting a callback\n",
                 input);
    std::abort();
}

int runFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fuzz driver: cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    checkTrapStays(path.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    int failures = 0;
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            std::vector<std::filesystem::path> entries;
            for (const auto& e : std::filesystem::recursive_directory_iterator(arg)) {
                if (e.is_regular_file()) entries.push_back(e.path());
            }
            std::sort(entries.begin(), entries.end());
            for (const auto& p : entries) {
                failures += runFile(p);
                ++files;
            }
        } else {
            failures += runFile(arg);
            ++files;
        }
    }
    // An empty input is always worth one run.
    LLVMFuzzerTestOneInput(nullptr, 0);
    checkTrapStays("the empty input");
    std::printf("fuzz driver: %d inputs\n", files);
    return failures == 0 ? 0 : 1;
}
