#pragma once
// A zone: a named, axis-aligned box (world units) that triggers, controllers,
// ambient sound and player quantities refer to by name. Zones compare names
// exactly; "Anywhere", and any name no zone carries, mean the play area.

#include <cstdint>
#include <deque>

#include "engine/map/EntityHandle.h"
#include "engine/string/String.h"

class BIStream;
class BOStream;

class Zone {
public:
    static constexpr std::int32_t kVersion = 2;

    /// A 1 x 1 x 1 box with its minimum corner at the map's camera position
    /// (the origin without a World).
    Zone();

    /// The entity's map box overlaps the zone strictly on every axis (touching
    /// a face does not count); inverted when inside is 0.
    bool containsEntity(EntityHandle handle) const;
    /// x0 <= x < x1 on every axis; inverted when inside is 0.
    bool containsPoint(float x, float y, float z) const;
    /// "<world_zone>" versions 1 and 2; the box comes back ordered. False on a
    /// wrong tag (nothing else read) or a failed stream.
    bool read(BIStream& in);
    bool write(BOStream& out) const;

    float x0 = 0.0f, y0 = 0.0f, z0 = 0.0f;
    float x1 = 1.0f, y1 = 1.0f, z1 = 1.0f;
    float red = 1.0f, green = 1.0f, blue = 0.0f;
    String name{"New Zone"};
    std::uint8_t soundZone = 0;
    /// Containment answers are inverted when 0; not stored.
    std::uint8_t inside = 1;
};

using ZoneList = std::deque<Zone>;

/// The int32 count, then every zone in order.
BOStream& writeZoneList(BOStream& out, ZoneList zones);
