#pragma once
// The record every object on the map carries: tile instances are bare
// MapObjectCore records owned by their region, entities carry one as the
// first part of their MapEntity base. It holds the object's box in map units,
// its image rectangle relative to its projected position and, derived from
// those by updateScreenExtents, its screen rectangle and two depth keys.
//
// Only the fields from tileId through drawOrder are ever stored, field by
// field (TileInstanceRecord); the render record pointer lives in memory only.

#include <cstddef>
#include <cstdint>

#include "engine/image/Rect.h"
#include "engine/map/TileFlags.h"
#include "engine/math/Integer3.h"

class BIStream;
class BOStream;
class MapManager;
class MapObjectCore;
class Tile;

/// The start of the drawing passes' per-object record: the back pointer to
/// its object. The object nulls it when it goes away, so the passes can drop
/// the record at their next pass instead of following a dangling pointer.
struct MapRenderLink {
    MapObjectCore* object = nullptr;
};

/// The stored image of a tile instance in the map file (region version 8):
/// 56 bytes, little-endian, tileId through drawOrder.
struct TileInstanceRecord {
    static constexpr std::size_t kSize = 56;

    std::uint16_t tileId = 0;
    std::uint16_t flags = 0;
    Integer3 position;
    Integer3 farCorner;
    Rect screenOffsets;
    std::uint16_t occlusion = 0;
    std::uint16_t autoGroup = 0;
    std::uint16_t underGroup = 0;
    std::uint16_t manualGroup = 0;
    std::uint32_t drawOrder = 0;

    /// Reads the 56 bytes; false (with the stream's fail bit) on a short read,
    /// the record then being unchanged.
    bool read(BIStream& in);
    void write(BOStream& out) const;

    static TileInstanceRecord fromBytes(const std::uint8_t (&bytes)[kSize]);
    void toBytes(std::uint8_t (&bytes)[kSize]) const;

    bool operator==(const TileInstanceRecord&) const = default;
};

class MapObjectCore {
public:
    // state bits
    static constexpr std::uint8_t kStateTile = 0x01;
    static constexpr std::uint8_t kStateSelected = 0x02;
    static constexpr std::uint8_t kStateIntersecting = 0x04;
    static constexpr std::uint8_t kStateOverlay = 0x08;

    /// The two factors of the depth keys: sqrt(2/3) and ten times it, as
    /// 32-bit floats (bits 0x3F5105EC and 0x4102A3B3).
    static constexpr float kDepthHeightFactor = 0.8164966f;
    static constexpr float kDepthScale = 8.164966f;

    /// The region versions readVersioned reads (8 is the 56-byte record).
    static constexpr std::int32_t kOldestRecordVersion = 1;
    static constexpr std::int32_t kNewestOldRecordVersion = 7;

    /// Every field 0, no render record.
    MapObjectCore() = default;
    /// Copies every field except the render record, which belongs to the
    /// object it was made for: the copy has none.
    MapObjectCore(const MapObjectCore& other);
    /// Copies every field except the render record; this object keeps its own.
    MapObjectCore& operator=(const MapObjectCore& other);
    /// Nulls the back pointer of its render record.
    ~MapObjectCore();

    /// The last unique id handed out; the first id taken is 1.
    static std::int32_t lastUniqueId;
    /// Increments lastUniqueId and answers it.
    static std::int32_t newUniqueId();

    /// Becomes the tile instance of a stored record: state 1, no render
    /// record, search stamp 0, a new unique id, screen extents computed.
    void fromRecord(const TileInstanceRecord& record);
    /// The stored fields, tileId through drawOrder.
    TileInstanceRecord toRecord() const;
    /// Reads a 56-byte record and takes it with fromRecord; on a short read
    /// the object is unchanged and false is answered.
    bool readRecord(BIStream& in);
    void writeRecord(BOStream& out) const;

    /// Reads one tile instance record of region versions 1 to 7 (regionOrigin
    /// places the offsets of versions 1 and 2). Another version sets the
    /// stream's fail bit and reads nothing. Answers false when the stream failed.
    bool readVersioned(BIStream& in, const Integer3& regionOrigin, std::int32_t regionVersion);

    /// Makes a new tile instance of the tile at position. A uniqueId of 0 takes
    /// a new id. With a null tile the far corner, screen offsets and screen
    /// rectangle are left as they were. The int argument is not used.
    void initTileInstance(std::uint16_t tileId, const Tile* tile, const Integer3& position, std::uint16_t manualGroup,
                          int ignored, std::int32_t uniqueId);
    /// Takes the flags, far corner and screen offsets from the tile again,
    /// keeping the instance's NoShadow (when set) and exit bits. Null does nothing.
    void refreshFromTile(const Tile* tile);
    /// The light copy editors keep: tileId, uniqueId, groups, box and flags;
    /// nothing else changes and nothing is recomputed.
    void copyPlacement(const MapObjectCore& source);
    /// Recomputes screenRect, depthMin and depthMax from the box and the
    /// screen offsets with the global projection.
    void updateScreenExtents();
    /// A count that changes whenever a tile instance's screen rectangle may
    /// have changed (updateScreenExtents or assignment of a tile instance).
    static std::uint64_t tileExtentsEpoch();

    bool isTileInstance() const { return (state & kStateTile) != 0; }

    /// Tile id of a tile instance; for an entity, its index in the World's entity table.
    std::uint16_t tileId = 0;
    /// TileFlag bits. The map's cells keep a copy of a linked tile instance's
    /// flags: change them through MapManager::setTileFlags (or relink).
    std::uint16_t flags = 0;
    /// Near corner of the half-open box, map units.
    Integer3 position;
    /// Far corner of the box (exclusive).
    Integer3 farCorner;
    /// The image's left, top, right, bottom relative to the projected position, pixels.
    Rect screenOffsets;
    std::uint16_t occlusion = 0;
    std::uint16_t autoGroup = 0;
    std::uint16_t underGroup = 0;
    std::uint16_t manualGroup = 0;
    /// 1-based place in the map-wide drawing order; 0 unsorted.
    std::uint32_t drawOrder = 0;
    std::uint8_t state = 0;
    /// The drawing passes' record of this object, or null. Never stored.
    MapRenderLink* renderRecord = nullptr;
    std::int32_t searchStamp = 0;
    /// The projected image rectangle (right and bottom exclusive), pixels.
    Rect screenRect;
    std::int32_t depthMin = 0;
    std::int32_t depthMax = 0;
    std::int32_t uniqueId = 0;
    /// Bit 0 blocks together with flags bit 8 (World::isEntityObstructed).
    std::uint8_t collisionFlags = 0;
    /// The map that has linked the object into its cells, or null. Belongs to
    /// the object's place on that map, so copies do not take it.
    MapManager* map = nullptr;

    /// Nulls the render record's back pointer and forgets the record.
    void detachRenderRecord();

private:
    void copyFieldsFrom(const MapObjectCore& other);
    /// Far corner and screen offsets from the tile's size, foot and image size.
    void placeFromTile(const Tile& tile);
};

/// The size of a standard floor tile, map units.
inline constexpr Integer3 floorTileSize{6, 1, 6};
