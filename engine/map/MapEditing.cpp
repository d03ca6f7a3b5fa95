// The level editor's operations on tile instances: placing, the selection,
// the clipboard, removing, the overlap check, and the clean-ups of the tile
// table. Undo steps keep copies of MapObjectCore records and find the
// instances again by their unique id.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/filemanager/FileManager.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapSearch.h"
#include "engine/map/Tile.h"
#include "engine/status/Status.h"

namespace {

constexpr std::int32_t kMaxGroundCoordinate = 65536;

bool isSelected(const MapObjectCore& tile) { return (tile.state & MapObjectCore::kStateSelected) != 0; }

void setSelected(MapObjectCore& tile, bool selected) {
    if (selected) {
        tile.state |= MapObjectCore::kStateSelected;
    } else {
        tile.state &= static_cast<std::uint8_t>(~MapObjectCore::kStateSelected);
    }
}

bool sameBox(const MapObjectCore& a, const MapObjectCore& b) {
    return a.position == b.position && a.farCorner == b.farCorner;
}

/// Unlinks and deletes the instance in a slot of the region's list, leaving
/// the slot null (the caller compacts).
void deleteSlot(MapManager& map, MapRegion& region, std::size_t slot) {
    MapObjectCore*& tile = region.tiles()[slot];
    map.unlinkTile(tile);
    map.forgetDrawnObject(tile);
    delete tile;
    tile = nullptr;
}

/// A selected instance put down: an unselected instance of the region with
/// exactly its box is replaced by it (kept in the replaced-tile list).
void dropSelected(MapManager& map, MapRegion& region, std::size_t slot) {
    std::vector<MapObjectCore*>& tiles = region.tiles();
    const MapObjectCore* dropped = tiles[slot];
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const MapObjectCore* other = tiles[i];
        if (other == nullptr || other == dropped || isSelected(*other) || !sameBox(*other, *dropped)) continue;
        map.pushReplacedTile(*other);
        deleteSlot(map, region, i);
        return;
    }
}

/// The intersection check of one instance against the whole map; true when
/// it overlaps anything (both then carry the intersecting bit).
bool checkOverlap(MapManager& map, MapObjectCore& tile) {
    CheckIntersect check;
    check.setBox(
        Box3(tile.position.x, tile.position.y, tile.position.z, tile.farCorner.x, tile.farCorner.y, tile.farCorner.z));
    check.includeTrellis = 1;
    check.includeEthereal = 1;
    check.subject = &tile;
    // The instance carries the stamp first so that it never meets itself.
    tile.searchStamp = check.stamp;
    tile.state &= static_cast<std::uint8_t>(~MapObjectCore::kStateIntersecting);
    map.runSearch(check);
    return check.count > 0;
}

std::int32_t checkRegionOverlaps(MapManager& map, MapRegion& region) {
    std::int32_t count = 0;
    for (MapObjectCore* tile : region.tiles()) {
        if (tile != nullptr && checkOverlap(map, *tile)) ++count;
    }
    return count;
}

enum class ListAction { Toggle, Deselect };

