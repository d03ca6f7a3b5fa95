#pragma once
// The renderers' names for the fields of the map's tile record, gathered in
// one place: the light is the record's tint, the split shading its top face,
// the fade its ghost form and the hard edge its "No Alpha" flag.

#include <cstdint>

#include "engine/image/Color.h"
#include "engine/map/MapObjectDraw.h"

struct TileDrawFields {
    std::uint16_t tileId;
    std::int32_t x;
    std::int32_t y;
    /// Top, right, bottom and left corner of the tile diamond; may be null.
    const ColorVector* cornerLights;
    ColorVector lightColour;
    float lightStrength;
    std::uint8_t splitShading;
    std::int32_t frame;
    std::uint8_t fade;
    std::uint8_t hardEdge;

    static TileDrawFields of(const TileDrawRecord& r) {
        return TileDrawFields{r.tileId,    r.screenX, r.screenY,       r.cornerLight, r.tintColor,
                              r.tintAlpha, r.topFace, r.animationStep, r.ghost,       r.noAlpha};
    }
};
