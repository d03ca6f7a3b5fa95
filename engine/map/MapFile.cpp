// The "<mapManager>" record: a mission's whole tile map (lighting colours,
// play area, tile table, bounds, regions and group tables) as the first chunk
// of the World's mission and saved-game files. Written as version 50; every
// version from 1 is read. Also the loading of one tile from its own file,
// with the two fallback tiles.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/file/File.h"
#include "engine/map/FallbackTiles.h"
#include "engine/map/MapFileConstants.h"
#include "engine/map/MapManager.h"
#include "engine/map/Tile.h"
#include "engine/math/Saturate.h"
#include "engine/render/Render.h"
#include "engine/report/ErrorReporter.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"

namespace {

constexpr const char* kMapTag = "<mapManager>";
constexpr std::int32_t kMapVersion = 50;

// The versions at which fields appeared.
constexpr std::int32_t kColoursVersion = 12;      // colours and light direction
constexpr std::int32_t kStoredTilesVersion = 12;  // "<tile>" records in the map
constexpr std::int32_t kObjectTotalVersion = 16;
constexpr std::int32_t kPlayAreaVersion = 18;

/// The play area's y values, written and never read.
constexpr std::int32_t kPlayAreaHeight = 128;

/// Tile ids are 16-bit.
constexpr std::uint64_t kMaxTileFiles = 65536;
constexpr std::uint64_t kSmallestName = 4;
/// The smallest "<region>" record: its header with a one-digit version and a count.
constexpr std::uint64_t kSmallestRegion = 9 + 2 + 4;

const String& noTileName() {
    static const String name(fallbacktiles::kNoTilePath);
    return name;
}

const String& corruptTileName() {
    static const String name(fallbacktiles::kCorruptTilePath);
    return name;
}

void writeColor(BOStream& out, const ColorVector& c) { out.writeFloat(c.r).writeFloat(c.g).writeFloat(c.b); }

void readColor(BIStream& in, ColorVector& c) { in.readFloat(c.r).readFloat(c.g).readFloat(c.b); }

void writeBox(BOStream& out, const Box3& b) {
    out.writeInt(b.x0).writeInt(b.y0).writeInt(b.z0).writeInt(b.x1).writeInt(b.y1).writeInt(b.z1);
}

void readBox(BIStream& in, Box3& b) {
    in.readInt(b.x0).readInt(b.y0).readInt(b.z0).readInt(b.x1).readInt(b.y1).readInt(b.z1);
}

/// True when the bounds give a grid the map can hold (an empty grid included).
bool gridFits(const Box3& box) {
    const std::int64_t x0 = std::int64_t{box.x0} >> 8;
    const std::int64_t z0 = std::int64_t{box.z0} >> 8;
    const std::int64_t x1 = (std::int64_t{box.x1} + 255) >> 8;
    const std::int64_t z1 = (std::int64_t{box.z1} + 255) >> 8;
    if (x1 <= x0 || z1 <= z0) return true;
    if (x0 < -mapfile::kMaxGridCoordinate || z0 < -mapfile::kMaxGridCoordinate) return false;
    if (x1 > mapfile::kMaxGridCoordinate || z1 > mapfile::kMaxGridCoordinate) return false;
    return (x1 - x0) * (z1 - z0) <= mapfile::kMaxRegions;
}

/// base + trunc(done / total x span); the whole span when there is no total.
std::int32_t scaledProgress(std::int64_t done, std::int64_t total, std::int32_t base, std::int32_t span) {
    if (total <= 0) return saturateToInt32(std::int64_t{base} + span);
    const double part = static_cast<double>(done) / static_cast<double>(total) * static_cast<double>(span);
    return saturateToInt32(std::int64_t{base} + static_cast<std::int64_t>(part));
}

std::uint32_t instanceCount(const MapRegion& region) {
    std::uint32_t count = 0;
    for (const MapObjectCore* tile : region.tiles()) {
        if (tile != nullptr) ++count;
    }
    return count;
}

/// A tile read from its own file; an empty tile when the file cannot be
/// opened or read.
Ref<Tile> readTileFile(const MapManager& map, const String& name) {
    Ref<Tile> tile = makeRef<Tile>();
    if (Ref<File> file = map.openTileStream(name)) {
        BIStream in(true, file.get());
        // A half-read tile is no tile: the sizes it got would be taken as real.
        if (in.good() && tile->read(in) < 0) tile = makeRef<Tile>();
    }
    return tile;
}

}  // namespace

// ---- Writing ----------------------------------------------------------------

