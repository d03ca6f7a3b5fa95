/*
 * Moves map objects between three forms: the 56-byte little-endian record, the older versioned
 * stream layouts and the live object, and derives the live object's screen rectangle and depth
 * keys. Stored bytes pass through TileInstanceRecord, which carries no id, state or render link;
 * fromRecord resets those and takes a fresh id. The derived fields are a cache: code that changes
 * the box or the screen offsets has to run updateScreenExtents afterwards. One counter shared by
 * all objects tells outsiders when a tile's extents may have changed.
 */
#include "engine/map/MapObjectCore.h"

#include "engine/map/MapProjection.h"
#include "engine/map/Tile.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

// --- the stored record -------------------------------------------------------

namespace {

// Neither this cursor nor RecordWriter checks bounds. The callers pass arrays of kSize bytes and
// take fields adding up to exactly that: 4 for id and flags, 24 for the corners, 16 for the
// offsets, 8 for the groups and occlusion, 4 for the draw order.
class RecordReader {
public:
    explicit RecordReader(const std::uint8_t* bytes) : bytes_(bytes) {}
    std::uint16_t u16() {
        const std::uint16_t v = static_cast<std::uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return v;
    }
    std::uint32_t u32() {
        // Each byte is widened to unsigned before its shift, because a byte of 0x80 or more
        // shifted by 24 would not fit a signed int.
        const std::uint32_t v = std::uint32_t{bytes_[at_]} | std::uint32_t{bytes_[at_ + 1]} << 8 |
                                std::uint32_t{bytes_[at_ + 2]} << 16 | std::uint32_t{bytes_[at_ + 3]} << 24;
        at_ += 4;
        return v;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

private:
    const std::uint8_t* bytes_;
    std::size_t at_ = 0;
};

class RecordWriter {
public:
    explicit RecordWriter(std::uint8_t* bytes) : bytes_(bytes) {}
    void u16(std::uint16_t v) {
        // The cast keeps only the low byte, so 0x1234 is stored as 0x34, 0x12 on any host.
        bytes_[at_++] = static_cast<std::uint8_t>(v);
        bytes_[at_++] = static_cast<std::uint8_t>(v >> 8);
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_[at_++] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }

private:
    std::uint8_t* bytes_;
    std::size_t at_ = 0;
};

void readRect(BIStream& in, Rect& r) { in.readInt(r.left).readInt(r.top).readInt(r.right).readInt(r.bottom); }

void readInteger3(BIStream& in, Integer3& v) { in.readInt(v.x).readInt(v.y).readInt(v.z); }

}  // namespace

TileInstanceRecord TileInstanceRecord::fromBytes(const std::uint8_t (&bytes)[kSize]) {
    RecordReader r(bytes);
    TileInstanceRecord record;
    record.tileId = r.u16();
    record.flags = r.u16();
    // One field per statement: the order of function arguments is unspecified.
    record.position.x = r.i32();
    record.position.y = r.i32();
    record.position.z = r.i32();
    record.farCorner.x = r.i32();
    record.farCorner.y = r.i32();
    record.farCorner.z = r.i32();
    record.screenOffsets.left = r.i32();
    record.screenOffsets.top = r.i32();
    record.screenOffsets.right = r.i32();
    record.screenOffsets.bottom = r.i32();
    record.occlusion = r.u16();
    record.autoGroup = r.u16();
    record.underGroup = r.u16();
    record.manualGroup = r.u16();
    record.drawOrder = r.u32();
    return record;
}

// Order and widths must match fromBytes field for field. The fields must also fill all of kSize,
// because write sends the whole array and does not clear it first.
void TileInstanceRecord::toBytes(std::uint8_t (&bytes)[kSize]) const {
    RecordWriter w(bytes);
    w.u16(tileId);
    w.u16(flags);
    w.i32(position.x);
    w.i32(position.y);
    w.i32(position.z);
    w.i32(farCorner.x);
    w.i32(farCorner.y);
    w.i32(farCorner.z);
    w.i32(screenOffsets.left);
    w.i32(screenOffsets.top);
    w.i32(screenOffsets.right);
    w.i32(screenOffsets.bottom);
    w.u16(occlusion);
    w.u16(autoGroup);
    w.u16(underGroup);
    w.u16(manualGroup);
    w.u32(drawOrder);
}

bool TileInstanceRecord::read(BIStream& in) {
    std::uint8_t bytes[kSize];
    in.read(bytes, kSize);
    // Tested before decoding, since a short read need not have filled the buffer.
    if (in.failed()) return false;
    *this = fromBytes(bytes);
    return true;
}

void TileInstanceRecord::write(BOStream& out) const {
    std::uint8_t bytes[kSize];
    toBytes(bytes);
    out.write(bytes, kSize);
}

// --- MapObjectCore -----------------------------------------------------------

std::int32_t MapObjectCore::lastUniqueId = 0;

// All objects draw from this one counter. After 2147483647 comes -2147483648, so ids can be
// negative and a larger id is not proof of a later object.
std::int32_t MapObjectCore::newUniqueId() {
    // Wraps instead of overflowing after 2^31 ids.
    lastUniqueId = static_cast<std::int32_t>(static_cast<std::uint32_t>(lastUniqueId) + 1u);
    return lastUniqueId;
}

// The members start from their default initialisers, so the render record and the map stay null;
// copyFieldsFrom touches neither. The extents epoch does not advance here.
MapObjectCore::MapObjectCore(const MapObjectCore& other) { copyFieldsFrom(other); }

namespace {
// Counts possible changes, not real ones: recomputing an identical rectangle still advances it, so
// only a difference between two readings means anything.
std::uint64_t tileExtentsChanges = 0;
}  // namespace

std::uint64_t MapObjectCore::tileExtentsEpoch() { return tileExtentsChanges; }

MapObjectCore& MapObjectCore::operator=(const MapObjectCore& other) {
    if (this == &other) return *this;
    // Tested before the copy overwrites state, so that a tile instance turning into something else
    // counts as well as the reverse.
    if (isTileInstance() || other.isTileInstance()) ++tileExtentsChanges;
    copyFieldsFrom(other);
    return *this;
}

MapObjectCore::~MapObjectCore() { detachRenderRecord(); }

// Leaves out renderRecord and map, which tie an object to its own drawing record and cells. The
// unique id is copied, so source and copy share it. A new field must be added here by hand or
// copies will lack it.
void MapObjectCore::copyFieldsFrom(const MapObjectCore& other) {
    tileId = other.tileId;
    flags = other.flags;
    position = other.position;
    farCorner = other.farCorner;
    screenOffsets = other.screenOffsets;
    occlusion = other.occlusion;
    autoGroup = other.autoGroup;
    underGroup = other.underGroup;
    manualGroup = other.manualGroup;
    drawOrder = other.drawOrder;
    state = other.state;
    searchStamp = other.searchStamp;
    screenRect = other.screenRect;
    depthMin = other.depthMin;
    depthMax = other.depthMax;
    uniqueId = other.uniqueId;
    collisionFlags = other.collisionFlags;
}

void MapObjectCore::detachRenderRecord() {
    // The back pointer is cleared only while it still names this object, so a record since given
    // to another object keeps its link.
    if (renderRecord != nullptr && renderRecord->object == this) renderRecord->object = nullptr;
    renderRecord = nullptr;
}

void MapObjectCore::fromRecord(const TileInstanceRecord& record) {
    tileId = record.tileId;
    flags = record.flags;
    position = record.position;
    farCorner = record.farCorner;
    screenOffsets = record.screenOffsets;
    occlusion = record.occlusion;
    autoGroup = record.autoGroup;
    underGroup = record.underGroup;
    manualGroup = record.manualGroup;
    drawOrder = record.drawOrder;
    // Set before updateScreenExtents, which advances the epoch only for tile instances. Plain
    // assignment also drops the selected, intersecting and overlay bits.
    state = kStateTile;
    detachRenderRecord();
    searchStamp = 0;
    uniqueId = newUniqueId();
    updateScreenExtents();
}

TileInstanceRecord MapObjectCore::toRecord() const {
    TileInstanceRecord record;
    record.tileId = tileId;
    record.flags = flags;
    record.position = position;
    record.farCorner = farCorner;
    record.screenOffsets = screenOffsets;
    record.occlusion = occlusion;
    record.autoGroup = autoGroup;
    record.underGroup = underGroup;
    record.manualGroup = manualGroup;
    record.drawOrder = drawOrder;
    return record;
}

bool MapObjectCore::readRecord(BIStream& in) {
    TileInstanceRecord record;
    if (!record.read(in)) return false;
    fromRecord(record);
    return true;
}

void MapObjectCore::writeRecord(BOStream& out) const { toRecord().write(out); }

bool MapObjectCore::readVersioned(BIStream& in, const Integer3& regionOrigin, std::int32_t regionVersion) {
    if (regionVersion < kOldestRecordVersion || regionVersion > kNewestOldRecordVersion) {
        in.setState(Stream::kFail);
        return false;
    }
    searchStamp = 0;
    uniqueId = newUniqueId();
    // Unlike fromRecord, this keeps the other state bits, and the render record stays attached.
    state |= kStateTile;
    // Older layouts lack these three fields. Zeroing them first keeps a reused object from holding
    // old values; the reads below overwrite those the version has.
    underGroup = 0;
    manualGroup = 0;
    drawOrder = 0;

    std::uint8_t skipped = 0;
    if (regionVersion <= 2) {
        std::uint8_t offset[3] = {};
        std::uint8_t size[3] = {};
        in.readUShort(tileId);
        in.readByte(offset[0]).readByte(offset[1]).readByte(offset[2]);
        in.readUShort(autoGroup);
        in.readByte(skipped);
        in.readByte(size[0]).readByte(size[1]).readByte(size[2]);
        readRect(in, screenOffsets);
        // Versions 1 and 2 store the box as unsigned bytes relative to the region. Origin (100, 0,
        // 200), offset (6, 0, 12) and size (6, 1, 6) give position (106, 0, 212) and far corner
        // (112, 1, 218).
        position = regionOrigin + Integer3(offset[0], offset[1], offset[2]);
        farCorner = position + Integer3(size[0], size[1], size[2]);
        flags = 0;
        occlusion = 0;
    } else {
        std::uint8_t lowFlags = 0;
        in.readUShort(tileId);
        // Only one byte of flags is stored here, so the upper eight bits become 0.
        in.readByte(lowFlags);
        flags = lowFlags;
        readInteger3(in, position);
        readInteger3(in, farCorner);
        readRect(in, screenOffsets);
        if (regionVersion >= 7) {
            in.readUShort(occlusion);
        } else {
            // Before version 7 a single byte stands in this place. It is consumed to keep the
            // following fields aligned and its value is dropped.
            in.readByte(skipped);
            occlusion = 0;
        }
        in.readUShort(autoGroup);
        // The stream order is not the order in which the fields were introduced: version 5 has
        // underGroup and drawOrder with no manualGroup between them.
        if (regionVersion >= 4) in.readUShort(underGroup);
        if (regionVersion >= 6) in.readUShort(manualGroup);
        if (regionVersion >= 5) in.readUInt(drawOrder);
    }
    updateScreenExtents();
    // Failure is tested only here, so on false the object has already been changed, unlike with
    // readRecord.
    return !in.failed();
}

// Needs position to be set already. The foot is the image point that lands on the projected
// position: a 40 by 36 image with its foot at (20, 30) gets offsets -20, -30, 20, 6.
void MapObjectCore::placeFromTile(const Tile& tile) {
    farCorner = position + tile.sizeVector();
    const Point foot = tile.footPosition;
    screenOffsets.left = Integer3::wrapSub(0, foot.x);
    screenOffsets.top = Integer3::wrapSub(0, foot.y);
    screenOffsets.right = Integer3::wrapSub(tile.imageSize.x, foot.x);
    screenOffsets.bottom = Integer3::wrapSub(tile.imageSize.y, foot.y);
}

void MapObjectCore::initTileInstance(std::uint16_t tileId, const Tile* tile, const Integer3& position,
                                     std::uint16_t manualGroup, int /*ignored*/, std::int32_t uniqueId) {
    this->tileId = tileId;
    this->position = position;
    this->manualGroup = manualGroup;
    autoGroup = 0;
    underGroup = 0;
    occlusion = 0;
    drawOrder = 0;
    detachRenderRecord();
    searchStamp = 0;
    state = kStateTile;
    flags = 0;
    // An id of 0 therefore cannot be assigned on purpose.
    this->uniqueId = uniqueId != 0 ? uniqueId : newUniqueId();
    if (tile == nullptr) return;
    flags = tile->flags;
    placeFromTile(*tile);
    updateScreenExtents();
}

void MapObjectCore::refreshFromTile(const Tile* tile) {
    if (tile == nullptr) return;
    const std::uint16_t kept = flags & (TileFlag::kNoShadow | TileFlag::kExit);
    // The tile's own exit bit is masked out, so the instance alone decides it. NoShadow ends up
    // set when either the tile or the instance has it.
    flags = static_cast<std::uint16_t>((tile->flags & ~TileFlag::kExit) | kept);
    placeFromTile(*tile);
    updateScreenExtents();
}

// The screen rectangle and depth keys go on describing the old box until updateScreenExtents runs.
void MapObjectCore::copyPlacement(const MapObjectCore& source) {
    tileId = source.tileId;
    uniqueId = source.uniqueId;
    autoGroup = source.autoGroup;
    manualGroup = source.manualGroup;
    position = source.position;
    farCorner = source.farCorner;
    flags = source.flags;
}

// Projects with the same formula as MapProjection::worldToScreenInt but without adding the screen
// offset, so scrolling the origin does not make the rectangles stale. A change of unit or scale
// does.
void MapObjectCore::updateScreenExtents() {
    if (isTileInstance()) ++tileExtentsChanges;
    const MapProjection& projection = MapProjection::global();
    const std::int64_t unit = projection.unit();
    const float scale = projection.scale();
    // 64-bit products: a position read from a file may hold any value.
    const float a = static_cast<float>(-(position.x * unit));
    const float b = static_cast<float>(-(position.z * unit));
    const float c = -(static_cast<float>(position.y) * scale);
    // With unit 8 and scale 10, position (3, 2, 1) gives a = -24, b = -8, c = -20, hence sx = 32
    // and sy = -52.
    const std::int32_t sx = MapProjection::truncate(2.0f * b - 2.0f * a);
    const std::int32_t sy = MapProjection::truncate(b + c + a);
    screenRect.left = Integer3::wrapAdd(screenOffsets.left, sx);
    screenRect.top = Integer3::wrapAdd(screenOffsets.top, sy);
    screenRect.right = Integer3::wrapAdd(screenOffsets.right, sx);
    screenRect.bottom = Integer3::wrapAdd(screenOffsets.bottom, sy);

    const float nearSum = static_cast<float>(std::int64_t{position.x} + position.z);
    const float farSum = static_cast<float>(std::int64_t{farCorner.x} + farCorner.z);
    // The near corner is paired with the top and the far corner with the bottom, which gives the
    // two extremes of the key over the box. A box from (0, 0, 0) to (6, 1, 6) gives about -6.67
    // and 97.98 before truncation.
    depthMin = MapProjection::truncate((nearSum - static_cast<float>(farCorner.y) * kDepthHeightFactor) * kDepthScale);
    depthMax = MapProjection::truncate((farSum - static_cast<float>(position.y) * kDepthHeightFactor) * kDepthScale);
}
