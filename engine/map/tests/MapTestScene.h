#pragma once
// Small scenes for the map's tests: a grid, tile instances placed straight
// into their regions, entities linked by footprint, and a search that records
// every object handed to its test.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/map/MapEntity.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapSearch.h"
#include "engine/map/Tile.h"
#include "engine/status/Status.h"

namespace maptest {

/// A tile instance with the box from p to q; not yet on any map.
inline MapObjectCore* newTile(std::uint16_t tileId, Integer3 p, Integer3 q, std::uint16_t flags = 0) {
    auto* tile = new MapObjectCore();
    tile->tileId = tileId;
    tile->flags = flags;
    tile->position = p;
    tile->farCorner = q;
    tile->state = MapObjectCore::kStateTile;
    tile->uniqueId = MapObjectCore::newUniqueId();
    tile->updateScreenExtents();
    return tile;
}

/// Puts a new tile instance into the region of its near corner (linked and
/// overlap-checked); the map owns it.
inline MapObjectCore* placeTile(MapManager& map, std::uint16_t tileId, Integer3 p, Integer3 q,
                                std::uint16_t flags = 0) {
    MapObjectCore* tile = newTile(tileId, p, q, flags);
    MapRegion* region = map.getRegionAt(p.x, p.z);
    if (region == nullptr) {
        delete tile;
        return nullptr;
    }
    region->addTile(tile);
    return tile;
}

/// A source record for MapManager::placeTile: tile id, position, and the flags it carries.
inline MapObjectCore placementSource(std::uint16_t tileId, Integer3 at, std::uint16_t flags = 0,
                                     std::int32_t uniqueId = 0) {
    MapObjectCore s;
    s.tileId = tileId;
    s.position = at;
    s.flags = flags;
    s.uniqueId = uniqueId;
    return s;
}

/// A tile of the given size and kind for the tile table.
inline Ref<Tile> makeTile(std::uint8_t sx, std::uint8_t sy, std::uint8_t sz, TileKind kind = TileKind::Wall) {
    Ref<Tile> tile = makeRef<Tile>(TileSize{sx, sy, sz}, Point(0, 0), Point(8, 8), std::uint8_t{0});
    tile->kind = static_cast<std::uint8_t>(kind);
    return tile;
}

/// An entity whose box runs from p to q (world position p / 4), linked under
/// its ground rectangle.
class TestEntity : public MapEntity {
public:
    TestEntity(Integer3 p, Integer3 q) {
        position = p;
        farCorner = q;
        setWorldPosition(
            Vector3(static_cast<float>(p.x) * 0.25f, static_cast<float>(p.y) * 0.25f, static_cast<float>(p.z) * 0.25f));
        updateScreenExtents();
    }
    Box3 box() const { return Box3(position.x, position.y, position.z, farCorner.x, farCorner.y, farCorner.z); }
};

/// A new map of (0, 0, 0)-(w, 0, d) with its regions.
inline std::unique_ptr<MapManager> makeMap(std::int32_t w = 512, std::int32_t d = 512) {
    auto map = std::make_unique<MapManager>();
    map->createGrid(Box3(0, 0, 0, w, 0, d));
    return map;
}

/// Records every object handed to the test, in order, and stops on a chosen one.
class RecordingSearch : public MapSearch {
public:
    void test(MapObjectCore* object) override {
        seen.push_back(object);
        if (object == stopAt) done = 1;
    }

    std::vector<MapObjectCore*> seen;
    MapObjectCore* stopAt = nullptr;
};

/// Records the texts and progress a long job reports; answers cancelled once
/// more than cancelAfter progress reports came (never while it is negative).
class RecordingStatus : public Status {
public:
    void setText(const String& text) override { texts.push_back(std::string(text.c_str())); }
    void setProgress(std::int32_t done, std::int32_t total) override { progress.emplace_back(done, total); }
    bool isCancelled() override { return cancelAfter >= 0 && static_cast<int>(progress.size()) > cancelAfter; }

    std::vector<std::string> texts;
    std::vector<std::pair<std::int32_t, std::int32_t>> progress;
    int cancelAfter = -1;
};

}  // namespace maptest