/// Toggles or deselects the instances whose unique id is in the list (each
/// list entry in order); answers the number deselected. One index of every
/// instance by id serves the whole list, so the work stays linear in the
/// list and the map rather than their product.
std::int32_t applyToListed(MapManager& map, const std::vector<MapObjectCore>& list, ListAction action) {
    struct ListedSlot {
        std::int32_t id;
        std::uint32_t region;
        std::uint32_t slot;
    };
    const auto& regions = map.regions();
    std::vector<ListedSlot> slots;
    for (std::size_t r = 0; r < regions.size(); ++r) {
        if (!regions[r]) continue;
        const std::vector<MapObjectCore*>& tiles = regions[r]->tiles();
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            if (tiles[i] != nullptr)
                slots.push_back({tiles[i]->uniqueId, static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(i)});
        }
    }
    // Stable: instances sharing an id keep region and slot order.
    std::stable_sort(slots.begin(), slots.end(), [](const ListedSlot& a, const ListedSlot& b) { return a.id < b.id; });
    std::vector<std::int32_t> selected(regions.size(), 0);
    std::vector<std::int32_t> changed(regions.size(), 0);
    for (std::size_t r = 0; r < regions.size(); ++r) {
        if (regions[r]) selected[r] = regions[r]->selectedCount();
    }
    for (const MapObjectCore& entry : list) {
        auto found = std::lower_bound(slots.begin(), slots.end(), entry.uniqueId,
                                      [](const ListedSlot& slot, std::int32_t id) { return slot.id < id; });
        for (; found != slots.end() && found->id == entry.uniqueId; ++found) {
            MapRegion& region = *regions[found->region];
            MapObjectCore* tile = region.tiles()[found->slot];
            // Null when an earlier drop replaced it.
            if (tile == nullptr) continue;
            if (isSelected(*tile)) {
                dropSelected(map, region, found->slot);
                setSelected(*tile, false);
                if (action == ListAction::Toggle) --selected[found->region];
                ++changed[found->region];
            } else if (action == ListAction::Toggle) {
                setSelected(*tile, true);
                ++selected[found->region];
            }
        }
    }
    std::int32_t total = 0;
    for (std::size_t r = 0; r < regions.size(); ++r) {
        if (!regions[r]) continue;
        regions[r]->compactTiles();
        regions[r]->setSelectedCount(action == ListAction::Toggle ? selected[r] : selected[r] - changed[r]);
        total += changed[r];
    }
    return total;
}

/// Removes every selected instance, appending copies to out when given.
void removeSelected(MapManager& map, std::vector<MapObjectCore>* out) {
    for (const auto& region : map.regions()) {
        if (!region) continue;
        std::vector<MapObjectCore*>& tiles = region->tiles();
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            if (tiles[i] == nullptr || !isSelected(*tiles[i])) continue;
            if (out != nullptr) out->push_back(*tiles[i]);
            deleteSlot(map, *region, i);
        }
        region->compactTiles();
        region->setSelectedCount(0);
    }
}

}  // namespace

// ---- Placing ----------------------------------------------------------------

void MapManager::placeTile(const MapObjectCore& source, const Integer3& offset, bool select) {
    Integer3 p = source.position + offset;
    const Box3& b = bounds_;
    if (!(b.x0 <= p.x && p.x < b.x1 && b.y0 <= p.y && p.y < b.y1 && b.z0 <= p.z && p.z < b.z1)) return;
    // Ground positions stay within 0 to 65536, the range the grid's stored
    // extents allow, whatever the bounds say.
    p.x = std::clamp(p.x, 0, kMaxGroundCoordinate);
    p.z = std::clamp(p.z, 0, kMaxGroundCoordinate);
    MapRegion* region = getRegionAt(p.x, p.z);
    if (region == nullptr) return;

    const Tile* tile = source.tileId == 0 ? nullptr : getLoadedTile(source.tileId);
    auto instance = std::make_unique<MapObjectCore>();
    instance->initTileInstance(source.tileId, tile, p, source.manualGroup, 0, source.uniqueId);
    if (tile == nullptr) {
        // No tile, no size: an empty box at the position rather than one
        // stretching back to the origin.
        instance->farCorner = p;
        instance->updateScreenExtents();
    }
    instance->flags = source.flags;
    if (select) setSelected(*instance, true);
    region->addTile(instance.release());
}

void MapManager::placeTiles(const std::vector<MapObjectCore>& list, const Integer3& offset, bool select) {
    for (const MapObjectCore& source : list) placeTile(source, offset, select);
}

void MapManager::pasteTiles(const std::vector<MapObjectCore>& list, const Integer3& target, bool select) {
    if (list.empty()) return;
    Integer3 low = list.front().position;
    for (const MapObjectCore& tile : list) {
        low.x = std::min(low.x, tile.position.x);
        low.y = std::min(low.y, tile.position.y);
        low.z = std::min(low.z, tile.position.z);
    }
    const std::int64_t dx = std::int64_t{target.x} - low.x;
    const std::int64_t dy = std::int64_t{target.y} - low.y;
    const std::int64_t dz = std::int64_t{target.z} - low.z;
    const std::int64_t snap = gridSnap_;
    const auto snapped = [snap](std::int64_t d) {
        // A snap of 0 would divide by zero: it snaps nothing, like 99.
        if (snap == kNoGridSnap || snap == 0) return d;
        const std::int64_t half = snap >> 1;
        return (d > 0 ? d + half : d - half) / snap * snap;
    };
    const auto narrow = [](std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); };
    placeTiles(list, Integer3(narrow(snapped(dx)), narrow(dy), narrow(snapped(dz))), select);
}

