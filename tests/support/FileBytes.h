#pragma once
// Reading a File's bytes for comparisons in tests. Header-only; a test using
// it links the file module.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file/File.h"

namespace testsupport {

/// The bytes from where the file stands to its end (or its first failed read).
inline std::string readRest(File& file) {
    std::string bytes;
    char buffer[1024];
    for (std::int32_t got; (got = file.read(buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

}  // namespace testsupport