bool MapManager::write(BOStream& out, Status* status, std::int32_t progressBase, std::int32_t progressSpan,
                       std::int32_t progressTotal) {
    // Every stored tile record must be loaded; a fallback tile renames its
    // entry, so this happens before the names are written.
    for (std::size_t id = 1; id < tiles_.size() && id < tileFiles_.size(); ++id) {
        if (!tiles_[id]) loadTile(static_cast<std::uint16_t>(id));
    }

    StreamHeader(String(kMapTag), kMapVersion).write(out);
    writeColor(out, ambientColor_);
    writeColor(out, lightColor_);
    out.writeFloat(lightDirection_.x).writeFloat(lightDirection_.y).writeFloat(lightDirection_.z);
    const Box3 area(MapProjection::truncate(playArea_[0] * 4.0f), kPlayAreaHeight,
                    MapProjection::truncate(playArea_[1] * 4.0f), MapProjection::truncate(playArea_[2] * 4.0f),
                    kPlayAreaHeight, MapProjection::truncate(playArea_[3] * 4.0f));
    writeBox(out, area);

    out.writeUInt(static_cast<std::uint32_t>(tileFiles_.size()));
    for (const String& name : tileFiles_) out.writeString(name);
    for (std::size_t id = 1; id < tileFiles_.size(); ++id) {
        const Tile* tile = id < tiles_.size() ? tiles_[id].get() : nullptr;
        // A tile that could not be loaded at all is stored empty, keeping
        // one record per id.
        if (tile != nullptr) {
            tile->write(out);
        } else {
            Tile().write(out);
        }
    }

    const std::int32_t regionCount = gridRegionCount();
    std::uint64_t total = 0;
    for (std::int32_t i = 0; i < regionCount && static_cast<std::size_t>(i) < regions_.size(); ++i) {
        if (const MapRegion* region = regions_[static_cast<std::size_t>(i)].get()) total += instanceCount(*region);
    }
    out.writeUInt(static_cast<std::uint32_t>(total));
    if (status != nullptr) status->setText("Writing...");

    writeBox(out, bounds_);
    out.writeUInt(static_cast<std::uint32_t>(regionCount));
    std::uint64_t sum = 0;
    for (std::int32_t i = 0; i < regionCount; ++i) {
        const MapRegion* region =
            static_cast<std::size_t>(i) < regions_.size() ? regions_[static_cast<std::size_t>(i)].get() : nullptr;
        if (region != nullptr) {
            region->write(out);
            sum += instanceCount(*region);
        } else {
            // A missing grid entry is stored as an empty region.
            StreamHeader(String(mapfile::kRegionTag), mapfile::kRegionVersion).write(out);
            out.writeUInt(0);
        }
        if (status != nullptr) {
            status->setProgress(scaledProgress(static_cast<std::int64_t>(sum), static_cast<std::int64_t>(total),
                                               progressBase, progressSpan),
                                progressTotal);
        }
    }
    writeGroups(out);
    return !out.failed();
}

// ---- Reading ----------------------------------------------------------------

bool MapManager::read(BIStream& in, Status* status, std::int32_t progressBase, std::int32_t progressSpan,
                      std::int32_t progressTotal) {
    StreamHeader header;
    header.read(in);
    if (header.tag.compare(String(kMapTag)) != 0 || header.version < 1 || header.version > kMapVersion) {
        reportWarning("map/map_file", 38, "Unknown tile file type");
        in.setState(Stream::kFail);
        return false;
    }
    if (header.version < kMapVersion) return readBody(header, in, status, kMapVersion);
    const ReadProgressScale scale{progressBase, progressSpan, progressTotal};
    return readRecordBody(header, in, status, &scale);
}

bool MapManager::readBody(const StreamHeader& header, BIStream& in, Status* status, std::int32_t /*ignored*/) {
    // The World's reader of old missions builds the header itself.
    if (header.version < 1 || header.version > kMapVersion) {
        reportWarning("map/map_file", 38, "Unknown tile file type");
        in.setState(Stream::kFail);
        return false;
    }
    return readRecordBody(header, in, status, nullptr);
}

