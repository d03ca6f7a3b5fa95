// Moving an entity relinks it in place when it stays over the same regions.
// Two copies of one generated map take the same moves: one through
// moveObject, the other unlinked first so that every move is a plain link.
// Their cells, entity lists and search answers must stay the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/map/MapManager.h"
#include "engine/map/MapRegion.h"
#include "engine/map/MapSearch.h"
#include "engine/map/TileFlags.h"
#include "engine/map/tests/MapGen.h"
#include "engine/map/tests/MapTestScene.h"

namespace {

using Random = std::mt19937;

std::int32_t pick(Random& random, std::int32_t low, std::int32_t high) {
    return std::uniform_int_distribution<std::int32_t>(low, high)(random);
}

/// Names every object of a generated map the same way in each copy: tiles by
/// owning region and place in its list, entities by their number.
class Names {
public:
    explicit Names(const mapgen::GeneratedMap& generated) {
        const auto& regions = generated.map->regions();
        for (std::size_t r = 0; r < regions.size(); ++r) {
            if (!regions[r]) continue;
            const auto& tiles = regions[r]->tiles();
            for (std::size_t t = 0; t < tiles.size(); ++t) {
                names_[tiles[t]] = "t" + std::to_string(r) + "." + std::to_string(t);
            }
        }
        for (std::size_t e = 0; e < generated.entities.size(); ++e) {
            names_[generated.entities[e].get()] = "e" + std::to_string(e);
        }
    }

    template <typename List>
    std::vector<std::string> of(const List& objects) const {
        std::vector<std::string> out;
        for (const auto* object : objects) {
            const auto found = names_.find(object);
            out.push_back(found == names_.end() ? "?" : found->second);
        }
        return out;
    }

private:
    std::map<const MapObjectCore*, std::string> names_;
};

void expectSameLinks(const mapgen::GeneratedMap& moved, const Names& movedNames,
                     const mapgen::GeneratedMap& relinked, const Names& relinkedNames) {
    const auto& a = moved.map->regions();
    const auto& b = relinked.map->regions();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t r = 0; r < a.size(); ++r) {
        if (!a[r]) continue;
        ASSERT_EQ(movedNames.of(a[r]->entities()), relinkedNames.of(b[r]->entities())) << "region " << r;
        for (std::int32_t cx = 0; cx < MapRegion::kCells; ++cx) {
            for (std::int32_t cz = 0; cz < MapRegion::kCells; ++cz) {
                ASSERT_EQ(movedNames.of(a[r]->cell(cx, cz).objects), relinkedNames.of(b[r]->cell(cx, cz).objects))
                    << "region " << r << " cell " << cx << "," << cz;
            }
        }
    }
}

template <typename Kind>
std::vector<MapObjectCore*> found(MapManager& map, const Box3& box) {
    Kind search;
    search.setBox(box);
    map.runSearch(search);
    if constexpr (std::is_same_v<Kind, maptest::RecordingSearch>) {
        return search.seen;
    } else {
        return search.results;
    }
}

TEST(MapRelinkTest, aMoveOverTheSameRegionsLinksAsUnlinkingAndLinkingAgain) {
    mapgen::Options options;
    options.regionsPerSide = 2;
    options.tiles = 600;
    options.entities = 60;
    mapgen::GeneratedMap moved = mapgen::generate(options);
    mapgen::GeneratedMap relinked = mapgen::generate(options);
    const Names movedNames(moved);
    const Names relinkedNames(relinked);
    const std::int32_t side = moved.side();
    expectSameLinks(moved, movedNames, relinked, relinkedNames);

    Random random(5);
    for (int round = 0; round < 250; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        for (int m = 0; m < 6; ++m) {
            const auto e = static_cast<std::size_t>(pick(random, 0, options.entities - 1));
            const Integer3 from = moved.entities[e]->position;
            // Mostly a step (same cells or the next ones, now and then over a
            // region's edge), sometimes a jump anywhere or off the grid.
            Integer3 to(from.x + pick(random, -3, 3), 0, from.z + pick(random, -3, 3));
            const std::int32_t kind = pick(random, 0, 19);
            if (kind == 0) to = Integer3(pick(random, 0, side - 8), 0, pick(random, 0, side - 8));
            if (kind == 1) to = Integer3(pick(random, -20, side + 10), 0, pick(random, -20, side + 10));
            if (kind == 2) to = Integer3(MapRegion::kSize - 2 + pick(random, 0, 3), 0, from.z);
            // An unchanged footprint is no move at all.
            if (to.x != from.x || to.z != from.z) relinked.map->removeObject(relinked.entities[e].get());
            moved.moveEntity(*moved.entities[e], to);
            relinked.moveEntity(*relinked.entities[e], to);
        }
        expectSameLinks(moved, movedNames, relinked, relinkedNames);
        if (HasFatalFailure()) return;
        const std::int32_t x = pick(random, -10, side);
        const std::int32_t z = pick(random, -10, side);
        const Box3 box(x, -5, z, x + pick(random, 1, 90), 60, z + pick(random, 1, 90));
        ASSERT_EQ(movedNames.of(found<maptest::RecordingSearch>(*moved.map, box)),
                  relinkedNames.of(found<maptest::RecordingSearch>(*relinked.map, box)));
        ASSERT_EQ(movedNames.of(found<ListCollision>(*moved.map, box)),
                  relinkedNames.of(found<ListCollision>(*relinked.map, box)));
        ASSERT_EQ(movedNames.of(found<SphereSearch>(*moved.map, box)),
                  relinkedNames.of(found<SphereSearch>(*relinked.map, box)));
    }
}

