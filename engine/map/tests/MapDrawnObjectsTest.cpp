// The picking list (the objects under the pick rectangle found by the last
// pre-render) never keeps an object that has left the map: editing that
// deletes tile instances and unlinking an entity take it out at once, not at
// the next pre-render.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "engine/map/tests/MapDrawScene.h"

namespace mapdraw {
namespace {

/// Two equal boxes side by side on screen, both under the pick rectangle: the
/// victim leaves the map through the operation, the other one stays.
class DrawnObjectsTest : public MapDrawTest {
protected:
    void SetUp() override {
        MapDrawTest::SetUp();
        // Pick by a rectangle over the whole first region.
        map->setViewRect(Rect(-2000, -2000, 2000, 200));
    }

    MapObjectCore* victimTile() { return tile(kWall, {20, 0, 10}, {26, 6, 11}); }
    MapObjectCore* keptTile() { return tile(kWall, {60, 0, 10}, {66, 6, 11}); }
    void select(MapObjectCore* t) { map->toggleTiles({*t}); }

    std::vector<MapObjectCore*> drawn() const {
        std::vector<MapObjectCore*> out;
        for (std::int32_t i = 0; i < map->getDrawnObjectCount(); ++i) out.push_back(map->getDrawnObject(i));
        return out;
    }
    /// A tile instance by what outlives it: its unique id and where it stands
    /// (a freed instance's address is soon another's, and a move keeps the id).
    using TileKey = std::pair<std::int32_t, std::array<std::int32_t, 3>>;
    static TileKey keyOf(const MapObjectCore* t) {
        return {t->uniqueId, {t->position.x, t->position.y, t->position.z}};
    }
    std::set<TileKey> tileKeysOnMap() const {
        std::set<TileKey> out;
        for (const auto& region : map->regions()) {
            if (!region) continue;
            for (const MapObjectCore* t : region->tiles()) out.insert(keyOf(t));
        }
        return out;
    }
    /// Every object still on the map: tile instances of the regions and linked entities.
    std::set<const MapObjectCore*> onMap() const {
        std::set<const MapObjectCore*> out;
        for (const auto& region : map->regions()) {
            if (!region) continue;
            for (const MapObjectCore* t : region->tiles()) out.insert(t);
        }
        for (const auto& e : entities) {
            if (!e->footprint.isZero()) out.insert(e.get());
        }
        return out;
    }
};

TEST_F(DrawnObjectsTest, editingThatDeletesTilesTakesThemOutOfThePickingList) {
    struct Case {
        const char* name;
        /// Builds the scene around the victim; the operation is run after a pre-render.
        std::function<void(MapObjectCore* victim)> arrange;
        std::function<void(MapObjectCore* victim)> act;
    };
    const std::vector<Case> cases = {
        {"removeTiles", [](MapObjectCore*) {}, [this](MapObjectCore* v) { map->removeTiles({*v}); }},
        {"moveTiles", [](MapObjectCore*) {}, [this](MapObjectCore* v) { map->moveTiles({*v}, Integer3(0, 0, 8)); }},
        {"removeSelectedTiles", [this](MapObjectCore* v) { select(v); },
         [this](MapObjectCore*) { map->removeSelectedTiles(); }},
        {"takeSelectedTiles", [this](MapObjectCore* v) { select(v); },
         [this](MapObjectCore*) {
             std::vector<MapObjectCore> taken;
             map->takeSelectedTiles(taken);
         }},
        {"moveSelection", [this](MapObjectCore* v) { select(v); },
         [this](MapObjectCore*) { map->moveSelection(Integer3(0, 0, 8)); }},
        // A selected copy with the victim's box: putting it down replaces the victim.
        {"clearSelection drops a copy", [this](MapObjectCore*) { select(victimTile()); },
         [this](MapObjectCore*) { map->clearSelection(); }},
        {"selectOnlyTiles drops a copy", [this](MapObjectCore*) { select(victimTile()); },
         [this](MapObjectCore*) { map->selectOnlyTiles({}); }},
        {"toggleTiles drops a copy", [this](MapObjectCore*) { select(victimTile()); },
         [this](MapObjectCore*) {
             std::vector<MapObjectCore> selected;
             map->getSelectedTiles(selected);
             map->toggleTiles(selected);
         }},
        {"deselectTiles drops a copy", [this](MapObjectCore*) { select(victimTile()); },
         [this](MapObjectCore*) {
             std::vector<MapObjectCore> selected;
             map->getSelectedTiles(selected);
             map->deselectTiles(selected);
         }},
        // No tile file of the scene exists: every instance is bad.
        {"removeBadTiles", [](MapObjectCore*) {}, [this](MapObjectCore*) { EXPECT_GT(map->removeBadTiles(), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map = maptest::makeMap(512, 512);
        for (const char* name : {"floor", "wall", "stair", "small"}) {
            map->addLoadedTile(String(name), maptest::makeTile(6, 6, 1, TileKind::Wall));
        }
        map->setRender(render.get());
        map->setViewRect(Rect(-2000, -2000, 2000, 200));
        MapObjectCore* victim = victimTile();
        MapObjectCore* kept = keptTile();
        const TileKey victimKey = keyOf(victim);
        const TileKey keptKey = keyOf(kept);
        c.arrange(victim);
        preRender();
        std::vector<MapObjectCore*> before = drawn();
        ASSERT_NE(std::find(before.begin(), before.end(), victim), before.end());
        ASSERT_NE(std::find(before.begin(), before.end(), kept), before.end());

        c.act(victim);

        ASSERT_EQ(tileKeysOnMap().count(victimKey), 0u) << "the operation was to delete the victim";
        const std::set<const MapObjectCore*> live = onMap();
        for (MapObjectCore* object : drawn()) {
            if (live.count(object) == 0) {
                ADD_FAILURE() << "a deleted object is still listed";
                continue;
            }
            EXPECT_NE(object->uniqueId, 0);
        }
        if (tileKeysOnMap().count(keptKey) != 0) {
            const std::vector<MapObjectCore*> after = drawn();
            EXPECT_NE(std::find(after.begin(), after.end(), kept), after.end()) << "the others stay pickable";
        }
    }
}

TEST_F(DrawnObjectsTest, anUnlinkedEntityLeavesThePickingListAndAMovedOneStays) {
    DrawEntity* walker = entity({40, 0, 40}, {41, 1, 41}, Rect(-7, -8, 8, 7));
    DrawEntity* leaver = entity({60, 0, 40}, {61, 1, 41}, Rect(-7, -8, 8, 7));
    preRender();
    std::vector<MapObjectCore*> before = drawn();
    ASSERT_EQ(before.size(), 2u);

    map->moveObject(walker, Box3(44, 0, 40, 45, 1, 41));
    map->removeObject(leaver);

    EXPECT_EQ(drawn(), std::vector<MapObjectCore*>{walker});
    destroy(leaver);
    ASSERT_EQ(map->getDrawnObjectCount(), 1);
    EXPECT_EQ(map->getDrawnObject(0)->uniqueId, walker->uniqueId);
}

}  // namespace
}  // namespace mapdraw
