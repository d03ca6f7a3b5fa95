#pragma once
// A tile: one kind of building block of the map (a piece of wall, floor,
// object, stair or roof). Its metrics are shared by every placed instance;
// its pictures are a separate TileData that only the code drawing tiles loads.
// A tile file (".til" under "tiles/") holds a "<tile>" record followed by a
// "<tiledata>" record.

#include <cstddef>
#include <cstdint>

#include "engine/image/Rect.h"
#include "engine/map/TileFlags.h"
#include "engine/math/Integer3.h"
#include "engine/object/Object.h"
#include "engine/string/String.h"

class BIStream;
class BOStream;

/// A tile's box extent in map units.
struct TileSize {
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t z = 0;

    constexpr bool operator==(const TileSize&) const = default;
};

enum class TileKind : std::uint8_t { Wall = 0, Floor = 1, Object = 2, Stair = 3, Roof = 4 };
enum class TileMaterial : std::uint8_t { Stone = 0, Gravel = 1, Metal = 2, Wood = 3, Water = 4, Snow = 5 };

/// The shape code of a box size: 5 cube, 2 flat or low, 3 longer on x, 1
/// longer on z, 4 tall column, 0 otherwise.
int classifyTileShape(std::uint8_t x, std::uint8_t y, std::uint8_t z);

/// "Wall", "Floor", ...; "" for a code without a name.
const char* tileKindName(int kind);
/// "Stone", "Gravel", ...; "" for a code without a name.
const char* tileMaterialName(int material);

class Tile : public Object {
public:
    static constexpr std::int32_t kVersion = 10;
    static constexpr std::int32_t kOldestVersion = 6;

    /// Everything zero, empty name, shape 0.
    Tile();
    /// Flags and kind 0, empty name, shape computed from the size.
    Tile(const TileSize& size, Point footPosition, Point imageSize, std::uint8_t material);

    std::size_t memorySize() const override;

    /// Reads a "<tile>" record of versions 6 to 10. Answers the version, or -1
    /// when the header is refused (warning, fail bit, tile unchanged) or the
    /// stream failed part-way (fields keep what was read).
    std::int32_t read(BIStream& in);
    /// Writes the version 10 record.
    void write(BOStream& out) const;

    /// Recomputes the shape from the size.
    void updateShape() { shape = classifyTileShape(size.x, size.y, size.z); }
    /// The size as map units.
    Integer3 sizeVector() const { return Integer3(size.x, size.y, size.z); }

    std::uint16_t flags = 0;
    std::int32_t shape = 0;
    String name;
    TileSize size;
    /// The point of the image that lies on the tile's map position, pixels.
    Point footPosition;
    Point imageSize;
    std::uint8_t kind = 0;
    std::uint8_t material = 0;
};