bool MapManager::readRecordBody(const StreamHeader& header, BIStream& in, Status* status,
                                const ReadProgressScale* scale) {
    const std::int32_t version = header.version;
    if (version >= kColoursVersion) {
        readColor(in, ambientColor_);
        readColor(in, lightColor_);
        // The direction is stored but not taken back: the map keeps its own.
        Vector3 direction;
        in.readFloat(direction.x).readFloat(direction.y).readFloat(direction.z);
    }
    if (version >= kPlayAreaVersion) {
        Box3 area;
        readBox(in, area);
        if (!in.failed()) setPlayArea(area);
    }

    // The tile table. Entry 0 (the empty name and the empty tile) is kept
    // whatever the record holds, so ids 0 always mean "no tile".
    std::uint32_t nameCount = 0;
    in.readUInt(nameCount);
    const bool countOk =
        !in.failed() && nameCount >= 1 && streamlimits::countFits(in, nameCount, kSmallestName, kMaxTileFiles);
    if (!countOk) {
        in.setState(Stream::kFail);
        nameCount = 1;
    }
    tileFiles_.assign(nameCount, String());
    for (std::uint32_t id = 0; id < nameCount && !in.failed(); ++id) in.readString(tileFiles_[id]);
    // Entry 0 is the empty name in every map.
    tileFiles_[0] = String();
    tiles_.clear();
    tiles_.resize(nameCount);
    tiles_[0] = makeRef<Tile>();
    for (std::uint32_t id = 1; id < nameCount; ++id) {
        if (version >= kStoredTilesVersion) {
            tiles_[id] = makeRef<Tile>();
            // A failed read fails the stream; later tiles stay empty.
            if (!in.failed()) tiles_[id]->read(in);
        } else {
            tiles_[id] = readTileFile(*this, tileFiles_[id]);
        }
    }
    if (!countOk) return false;

    resetSpriteTable();

    std::uint32_t objectTotal = 1;
    if (version >= kObjectTotalVersion) in.readUInt(objectTotal);

    {
        // Taken out of the grid first, as freeContents does.
        std::vector<std::unique_ptr<MapRegion>> dying = std::move(regions_);
        regions_.clear();
    }
    // The drawing passes' records pointed at the instances just destroyed.
    rebuildRenderLists();

    // The stored bounds are kept as they are, origin included: instances hold
    // absolute positions, so the grid must be the one they were saved in.
    Box3 bounds;
    readBox(in, bounds);
    if (in.failed()) return false;
    if (!gridFits(bounds)) {
        reportWarning("map/map_file", 120, "Map bounds (%d, %d)-(%d, %d) are outside the region grid's range",
                      bounds.x0, bounds.z0, bounds.x1, bounds.z1);
        in.setState(Stream::kFail);
        return false;
    }
    setBounds(bounds);

    std::uint32_t regionCount = 0;
    in.readUInt(regionCount);
    if (in.failed()) return false;
    if (static_cast<std::int64_t>(regionCount) != gridRegionCount()) return false;
    if (!streamlimits::countFits(in, regionCount, kSmallestRegion, static_cast<std::uint64_t>(mapfile::kMaxRegions))) {
        in.setState(Stream::kFail);
        return false;
    }
    regions_.resize(regionCount);
    createMissingRegions();

    std::uint64_t sum = 0;
    for (const auto& region : regions_) {
        // After a failure every further region would only warn again.
        if (in.failed()) break;
        region->read(in);
        sum += instanceCount(*region);
        if (status == nullptr) continue;
        if (scale != nullptr) {
            status->setProgress(scaledProgress(static_cast<std::int64_t>(sum), objectTotal, scale->base, scale->span),
                                scale->total);
        } else {
            status->setProgress(saturateToInt32(static_cast<std::int64_t>(sum)), saturateToInt32(objectTotal));
        }
    }
    if (in.failed()) return false;

    readGroups(in, version);
    if (!in.good()) return false;
    // The render builds the new tiles' images before the first frame shows them.
    if (render_) render_->prepare(status);
    return true;
}

// ---- Loading one tile -------------------------------------------------------

bool MapManager::loadTile(std::uint16_t tileId) {
    if (tileId == 0 || tileId >= tiles_.size() || tileId >= tileFiles_.size()) return false;
    tiles_[tileId].reset();

    Ref<File> file = openTileStream(tileFiles_[tileId]);
    if (!file) {
        tileFiles_[tileId] = noTileName();
        file = openTileStream(tileFiles_[tileId]);
        if (!file) {
            reportWarning("map/map_file", 197, "Tile file could not be opened");
            return false;
        }
    }
    Ref<Tile> tile = makeRef<Tile>();
    {
        BIStream in(true, file.get());
        if (in.good() && tile->read(in) >= 0 && in.good()) {
            tiles_[tileId] = std::move(tile);
            return true;
        }
    }

    tileFiles_[tileId] = corruptTileName();
    file = openTileStream(tileFiles_[tileId]);
    if (!file) {
        reportWarning("map/map_file", 219, "Tile file could not be opened");
        return false;
    }
    tile = makeRef<Tile>();
    BIStream in(true, file.get());
    if (tile->read(in) < 0) {
        // The fallback itself is damaged: no tile rather than a made-up one.
        reportWarning("map/map_file", 223, "Tile file could not be read");
        return false;
    }
    tiles_[tileId] = std::move(tile);
    return true;
}
