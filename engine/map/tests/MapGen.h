#pragma once
// A generated map for benchmarks and larger tests: a grid of regions filled
// with floors, walls and objects at random (from a fixed seed, with our own
// generator so every platform makes the same map), and entities linked into
// it. Header-only, so a benchmark can use it without a library of its own.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/map/MapEntity.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/Tile.h"

namespace mapgen {

/// xorshift32: the same numbers everywhere.
class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed == 0 ? 1 : seed) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    /// 0 <= value < bound.
    std::int32_t below(std::int32_t bound) {
        return static_cast<std::int32_t>(next() % static_cast<std::uint32_t>(bound));
    }

private:
    std::uint32_t state_;
};

struct Options {
    std::int32_t regionsPerSide = 10;  ///< 10 gives 100 regions, 2560 units a side
    std::int32_t tiles = 50000;
    std::int32_t entities = 500;
    std::uint32_t seed = 7;
};

/// Size of the entities' boxes, map units.
constexpr std::int32_t kEntitySize = 4;

class Entity : public MapEntity {};

struct GeneratedMap {
    GeneratedMap() = default;
    GeneratedMap(const GeneratedMap&) = delete;
    GeneratedMap& operator=(const GeneratedMap&) = delete;
    GeneratedMap(GeneratedMap&&) = default;
    GeneratedMap& operator=(GeneratedMap&&) = default;
    ~GeneratedMap() {
        if (map) {
            for (auto& e : entities) map->removeObject(e.get());
            map->freeContents();
        }
    }

    /// Moves an entity's box to p and links it under its new footprint.
    void moveEntity(Entity& e, const Integer3& p) {
        e.position = p;
        e.farCorner = Integer3(p.x + kEntitySize, p.y + 20, p.z + kEntitySize);
        e.setWorldPosition(
            Vector3(static_cast<float>(p.x) * 0.25f, static_cast<float>(p.y) * 0.25f, static_cast<float>(p.z) * 0.25f));
        map->moveObject(&e, Box3(p.x, 0, p.z, p.x + kEntitySize, 1, p.z + kEntitySize));
    }

    std::int32_t side() const { return options.regionsPerSide * MapRegion::kSize; }

    Options options;
    std::unique_ptr<MapManager> map;
    std::vector<std::unique_ptr<Entity>> entities;
};

/// A grid of the options' size in the map, filled with the options' tiles
/// (no entities): for maps that live elsewhere, such as the World's.
/// The entities of generate() continue the same number sequence.
inline void fillTiles(MapManager& map, const Options& options, Random& random) {
    const std::int32_t side = options.regionsPerSide * MapRegion::kSize;
    map.createGrid(Box3(0, 0, 0, side, 0, side));

    struct Kind {
        const char* name;
        std::uint8_t x, y, z;
        TileKind kind;
    };
    const Kind kinds[] = {{"tiles/floor.til", 6, 1, 6, TileKind::Floor},
                          {"tiles/wall_x.til", 6, 30, 1, TileKind::Wall},
                          {"tiles/wall_z.til", 1, 30, 6, TileKind::Wall},
                          {"tiles/crate.til", 3, 4, 3, TileKind::Object},
                          {"tiles/roof.til", 12, 1, 12, TileKind::Roof}};
    std::vector<std::uint16_t> ids;
    for (const Kind& k : kinds) {
        Ref<Tile> tile = makeRef<Tile>(TileSize{k.x, k.y, k.z}, Point(18, 30), Point(40, 48), std::uint8_t{0});
        tile->kind = static_cast<std::uint8_t>(k.kind);
        ids.push_back(map.addLoadedTile(k.name, tile));
    }

    for (std::int32_t i = 0; i < options.tiles; ++i) {
        const std::size_t k = static_cast<std::size_t>(random.below(static_cast<std::int32_t>(ids.size())));
        const Kind& kind = kinds[k];
        const std::int32_t x = random.below(side - kind.x);
        const std::int32_t z = random.below(side - kind.z);
        const std::int32_t y = kind.kind == TileKind::Roof ? 60 : (random.below(4) == 0 ? 32 : 0);
        MapObjectCore* tile = new MapObjectCore();
        tile->initTileInstance(ids[k], map.getTile(ids[k]), Integer3(x, y, z), 0, 0, 0);
        map.getRegionAt(x, z)->addTile(tile);
    }
}

inline void fillTiles(MapManager& map, const Options& options) {
    Random random(options.seed);
    fillTiles(map, options, random);
}

inline GeneratedMap generate(const Options& options = Options()) {
    GeneratedMap out;
    out.options = options;
    out.map = std::make_unique<MapManager>();
    Random random(options.seed);
    fillTiles(*out.map, options, random);
    const std::int32_t side = out.side();
    for (std::int32_t i = 0; i < options.entities; ++i) {
        out.entities.push_back(std::make_unique<Entity>());
        Entity& e = *out.entities.back();
        e.tileId = static_cast<std::uint16_t>(i + 1);
        e.screenOffsets = Rect(-16, -48, 16, 0);
        out.moveEntity(e, Integer3(random.below(side - kEntitySize), 0, random.below(side - kEntitySize)));
    }
    return out;
}

}  // namespace mapgen
