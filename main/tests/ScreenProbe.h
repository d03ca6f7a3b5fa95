#pragma once
// What the smoke tests that look at the virtual screen share: its size and
// how the characters' pixels stand out.

#include <cstdint>

namespace screenprobe {

/// The virtual display's screen.
inline constexpr int kWidth = 1024, kHeight = 768;

/// The characters' outline is near black; the ground and walls have no such pixel.
inline bool isOutline(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) < 40 && ((pixel >> 8) & 0xFF) < 40 && (pixel & 0xFF) < 40;
}

}  // namespace screenprobe
