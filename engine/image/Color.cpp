/*
 * Turns premultiplied colours back into straight ones and brings float colours that left 0..1 back
 * into range, passing overflow on to the other channels.
 */
#include "engine/image/Color.h"

#include <algorithm>

Color Color::unpremultiply(std::uint8_t& alpha) const {
    if (alpha == 255) return *this;
    if (alpha == 0) return Color::black;
    // Dividing by the largest value keeps every ratio at most 1. With alpha 100 and red 200, d is
    // 200, red becomes 255 and alpha is raised to 200.
    const unsigned d = std::max({unsigned{alpha}, unsigned{r}, unsigned{g}, unsigned{b}});
    alpha = static_cast<std::uint8_t>(d);
    // Times 256, not 255: the stored colours were made that way.
    const auto straight = [d](std::uint8_t c) { return static_cast<std::uint8_t>(std::min(255u, c * 256u / d)); };
    return Color(straight(b), straight(g), straight(r), 255);
}

namespace {

float clamp01(float c) { return c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c); }

}  // namespace

ColorVector ColorVector::normalized() const {
    float excess = 0.0f;
    int outside = 0;
    for (float c : {r, g, b}) {
        if (c > 1.0f) {
            excess += c - 1.0f;
            ++outside;
        } else if (c < 0.0f) {
            excess += c;
            ++outside;
        }
    }
    if (outside == 0) return *this;
    // With no channel left to take a share, the division below would be by zero.
    if (outside == 3) return ColorVector(clamp01(r), clamp01(g), clamp01(b));
    // Share the overflow with the channels that still have room.
    const float d = excess / static_cast<float>(3 - outside);
    return ColorVector(clamp01(r + d), clamp01(g + d), clamp01(b + d));
}

ColorVector ColorVector::brightened(float a) const {
    const float s = a >= 0.0f ? 1.0f + a : 1.0f / (1.0f - a);
    return ColorVector(r * s, g * s, b * s).normalized();
}
