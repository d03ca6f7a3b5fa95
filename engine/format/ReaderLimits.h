#pragma once
// Limits the image file readers apply to what a file declares, so that a few
// bytes cannot ask for gigabytes or walk a write out of its image.

#include <cstdint>

class BIStream;

namespace formatlimits {

/// The longest side a file may declare.
constexpr std::int64_t kMaxSide = 16384;
/// The most pixels a file may declare (64 Mi).
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;

/// True when both sides are 1..kMaxSide and the area is at most kMaxPixels.
inline bool sizeAllowed(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

/// The bytes between the stream's position and the end of its file, or -1
/// when the file cannot tell.
std::int64_t bytesLeft(BIStream& in);

}  // namespace formatlimits
