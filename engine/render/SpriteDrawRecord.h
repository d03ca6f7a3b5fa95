#pragma once
// What a render needs to draw one sprite frame of a map object.

#include <cstdint>

#include "engine/image/Color.h"
#include "engine/render/TintEntry.h"

struct SpriteDrawRecord {
    /// 0: none.
    std::uint16_t spriteId = 0;
    std::uint16_t animation = 0;
    std::uint16_t direction = 0;
    std::uint16_t frame = 0;
    /// Four, one per layer; null: no tint.
    const TintEntry* tints = nullptr;
    /// Map-projection screen position, before the view placement.
    std::int32_t x = 0;
    std::int32_t y = 0;
    /// Four (top, right, bottom, left of the tile diamond); null: the
    /// render's default corner lights, which it writes back here.
    const ColorVector* cornerLights = nullptr;
    ColorVector lightColour;
    float lightStrength = 0.0f;
    /// 0..1.
    float opacity = 1.0f;
    /// Drawn faint (every other pixel), in the phase below.
    std::uint8_t faint = 0;
    std::uint8_t faintPhase = 0;
};
