#pragma once
// Drawing one map object: the records handed to the render device (tiles)
// and to entities, and the two drawing operations the render pass calls.

#include <cstdint>

#include "engine/image/Color.h"

class MapManager;
class MapObjectCore;
class Render;

/// What the render device needs to draw one tile instance.
struct TileDrawRecord {
    std::uint16_t tileId = 0;
    std::int32_t screenX = 0;
    std::int32_t screenY = 0;
    /// Four corner colours, in the lighting's corner order; owned by the
    /// drawing record of the object, valid during the call.
    const ColorVector* cornerLight = nullptr;
    ColorVector tintColor;
    float tintAlpha = 0.0f;
    std::uint8_t topFace = 0;
    std::int32_t animationStep = 0;
    /// Draw the see-through form (tiles the editor's reveal uncovers).
    std::uint8_t ghost = 0;
    /// The tile's "No Alpha" flag.
    std::uint8_t noAlpha = 0;
};

/// What an entity gets to draw itself with.
struct EntityDrawRecord {
    /// Not filled by the map.
    std::int32_t reserved[2] = {0, 0};
    std::int32_t zero = 0;
    std::int32_t screenX = 0;
    std::int32_t screenY = 0;
    const ColorVector* cornerLight = nullptr;
    /// Not filled in the overlay pass.
    ColorVector tintColor;
    float tintAlpha = 0.0f;
    /// Visibility 0..1.
    float fade = 0.0f;
    std::uint8_t overlayRequest = 0;
    std::uint8_t overlayPass = 0;
    std::uint8_t spare = 0;
    std::uint8_t seenAtLevel2 = 0;
};

namespace MapObjectDrawing {

/// The repaint-debug counter: +1 at the first object drawn after the
/// window manager's repaint-debug switch was found off.
std::int32_t repaintDebugCounter();
/// Counter 0, latch clear.
void resetRepaintDebugForTests();

}  // namespace MapObjectDrawing
