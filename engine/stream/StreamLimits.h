#pragma once
// Checks of counts read from a file against what the file can still hold, so
// a damaged count is refused before anything is allocated for it.

#include <cstdint>

#include "engine/stream/BIStream.h"

namespace streamlimits {

/// True when count is within the cap and count records of at least
/// bytesEach bytes fit in what is left of the stream (when it can tell).
inline bool countFits(BIStream& in, std::uint64_t count, std::uint64_t bytesEach, std::uint64_t cap) {
    if (count > cap) return false;
    const std::int64_t left = in.bytesLeft();
    return left < 0 || count * bytesEach <= static_cast<std::uint64_t>(left);
}

}  // namespace streamlimits
