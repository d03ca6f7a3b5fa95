// Moving an entity relinks it in place when it stays over the same regions.
// Two copies of one generated map take the same moves: one through
// moveObject, the other unlinked first so that every move is a plain link.
// Their cells, entity lists and search answers must stay the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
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
#include "engine/map/tests/RandomPick.h"

namespace {

using Random = std::mt19937;

using maptest::pick;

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
                names_[tiles[t]] = std::string("t").append(std::to_string(r)).append(".").append(std::to_string(t));
            }
        }
        for (std::size_t e = 0; e < generated.entities.size(); ++e) {
            names_[generated.entities[e].get()] = std::string("e").append(std::to_string(e));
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

void expectSameLinks(const mapgen::GeneratedMap& moved, const Names& movedNames, const mapgen::GeneratedMap& relinked,
                     const Names& relinkedNames) {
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

/// The plain model of one region's links: a list per cell and the entity
/// list, changed as the region's linking calls say they change them.
class LinkModel {
public:
    explicit LinkModel(const MapRegion& region) : region_(region) {}

    void link(MapObjectCore* object, const Box3& at) {
        forCells(at, [&](std::vector<MapObjectCore*>& list) { list.push_back(object); });
    }
    void unlink(MapObjectCore* object, const Box3& at) {
        forCells(at, [&](std::vector<MapObjectCore*>& list) {
            const auto found = std::find(list.begin(), list.end(), object);
            if (found != list.end()) list.erase(found);
        });
    }
    void add(MapEntity* entity, const Box3& at) {
        link(entity, at);
        entities.push_back(entity);
    }
    void remove(MapEntity* entity, const Box3& at) {
        unlink(entity, at);
        entities.erase(std::remove(entities.begin(), entities.end(), entity), entities.end());
    }
    void relink(MapEntity* entity, const Box3& from, const Box3& to) {
        const CellRange old = region_.cellRange(from.x0, from.z0, from.x1, from.z1);
        const CellRange now = region_.cellRange(to.x0, to.z0, to.x1, to.z1);
        for (std::int32_t cx = old.x0; cx < old.x1; ++cx) {
            for (std::int32_t cz = old.z0; cz < old.z1; ++cz) {
                if (inside(now, cx, cz)) continue;
                std::vector<MapObjectCore*>& list = cells_[key(cx, cz)];
                const auto found = std::find(list.begin(), list.end(), entity);
                if (found != list.end()) list.erase(found);
            }
        }
        for (std::int32_t cx = now.x0; cx < now.x1; ++cx) {
            for (std::int32_t cz = now.z0; cz < now.z1; ++cz) {
                std::vector<MapObjectCore*>& list = cells_[key(cx, cz)];
                const auto found = std::find(list.begin(), list.end(), entity);
                if (inside(old, cx, cz) && found != list.end()) list.erase(found);
                list.push_back(entity);
            }
        }
        entities.erase(std::remove(entities.begin(), entities.end(), entity), entities.end());
        entities.push_back(entity);
    }

    void expectSame() const {
        ASSERT_EQ(region_.entities(), entities);
        for (std::int32_t cx = 0; cx < MapRegion::kCells; ++cx) {
            for (std::int32_t cz = 0; cz < MapRegion::kCells; ++cz) {
                const auto found = cells_.find(key(cx, cz));
                const std::vector<MapObjectCore*> want =
                    found == cells_.end() ? std::vector<MapObjectCore*>() : found->second;
                ASSERT_EQ(region_.cell(cx, cz).objects, want) << "cell " << cx << "," << cz;
                ASSERT_EQ(region_.cell(cx, cz).count(), static_cast<std::int32_t>(want.size()));
            }
        }
        ASSERT_TRUE(region_.packedSlotsAreSound());
    }

    std::vector<MapEntity*> entities;

private:
    static std::int32_t key(std::int32_t cx, std::int32_t cz) { return cx * MapRegion::kCells + cz; }
    static bool inside(const CellRange& r, std::int32_t cx, std::int32_t cz) {
        return cx >= r.x0 && cx < r.x1 && cz >= r.z0 && cz < r.z1;
    }
    template <typename Change>
    void forCells(const Box3& at, Change change) {
        const CellRange r = region_.cellRange(at.x0, at.z0, at.x1, at.z1);
        for (std::int32_t cx = r.x0; cx < r.x1; ++cx) {
            for (std::int32_t cz = r.z0; cz < r.z1; ++cz) change(cells_[key(cx, cz)]);
        }
    }

    const MapRegion& region_;
    std::map<std::int32_t, std::vector<MapObjectCore*>> cells_;
};

TEST(MapRelinkTest, theCellsListTheirObjectsAsAPlainModelOfTheLinkingCalls) {
    std::vector<std::unique_ptr<maptest::TestEntity>> entities;
    std::vector<std::unique_ptr<MapObjectCore>> tiles;
    for (int i = 0; i < 24; ++i) {
        entities.push_back(std::make_unique<maptest::TestEntity>(Integer3(0, 0, 0), Integer3(4, 8, 4)));
    }
    for (int i = 0; i < 6; ++i) {
        tiles.emplace_back(maptest::newTile(9, Integer3(8 * i, 0, 8), Integer3(8 * i + 20, 8, 30)));
    }
    // Destroyed before the objects it lists.
    auto map = maptest::makeMap(256, 256);
    MapRegion& region = *map->getRegion(0, 0);
    LinkModel model(region);
    std::map<MapEntity*, Box3> linkedAt;

    Random random(41);
    const auto footprint = [&random](bool crowded) {
        // Crowds fill a few cells past their room; the rest spread, some off the region.
        const std::int32_t x = crowded ? pick(random, 40, 52) : pick(random, -30, 270);
        const std::int32_t z = crowded ? pick(random, 40, 52) : pick(random, -30, 270);
        const std::int32_t reach = crowded ? 6 : 40;
        return Box3(x, 0, z, x + pick(random, 1, reach), 8, z + pick(random, 1, reach));
    };
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const bool crowded = round % 400 < 150;
        MapEntity* entity = entities[static_cast<std::size_t>(pick(random, 0, 23))].get();
        const auto linked = linkedAt.find(entity);
        const std::int32_t kind = pick(random, 0, 19);
        if (kind < 12) {
            const Box3 to = footprint(crowded);
            if (linked == linkedAt.end()) {
                region.addObject(entity, to);
                model.add(entity, to);
            } else {
                // Mostly from where it was linked; now and then from elsewhere.
                const Box3 from = kind == 0 ? footprint(crowded) : linked->second;
                region.relinkObject(entity, from, to);
                model.relink(entity, from, to);
            }
            linkedAt[entity] = to;
        } else if (kind == 12 && linked != linkedAt.end()) {
            // Added once more: listed twice, until a relink or removal takes both.
            const Box3 at = footprint(crowded);
            region.addObject(entity, at);
            model.add(entity, at);
        } else if (kind < 14 && linked != linkedAt.end()) {
            region.removeObject(entity, linked->second);
            model.remove(entity, linked->second);
            linkedAt.erase(linked);
        } else if (kind < 17) {
            // Linked and unlinked by hand: a tile, or an entity once more.
            MapObjectCore* object = kind == 16 ? static_cast<MapObjectCore*>(entity)
                                               : tiles[static_cast<std::size_t>(pick(random, 0, 5))].get();
            const Box3 at = footprint(crowded);
            if (pick(random, 0, 1) == 0) {
                region.linkCells(object, at.x0, at.z0, at.x1, at.z1);
                model.link(object, at);
            } else {
                region.unlinkCells(object, at.x0, at.z0, at.x1, at.z1);
                model.unlink(object, at);
            }
        } else {
            // A box search puts the slots back in order once enough cells have moved.
            ListCollision search;
            search.setBox(footprint(crowded));
            region.search(search);
        }
        model.expectSame();
        if (HasFatalFailure()) return;
    }
}

}  // namespace

