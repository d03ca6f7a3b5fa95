/*
 * Loads and saves the "<tile>" record and derives the shape code from the box size. Reading checks
 * the header, then takes the fields in the order in which write puts them, and leaves the flags
 * for last because only their layout depends on the version. The shape is not stored, so read and
 * the sizing constructor each compute it anew.
 */
#include "engine/map/Tile.h"

#include <iterator>

#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"

namespace {

const char* const kTileTag = "<tile>";

// Indexed by the kind code, so the order has to match TileKind.
const char* const kKindNames[] = {"Wall", "Floor", "Object", "Stair", "Roof"};
const char* const kMaterialNames[] = {"Stone", "Gravel", "Metal", "Wood", "Water", "Snow"};

// Only bit 0 of the stored byte counts: 3 sets the flag, 2 does not.
std::uint16_t lowBit(std::uint8_t byte, std::uint16_t flag) { return (byte & 1u) != 0 ? flag : std::uint16_t{0}; }

/// Reads the flags that follow the material in the given version.
std::uint16_t readFlags(BIStream& in, std::int32_t version) {
    std::uint8_t skipped = 0;
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    // Skipped bytes must still be consumed, or the record that follows in the stream would be read
    // from the wrong place. The caller has already refused versions outside 6 to 10.
    switch (version) {
        case 10: {
            std::uint16_t flags = 0;
            in.readUShort(flags);
            return flags;
        }
        // One byte holds the flags here, so the upper eight bits come out 0.
        case 9:
            in.readByte(first);
            return first;
        case 8:
            in.readByte(skipped).readByte(first);
            return first;
        case 7:
            in.readByte(skipped).readByte(first).readByte(second);
            return lowBit(first, TileFlag::kEthereal) | lowBit(second, TileFlag::kAnimated);
        default:  // 6
            in.readByte(skipped).readByte(first).readByte(skipped).readByte(second);
            return lowBit(first, TileFlag::kEthereal) | lowBit(second, TileFlag::kAnimated);
    }
}

}  // namespace

int classifyTileShape(std::uint8_t x, std::uint8_t y, std::uint8_t z) {
    // Tested first, so that 1, 1, 1 is a cube and not flat.
    if (x == y && y == z) return 5;
    if (y <= 1) return 2;
    if (z < x) return 3;
    if (z > x) return 1;
    // Only sizes with x equal to z get this far. 8, 3, 8 is low (6 < 8), 3, 8, 3 is a column (6 <
    // 8), and 8, 4, 8 passes both tests and answers 0.
    if (2 * y < x) return 2;
    if (2 * x < y) return 4;
    return 0;
}

const char* tileKindName(int kind) {
    // read takes the kind byte unchecked, so a code past the table can arrive here.
    return kind >= 0 && kind < static_cast<int>(std::size(kKindNames)) ? kKindNames[kind] : "";
}

const char* tileMaterialName(int material) {
    return material >= 0 && material < static_cast<int>(std::size(kMaterialNames)) ? kMaterialNames[material] : "";
}

Tile::Tile() = default;

Tile::Tile(const TileSize& size, Point footPosition, Point imageSize, std::uint8_t material)
    : size(size), footPosition(footPosition), imageSize(imageSize), material(material) {
    updateShape();
}

std::size_t Tile::memorySize() const { return sizeof(Tile); }

std::int32_t Tile::read(BIStream& in) {
    StreamHeader header;
    header.read(in);
    if (header.tag != String(kTileTag) || header.version < kOldestVersion || header.version > kVersion) {
        reportWarning("map/tile", 145, "Unknown tile file type");
        in.setState(Stream::kFail);
        return -1;
    }

    in.readByte(size.x).readByte(size.y).readByte(size.z);
    in.readInt(footPosition.x).readInt(footPosition.y);
    in.readInt(imageSize.x).readInt(imageSize.y);
    in.readByte(kind).readByte(material);
    flags = readFlags(in, header.version);
    updateShape();
    // A short record is no tile: the fail bit alone would let a caller that
    // looks only at the answer take zeros for a tile.
    return in.failed() ? -1 : header.version;
}

void Tile::write(BOStream& out) const {
    StreamHeader(String(kTileTag), kVersion).write(out);
    out.writeByte(size.x).writeByte(size.y).writeByte(size.z);
    out.writeInt(footPosition.x).writeInt(footPosition.y);
    out.writeInt(imageSize.x).writeInt(imageSize.y);
    out.writeByte(kind).writeByte(material);
    out.writeUShort(flags);
}
