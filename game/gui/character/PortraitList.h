#pragma once
// The portrait lists of a new campaign's characters: text files under
// "tables/" with one portrait name a line, the picture of a name being
// "gui/char/" + name. Lines are cut at 254 characters, empty lines skipped,
// and a list holds at most 1,024 names.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/string/String.h"

namespace portraitlist {

inline constexpr std::size_t kMaxLineLength = 254;
inline constexpr std::size_t kMaxNames = 1024;

/// Reads names from a source that fills the buffer and answers the bytes
/// given (0 at the end, below 0 for a read error); reading stops at the
/// end, at an error or once the list is full. A line feed ends a line and a
/// carriage return before it is dropped.
std::vector<String> read(const std::function<std::int32_t(char* buffer, std::int32_t capacity)>& source);
/// read over bytes in memory.
std::vector<String> parse(const char* bytes, std::size_t size);
/// read over the file through the file manager; no names when it cannot be opened.
std::vector<String> load(const String& path);

}  // namespace portraitlist