// The cells' packed slots are moved and rebuilt as cells fill: after any run
// of moves, tile changes and searches (which rebuild them), each cell must
// still list its objects in linking order, with their boxes.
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
                ASSERT_TRUE(region->packedSlotsAreSound());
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
            MapObjectCore* tile = maptest::placeTile(
                map, 9, Integer3(x, 0, z), Integer3(x + pick(random, 1, 30), 8, z + pick(random, 1, 30)),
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

// A vehicle's steps mostly stay in its cells while others pass through them:
// the step that finds it already last everywhere renews its link without
// moving anything; every other step must still move it to the end.
TEST(MapRelinkTest, stepsWithinTheSameCellsLinkAsUnlinkingAndLinkingAgain) {
    struct Copy {
        std::unique_ptr<MapManager> map = maptest::makeMap();
        std::vector<std::unique_ptr<maptest::TestEntity>> entities;
    };
    Copy moved;
    Copy plain;
    for (Copy* copy : {&moved, &plain}) {
        for (int i = 0; i < 5; ++i) {
            const Integer3 at(20 + 6 * i, 0, 20);
            copy->entities.push_back(std::make_unique<maptest::TestEntity>(at, at + Integer3(6, 8, 14)));
            copy->map->moveObject(copy->entities.back().get(), copy->entities.back()->box());
        }
    }
    const auto names = [](const Copy& copy, const auto& objects) {
        std::vector<std::int64_t> out;
        for (const auto* object : objects) {
            std::int64_t name = -1;
            for (std::size_t e = 0; e < copy.entities.size(); ++e) {
                if (copy.entities[e].get() == object) name = static_cast<std::int64_t>(e);
            }
            out.push_back(name);
        }
        return out;
    };
    Random random(17);
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        // Now and then a tile is laid under the creeping entity: linked after it.
        if (step % 37 == 5) {
            const Integer3 at = moved.entities[0]->position + Integer3(pick(random, 0, 8), 0, pick(random, 0, 12));
            for (Copy* copy : {&moved, &plain}) maptest::placeTile(*copy->map, 1, at, at + Integer3(2, 2, 2));
        }
        // Mostly the first entity creeps; now and then another crosses its cells.
        const std::size_t e = pick(random, 0, 3) == 0 ? static_cast<std::size_t>(pick(random, 1, 4)) : 0;
        const Integer3 from = moved.entities[e]->position;
        const Integer3 to = e == 0 ? Integer3(std::clamp(from.x + pick(random, -1, 1), 4, 60), 0,
                                              std::clamp(from.z + pick(random, -1, 1), 4, 60))
                                   : Integer3(pick(random, 8, 50), 0, pick(random, 8, 50));
        for (Copy* copy : {&moved, &plain}) {
            maptest::TestEntity& entity = *copy->entities[e];
            // An unchanged footprint is no move at all.
            if (copy == &plain && to != from) copy->map->removeObject(&entity);
            entity.farCorner = entity.farCorner + (to - entity.position);
            entity.position = to;
            copy->map->moveObject(&entity, entity.box());
        }
        const MapRegion& a = *moved.map->getRegion(0, 0);
        const MapRegion& b = *plain.map->getRegion(0, 0);
        ASSERT_TRUE(a.packedSlotsAreSound());
        ASSERT_EQ(names(moved, a.entities()), names(plain, b.entities()));
        for (std::int32_t cx = 0; cx < 10; ++cx) {
            for (std::int32_t cz = 0; cz < 10; ++cz) {
                ASSERT_EQ(names(moved, a.cell(cx, cz).objects), names(plain, b.cell(cx, cz).objects))
                    << "cell " << cx << "," << cz;
            }
        }
        // Boxes over several cells meet the objects in link order.
        const std::int32_t x = pick(random, 0, 60);
        const std::int32_t z = pick(random, 0, 60);
        const Box3 box(x, -5, z, x + pick(random, 4, 40), 60, z + pick(random, 4, 40));
        ASSERT_EQ(names(moved, found<maptest::RecordingSearch>(*moved.map, box)),
                  names(plain, found<maptest::RecordingSearch>(*plain.map, box)));
    }
}
