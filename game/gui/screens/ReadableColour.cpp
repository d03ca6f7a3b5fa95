/*
 * Measures how bright a colour is and lifts dark ones toward white until they reach
 * kLeastLuminance. The word form goes through the Color form, and that through the ColorVector
 * form, which holds the only lifting loop.
 */
#include "game/gui/screens/ReadableColour.h"

#include <cmath>

namespace readablecolour {
namespace {

float linear(float channel) {
    return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
}

float luminanceOf(float r, float g, float b) { return 0.2126f * linear(r) + 0.7152f * linear(g) + 0.0722f * linear(b); }

}  // namespace

float luminance(const Color& colour) {
    return luminanceOf(static_cast<float>(colour.r) / 255.0f, static_cast<float>(colour.g) / 255.0f,
                       static_cast<float>(colour.b) / 255.0f);
}

float contrast(const Color& a, const Color& b) {
    // The 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
    const float first = luminance(a) + 0.05f;
    const float second = luminance(b) + 0.05f;
    return first > second ? first / second : second / first;
}

ColorVector readable(const ColorVector& colour) {
    ColorVector lifted = colour;
    // Twenty steps of a twentieth reach white, which is bright enough.
    for (int step = 1; step <= 20 && luminanceOf(lifted.r, lifted.g, lifted.b) < kLeastLuminance; ++step) {
        // Mixes from the original colour, not the last step, so steps do not compound. Pure red
        // stops at step 17, mix 0.85, giving red 255 and green and blue 217.
        const float mix = static_cast<float>(step) / 20.0f;
        lifted.r = colour.r + (1.0f - colour.r) * mix;
        lifted.g = colour.g + (1.0f - colour.g) * mix;
        lifted.b = colour.b + (1.0f - colour.b) * mix;
    }
    return lifted;
}

Color readable(const Color& colour) {
    const ColorVector lifted =
        readable(ColorVector(static_cast<float>(colour.r) / 255.0f, static_cast<float>(colour.g) / 255.0f,
                             static_cast<float>(colour.b) / 255.0f));
    // Rounding brings an unlifted channel back to its own byte, where truncation could lose one.
    const auto channel = [](float c) { return static_cast<std::uint8_t>(std::lround(std::fmin(c, 1.0f) * 255.0f)); };
    return Color(channel(lifted.b), channel(lifted.g), channel(lifted.r), colour.a);
}

std::uint32_t readableWord(std::uint32_t colourWord) { return readable(Color::fromWord(colourWord)).word(); }

}  // namespace readablecolour