void MapManager::moveTiles(const std::vector<MapObjectCore>& list, const Integer3& offset) {
    // The list may be (a copy of) what is about to be removed.
    std::vector<MapObjectCore> moved(list);
    removeTiles(list);
    for (MapObjectCore& tile : moved) tile.position += offset;
    placeTiles(moved, Integer3(), true);
}

void MapManager::removeTiles(const std::vector<MapObjectCore>& list) {
    std::unordered_set<std::int32_t> ids;
    for (const MapObjectCore& entry : list) ids.insert(entry.uniqueId);
    bool removed = false;
    for (const auto& region : regions_) {
        if (!region) continue;
        std::vector<MapObjectCore*>& tiles = region->tiles();
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            if (tiles[i] == nullptr || ids.count(tiles[i]->uniqueId) == 0) continue;
            if (isSelected(*tiles[i])) region->setSelectedCount(region->selectedCount() - 1);
            deleteSlot(*this, *region, i);
            removed = true;
        }
        region->compactTiles();
    }
    // The overlap marks of what touched the removed instances, in any region.
    if (!removed) return;
    for (const auto& region : regions_) {
        if (region) checkRegionOverlaps(*this, *region);
    }
}

// ---- Selection --------------------------------------------------------------

void MapManager::clearSelection() {
    for (const auto& region : regions_) {
        if (!region) continue;
        std::vector<MapObjectCore*>& tiles = region->tiles();
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            if (tiles[i] == nullptr || !isSelected(*tiles[i])) continue;
            dropSelected(*this, *region, i);
            setSelected(*tiles[i], false);
        }
        region->compactTiles();
        region->setSelectedCount(0);
    }
}

std::int32_t MapManager::selectOnlyTiles(const std::vector<MapObjectCore>& list) {
    clearSelection();
    toggleTiles(list);
    return 0;
}

std::int32_t MapManager::toggleTiles(const std::vector<MapObjectCore>& list) {
    applyToListed(*this, list, ListAction::Toggle);
    return 0;
}

std::int32_t MapManager::deselectTiles(const std::vector<MapObjectCore>& list) {
    return applyToListed(*this, list, ListAction::Deselect);
}

std::int32_t MapManager::countSelected() const {
    std::int32_t count = 0;
    for (const auto& region : regions_) {
        if (region) count += region->selectedCount();
    }
    return count;
}

void MapManager::getSelectedTiles(std::vector<MapObjectCore>& out) const {
    out.reserve(out.size() + static_cast<std::size_t>(std::max(countSelected(), 0)));
    for (const auto& region : regions_) {
        if (!region) continue;
        for (const MapObjectCore* tile : region->tiles()) {
            if (tile != nullptr && isSelected(*tile)) out.push_back(*tile);
        }
    }
}

void MapManager::takeSelectedTiles(std::vector<MapObjectCore>& out) { removeSelected(*this, &out); }

void MapManager::removeSelectedTiles() { removeSelected(*this, nullptr); }

void MapManager::moveSelection(const Integer3& offset) {
    if (countSelected() <= 0) return;
    std::vector<MapObjectCore> taken;
    takeSelectedTiles(taken);
    placeTiles(taken, offset, true);
}

void MapManager::setFlagOnSelection(std::uint16_t mask, bool set) {
    for (const auto& region : regions_) {
        if (!region) continue;
        for (MapObjectCore* tile : region->tiles()) {
            if (tile == nullptr || !isSelected(*tile)) continue;
            setTileFlags(*tile, static_cast<std::uint16_t>(set ? tile->flags | mask : tile->flags & ~mask));
        }
    }
}

