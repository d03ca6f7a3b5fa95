#pragma once
// Checks of counts read from a file against what the file can still hold, so
// a damaged count is refused before anything is allocated for it.

#include <cstdint>

#include "engine/file/File.h"
#include "engine/stream/BIStream.h"

namespace streamlimits {

/// The bytes between the stream's position and the end of its file, or -1
/// when the file cannot tell.
inline std::int64_t bytesLeft(BIStream& in) {
    File* file = in.file();
    if (file == nullptr) return -1;
    const std::int32_t size = file->size();
    const std::int32_t position = file->tell();
    if (size < 0 || position < 0) return -1;
    const std::int64_t left = std::int64_t{size} - position + (file->hasLookAhead() ? 1 : 0);
    return left < 0 ? 0 : left;
}

/// True when count is within the cap and count records of at least
/// bytesEach bytes fit in what is left of the stream (when it can tell).
inline bool countFits(BIStream& in, std::uint64_t count, std::uint64_t bytesEach, std::uint64_t cap) {
    if (count > cap) return false;
    const std::int64_t left = bytesLeft(in);
    return left < 0 || count * bytesEach <= static_cast<std::uint64_t>(left);
}

}  // namespace streamlimits