TEST(MapRelinkTest, anEntityListedTwiceLeavesBothPlacesAsAPlainUnlinkWould) {
    for (bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "in place" : "plain");
        auto map = maptest::makeMap();
        maptest::TestEntity a(Integer3(10, 0, 10), Integer3(14, 8, 14));
        maptest::TestEntity b(Integer3(12, 0, 12), Integer3(16, 8, 16));
        map->moveObject(&a, a.box());
        map->moveObject(&b, b.box());
        MapRegion& region = *map->getRegion(0, 0);
        // Linked into its cell once more by hand: the cell lists it twice.
        region.linkCells(&a, 10, 10, 14, 14);
        if (!inPlace) map->removeObject(&a);
        map->moveObject(&a, Box3(11, 0, 10, 15, 1, 14));
        // The first of its two links moves to the end; the second stays.
        EXPECT_EQ(region.cell(1, 1).objects, (std::vector<MapObjectCore*>{&b, &a, &a}));
        EXPECT_EQ(region.entities(), (std::vector<MapEntity*>{&b, &a}));
        region.unlinkCells(&a, 11, 10, 15, 14);
        map->removeObject(&a);
        map->removeObject(&b);
        EXPECT_TRUE(region.cell(1, 1).objects.empty());
    }
}

}  // namespace

// The cells' packed copies are moved and rebuilt behind the cells' backs:
// after any run of moves, tile changes and searches (which rebuild them),
// each must still list its cell's objects in order, with their boxes.
TEST(MapRelinkTest, thePackedCopiesFollowTheCellsThroughMovesAndRebuilds) {
    mapgen::Options options;
    options.regionsPerSide = 2;
    options.tiles = 400;
    options.entities = 80;
    options.seed = 11;
    mapgen::GeneratedMap generated = mapgen::generate(options);
    MapManager& map = *generated.map;
    const std::int32_t side = generated.side();
    const auto expectMatch = [&map] {
        for (const auto& region : map.regions()) {
            if (region) {
                ASSERT_TRUE(region->packedCopiesMatchCells());
            }
        }
    };
    expectMatch();

    Random random(23);
    std::vector<MapObjectCore*> placed;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Crowds: many entities piled on a few cells fill them past their room.
        const std::int32_t cx = pick(random, 0, side - 16);
        const std::int32_t cz = pick(random, 0, side - 16);
        for (int m = 0; m < 10; ++m) {
            auto& e = *generated.entities[static_cast<std::size_t>(pick(random, 0, options.entities - 1))];
            Integer3 to(cx + pick(random, 0, 12), 0, cz + pick(random, 0, 12));
            if (pick(random, 0, 9) == 0) to = Integer3(e.position.x + pick(random, -3, 3), 0, e.position.z + 1);
            if (pick(random, 0, 29) == 0) to = Integer3(pick(random, -20, side + 10), 0, pick(random, -20, side + 10));
            generated.moveEntity(e, to);
        }
        if (pick(random, 0, 3) == 0) {
            const std::int32_t x = pick(random, 0, side - 30);
            const std::int32_t z = pick(random, 0, side - 30);
            MapObjectCore* tile = maptest::placeTile(map, 9, Integer3(x, 0, z),
                                                     Integer3(x + pick(random, 1, 30), 8, z + pick(random, 1, 30)),
                                                     static_cast<std::uint16_t>(pick(random, 0, 1) * TileFlag::kWindow));
            if (tile != nullptr) placed.push_back(tile);
        }
        if (!placed.empty() && pick(random, 0, 5) == 0) {
            const auto last = static_cast<std::int32_t>(placed.size()) - 1;
            MapObjectCore* tile = placed[static_cast<std::size_t>(pick(random, 0, last))];
            map.setTileFlags(*tile, static_cast<std::uint16_t>(tile->flags ^ TileFlag::kTrellis));
        }
        // A box search rebuilds a region whose cells have moved often enough.
        ListCollision list;
        const std::int32_t x = pick(random, 0, side);
        const std::int32_t z = pick(random, 0, side);
        list.setBox(Box3(x, -5, z, x + pick(random, 1, 60), 60, z + pick(random, 1, 60)));
        map.runSearch(list);
        expectMatch();
        if (HasFatalFailure()) return;
    }
}
