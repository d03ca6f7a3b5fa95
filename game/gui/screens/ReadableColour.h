#pragma once
// Texts over the map float on the ground: a colour whose light is near the
// ground's (pure red, a dark team colour) vanishes there. Every such text's
// colour is lifted toward white until it is bright enough to read.

#include <cstdint>

#include "engine/image/Color.h"

namespace readablecolour {

/// The least relative luminance (0 black to 1 white) a text over the ground has.
inline constexpr float kLeastLuminance = 0.72f;

/// The relative luminance of the colour (its sRGB channels made linear).
float luminance(const Color& colour);

/// How many times brighter the lighter of two colours is (1 the same, 21
/// black on white); a text reads from 3 on.
float contrast(const Color& a, const Color& b);

/// The colour mixed with white just enough to reach the least luminance;
/// brighter colours are kept as they are. Alpha is kept.
Color readable(const Color& colour);
std::uint32_t readableWord(std::uint32_t colourWord);
ColorVector readable(const ColorVector& colour);

}  // namespace readablecolour