void MapManager::forEachTile(const std::function<void(MapObjectCore&)>& function) {
    for (const auto& region : regions_) {
        if (!region) continue;
        for (MapObjectCore* tile : region->tiles()) {
            if (tile != nullptr) function(*tile);
        }
    }
}

// ---- Clipboard and replaced tiles -------------------------------------------

void MapManager::getClipboard(std::vector<MapObjectCore>& out) const { out = clipboard_; }

void MapManager::setClipboard(const std::vector<MapObjectCore>& list) { clipboard_ = list; }

bool MapManager::hasClipboard() const { return !clipboard_.empty(); }

void MapManager::pushReplacedTile(const MapObjectCore& tile) { replacedTiles_.push_back(tile); }

void MapManager::getReplacedTiles(std::vector<MapObjectCore>& out) const { out = replacedTiles_; }

void MapManager::clearReplacedTiles() { replacedTiles_.clear(); }

// ---- Checks and clean-up ----------------------------------------------------

std::int32_t MapManager::checkRegions(Status& status) {
    status.setText("Checking Regions");
    const std::int32_t regionCount = static_cast<std::int32_t>(regions_.size());
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < regionCount; ++i) {
        status.setProgress(i, regionCount);
        if (status.isCancelled()) break;
        if (MapRegion* region = regions_[static_cast<std::size_t>(i)].get())
            count += checkRegionOverlaps(*this, *region);
    }
    return count;
}

std::int32_t MapManager::removeBadTiles() {
    // Each id is judged once: the file test is the slow part.
    std::unordered_map<std::uint16_t, bool> badById;
    const auto isBad = [&](std::uint16_t id) {
        const auto found = badById.find(id);
        if (found != badById.end()) return found->second;
        const bool bad = !fileManager().exists(getTileFileName(id)) || isEmptyTile(id);
        badById.emplace(id, bad);
        return bad;
    };
    std::int32_t removed = 0;
    for (const auto& region : regions_) {
        if (!region) continue;
        std::vector<MapObjectCore*>& tiles = region->tiles();
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            if (tiles[i] == nullptr || !isBad(tiles[i]->tileId)) continue;
            if (isSelected(*tiles[i])) region->setSelectedCount(region->selectedCount() - 1);
            deleteSlot(*this, *region, i);
            ++removed;
        }
        region->compactTiles();
    }
    return removed;
}

void MapManager::purgeUnusedTiles() {
    const std::size_t oldCount = tileFiles_.size();
    std::vector<std::uint32_t> uses(oldCount, 0);
    forEachTile([&](MapObjectCore& tile) {
        if (tile.tileId < oldCount) ++uses[tile.tileId];
    });

    std::vector<std::uint16_t> newIds(oldCount, 0);
    std::vector<String> files{String()};
    for (std::size_t i = 1; i < oldCount; ++i) {
        if (uses[i] > 0) files.push_back(tileFiles_[i]);
        newIds[i] = static_cast<std::uint16_t>(files.size() - 1);
    }
    tileFiles_ = std::move(files);
    // Every used tile is loaded again from its file on demand; entry 0
    // stays the empty tile that id 0 always has.
    tiles_.assign(tileFiles_.size(), Ref<Tile>());
    tiles_[0] = makeRef<Tile>();

    forEachTile([&](MapObjectCore& instance) {
        // An id past the old list named no tile and names none now.
        instance.tileId = instance.tileId < oldCount ? newIds[instance.tileId] : 0;
        if (instance.tileId == 0) return;
        const Tile* tile = getLoadedTile(instance.tileId);
        if (tile == nullptr) return;
        MapObjectCore refreshed(instance);
        refreshed.refreshFromTile(tile);
        if (refreshed.farCorner == instance.farCorner) {
            // Same cells, same place in them; the cells' flag copies follow.
            instance.refreshFromTile(tile);
            refreshTileFlags(instance);
            return;
        }
        // The cells list the instance under its box: relinked when it changes.
        unlinkTile(&instance);
        instance.refreshFromTile(tile);
        linkTile(&instance);
    });
    purgeRenderCaches();
}
