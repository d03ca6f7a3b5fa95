#pragma once
// Channel arithmetic several image sources share.

#include <cstdint>

namespace channelmath {

inline constexpr float kByteToUnit = 0.003921569f;  // the float nearest 1/255

/// A channel of a colour of alpha a drawn over the old one.
inline std::uint8_t blendChannel(std::uint8_t top, std::uint8_t old, unsigned a) {
    return static_cast<std::uint8_t>((top * a + old * (255u - a)) >> 8);
}

}  // namespace channelmath
