#pragma once
// The command line both interface generators share: "<data folder>" writes
// their files there, "--check <data folder>" reports files that are missing
// or differ from what the generator makes.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/report/ErrorReporter.h"

namespace starter {

/// One generated file: its path under the data folder and its bytes (empty when it cannot be made).
struct Output {
    std::string path;
    std::string bytes;
};

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Writes or checks the files `makeOutputs` makes; `staleHint` follows the path of a
/// file that is not current. Returns the process exit code.
template <class MakeOutputs>
int writeOrCheckOutputs(int argc, char** argv, MakeOutputs makeOutputs, const char* staleHint) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [--check] <data folder>\n", argv[0]);
        return 2;
    }
    ErrorReporter::warningReporter().setCallback(nullptr);
    const std::filesystem::path folder(argv[argc - 1]);
    int failures = 0;
    for (const Output& file : makeOutputs()) {
        const std::filesystem::path path = folder / file.path;
        if (file.bytes.empty()) {
            std::fprintf(stderr, "cannot make %s\n", file.path.c_str());
            ++failures;
            continue;
        }
        if (check) {
            if (!std::filesystem::exists(path) || readFile(path) != file.bytes) {
                std::fprintf(stderr, "not current: %s%s\n", path.string().c_str(), staleHint);
                ++failures;
            }
            continue;
        }
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace starter
