#pragma once
// What the source-tree checks read: a file's bytes and whether it is C++.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

/// The whole file; `ok` is false when it could not be read.
inline std::string readSourceFile(const std::filesystem::path& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ok = static_cast<bool>(in) || in.eof();
    return bytes.str();
}

inline bool isSourceFile(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".cpp" || extension == ".h" || extension == ".hpp" || extension == ".cc" ||
           extension == ".inl";
}

}  // namespace testsupport
