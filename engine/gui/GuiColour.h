#pragma once
// Colour arithmetic the controls and the markup layout share.

#include <cstdint>

#include "engine/image/Color.h"

namespace guicolour {

/// A 0..1 component as a byte: truncated, limited to 0..255.
inline std::uint8_t unitToByte(float component) {
    const float value = component * 255.0f;
    // Written so that NaN lands on 0 rather than in an undefined conversion.
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<std::uint8_t>(value);
}

inline ColorVector scaled(const ColorVector& c, float s) { return ColorVector(c.r * s, c.g * s, c.b * s); }

}  // namespace guicolour
