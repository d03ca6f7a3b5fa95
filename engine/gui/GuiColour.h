#pragma once
// Colour arithmetic the controls and the markup layout share.

#include <algorithm>
#include <cmath>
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

/// How much one colour stands out from the other as the eye sees it: the
/// lighter's luminance over the darker's, each lifted by the screen's glare;
/// 1 for two alike, 21 for white on black. A text reads at 3 or more.
inline double contrast(const ColorVector& a, const ColorVector& b) {
    const auto luminance = [](const ColorVector& c) {
        const auto linear = [](float component) {
            const double v = std::clamp(static_cast<double>(component), 0.0, 1.0);
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// The colour a text is drawn in on the ground: the wanted one where it
/// reads there, else black or white, whichever stands out more.
inline ColorVector readableOn(const ColorVector& wanted, const ColorVector& ground) {
    if (contrast(wanted, ground) >= 3.0) return wanted;
    const ColorVector black(0.0f, 0.0f, 0.0f), white(1.0f, 1.0f, 1.0f);
    return contrast(black, ground) >= contrast(white, ground) ? black : white;
}

/// The halo drawn around a text laid over a picture of many colours (a map):
/// black or white, whichever stands out more from the text, so it reads on any ground.
inline ColorVector haloFor(const ColorVector& text) {
    const ColorVector black(0.0f, 0.0f, 0.0f), white(1.0f, 1.0f, 1.0f);
    return contrast(black, text) >= contrast(white, text) ? black : white;
}

}  // namespace guicolour
