#pragma once
// The base of every entity placed on the map. Its MapObjectCore part is what
// the map links into its cells, searches, sorts and projects; for an entity
// the core's tileId holds the entity's index in the World's entity table.
// The map never owns entities: an entity links itself in after every move
// (MapManager::moveObject) and unlinks itself before it goes away
// (MapManager::removeObject).
//
// Header-only, so the map can call through it without linking the entity
// framework.

#include <cstdint>

#include "engine/image/Color.h"
#include "engine/image/Rect.h"
#include "engine/map/MapObjectCore.h"
#include "engine/math/Vector3.h"

class Render;
struct EntityDrawRecord;

/// The ground rectangle (map units, half-open) under which an object is
/// linked into the map's cells; all four 0 means not linked.
struct MapFootprint {
    std::int32_t x0 = 0;
    std::int32_t z0 = 0;
    std::int32_t x1 = 0;
    std::int32_t z1 = 0;

    constexpr bool isZero() const { return x0 == 0 && z0 == 0 && x1 == 0 && z1 == 0; }
    constexpr bool operator==(const MapFootprint&) const = default;
};

/// A map object that the map links into cells: the core and its linking fields.
class MapObject : public MapObjectCore {
public:
    // mapFlags bits
    static constexpr std::uint8_t kSelfLit = 0x01;
    /// Drawn a second time, on top of everything, in the overlay pass.
    static constexpr std::uint8_t kOverlay = 0x02;
    static constexpr std::uint8_t kRevealOnFirstSight = 0x04;
    static constexpr std::uint8_t kAlwaysVisibleOnceSeen = 0x08;
    static constexpr std::uint8_t kVisible = 0x10;
    static constexpr std::uint8_t kSeenAtLevel2 = 0x20;
    static constexpr std::uint8_t kMarked = 0x40;
    /// Kept in the map's unbound-object list instead of its cells.
    static constexpr std::uint8_t kUnbound = 0x80;

    MapFootprint footprint;
    std::uint8_t mapFlags = 0;
};

class MapEntity : public MapObject {
public:
    /// Pick only objects whose hit test answers more than this alpha.
    static constexpr float kPickAlpha = 0.3f;
    /// Hit tests are asked only of screen rectangles larger than this many square pixels.
    static constexpr std::int64_t kPickMinimumArea = 225;

    MapEntity() { mapFlags = static_cast<std::uint8_t>(mapFlags & ~kUnbound); }
    MapEntity(const MapEntity&) = default;
    /// Goes through the position setter so that a copy of the position kept
    /// elsewhere (the World's entity table) follows.
    MapEntity& operator=(const MapEntity& other) {
        if (this == &other) return *this;
        // Before the core's fields, while the table index (tileId) is still this object's own.
        setWorldPosition(other.worldPosition_);
        MapObject::operator=(other);
        hidden = other.hidden;
        frameStamp = other.frameStamp;
        drawingOffset = other.drawingOffset;
        playerIndex = other.playerIndex;
        changeStamp = other.changeStamp;
        return *this;
    }
    /// The core's destructor nulls the drawing record's back pointer, so the
    /// drawing passes skip the record and drop it at their next pass.
    virtual ~MapEntity() = default;

    /// The light this entity adds at a point (world units) at the given
    /// squared distance; (0, 0, 0) beyond its reach. The base emits nothing.
    virtual ColorVector emittedLight(const Vector3& point, float distanceSquared) const {
        (void)point;
        (void)distanceSquared;
        return ColorVector(0.0f, 0.0f, 0.0f);
    }
    /// Draws the entity; called once per drawn entity and again in the overlay
    /// pass when kOverlay is set. The record's two leading int32 are not filled.
    virtual void draw(Render& render, const EntityDrawRecord& record) {
        (void)render;
        (void)record;
    }
    /// The alpha of the entity's image at a point relative to the top-left of
    /// its screen rectangle. The base is transparent everywhere.
    virtual float hitTest(Render& render, const Point& point) {
        (void)render;
        (void)point;
        return 0.0f;
    }

    /// World units.
    const Vector3& worldPosition() const { return worldPosition_; }
    /// The only way to move the entity's point: whoever keeps a copy of it
    /// hears of every change through positionChanged().
    void setWorldPosition(const Vector3& at) {
        worldPosition_ = at;
        positionChanged();
    }

    /// Non-zero: drawn only in the level editor with invisible entities shown.
    std::uint8_t hidden = 0;
    /// Set by the visible-entity query so that an entity in several regions is handled once per frame.
    std::int32_t frameStamp = 0;

private:
    // Written only through setWorldPosition().
    Vector3 worldPosition_;

public:
    /// Added to the position wherever the map places, lights or projects the entity.
    Vector3 drawingOffset;
    std::int32_t playerIndex = 0;
    /// The World's tick counter when the entity last changed.
    std::int32_t changeStamp = 0;

protected:
    /// Called after every write of the position; the base keeps no copy.
    virtual void positionChanged() {}
};
