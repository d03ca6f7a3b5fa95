// The "<region>" record: a region's tile instances in the map file.

#include <algorithm>
#include <vector>

#include "engine/map/MapFileConstants.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapRegion.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"

namespace {

// The smallest stored instance of the old forms, for the count check.
constexpr std::uint64_t kSmallestOldRecord = 27;
// More instances than any region can sensibly hold; a larger count is damage.
constexpr std::uint32_t kMaxInstances = 1u << 20;

}  // namespace

void MapRegion::write(BOStream& out) const {
    StreamHeader(mapfile::kRegionTag, mapfile::kRegionVersion).write(out);
    // Reading sorts the list for drawing, but each instance gets its id in the
    // order it was read or placed: by id, a level opened and saved unchanged
    // writes its records as they were.
    std::vector<const MapObjectCore*> stored;
    stored.reserve(tiles_.size());
    for (const MapObjectCore* tile : tiles_) {
        if (tile != nullptr) stored.push_back(tile);
    }
    std::stable_sort(stored.begin(), stored.end(),
                     [](const MapObjectCore* a, const MapObjectCore* b) { return a->uniqueId < b->uniqueId; });
    out.writeUInt(static_cast<std::uint32_t>(stored.size()));
    for (const MapObjectCore* tile : stored) tile->writeRecord(out);
}

void MapRegion::read(BIStream& in) {
    clear();
    StreamHeader header;
    header.read(in);
    if (header.tag.compare(String(mapfile::kRegionTag)) != 0 || header.version < 1 ||
        header.version > mapfile::kRegionVersion) {
        reportWarning("map/map_region", 547, "Unknown tile file type");
        in.setState(Stream::kFail);
        return;
    }
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed()) return;
    const std::uint64_t smallest =
        header.version == mapfile::kRegionVersion ? TileInstanceRecord::kSize : kSmallestOldRecord;
    if (!streamlimits::countFits(in, count, smallest, kMaxInstances)) {
        in.setState(Stream::kFail);
        return;
    }

    const Integer3 origin(originX_, originY_, originZ_);
    tiles_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto* tile = new MapObjectCore();
        bool ok = false;
        if (header.version == mapfile::kRegionVersion) {
            ok = tile->readRecord(in);
        } else {
            ok = tile->readVersioned(in, origin, header.version) &&
                 (manager_ == nullptr || !manager_->isEmptyTile(tile->tileId));
        }
        if (!ok) {
            delete tile;
            if (in.failed()) break;
            continue;
        }
        tiles_.push_back(tile);
        if (manager_ != nullptr) manager_->linkTile(tile);
    }
    std::stable_sort(tiles_.begin(), tiles_.end(),
                     [](const MapObjectCore* a, const MapObjectCore* b) { return a->depthMax > b->depthMax; });
    selectedCount_ = 0;
}
