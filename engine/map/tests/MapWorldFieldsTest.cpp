// What the World keeps on the map: the encounter flag, the camera point and
// view height, the object list whose flushed entries become a replacement,
// and each object's collision flags and map back pointer.

#include <gtest/gtest.h>

#include "engine/map/MapManager.h"
#include "engine/map/tests/MapTestScene.h"

namespace {

using maptest::makeMap;
using maptest::TestEntity;

// A MapManager that has loaded nothing already answers false, the zero vector and 0 for these
// three values, so callers may read them before the World has set anything.
TEST(MapWorldFieldsTest, worldValuesStartClearAndKeepWhatIsSet) {
    MapManager map;
    EXPECT_FALSE(map.isEncounter());
    EXPECT_EQ(map.getCameraPosition(), Vector3());
    EXPECT_EQ(map.getViewHeight(), 0.0f);
    map.setEncounter(true);
    map.setCameraPosition(Vector3(1.0f, 2.0f, 3.0f));
    map.setViewHeight(4.5f);
    EXPECT_TRUE(map.isEncounter());
    EXPECT_EQ(map.getCameraPosition(), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(map.getViewHeight(), 4.5f);
}

// The three values belong to one mission. Any of them surviving clear() would carry over into the
// next, so each is set to something other than its default first.
TEST(MapWorldFieldsTest, clearingForTheNextMissionForgetsTheEncounterAndTheView) {
    MapManager map;
    map.setEncounter(true);
    map.setCameraPosition(Vector3(1.0f, 2.0f, 3.0f));
    map.setViewHeight(4.5f);
    map.clear();
    EXPECT_FALSE(map.isEncounter());
    EXPECT_EQ(map.getCameraPosition(), Vector3());
    EXPECT_EQ(map.getViewHeight(), 0.0f);
}

// moveObject also does the first linking: the entity was on no map before the call.
TEST(MapWorldFieldsTest, linkingSetsTheBackPointerAndUnlinkingClearsIt) {
    auto map = makeMap();
    TestEntity entity(Integer3{10, 0, 10}, Integer3{14, 4, 14});
    EXPECT_EQ(entity.map, nullptr);
    map->moveObject(&entity, entity.box());
    EXPECT_EQ(entity.map, map.get());
    map->removeObject(&entity);
    EXPECT_EQ(entity.map, nullptr);
}

TEST(MapWorldFieldsTest, copiesTakeTheCollisionFlagsButNotTheMap) {
    auto map = makeMap();
    TestEntity entity(Integer3{10, 0, 10}, Integer3{14, 4, 14});
    entity.collisionFlags = 1;
    map->moveObject(&entity, entity.box());
    // The entity is linked at this point, yet its copy was never put into a region, so a copied
    // map pointer would claim a membership that does not exist.
    const MapObjectCore copy(entity);
    EXPECT_EQ(copy.collisionFlags, 1);
    EXPECT_EQ(copy.map, nullptr);
    // Assignment is checked apart from copy construction because the two are separate operations
    // and each has to leave the pointer out.
    MapObjectCore assigned;
    assigned = entity;
    EXPECT_EQ(assigned.collisionFlags, 1);
    EXPECT_EQ(assigned.map, nullptr);
    map->removeObject(&entity);
}

TEST(MapWorldFieldsTest, replacedObjectsLeaveTheObjectAndDrawnLists) {
    MapManager map;
    MapObjectCore a;
    MapObjectCore b;
    MapObjectCore replacement;
    // The same object is listed twice on purpose: each occurrence has to be exchanged, in its own
    // slot, with b's place and the length of the list unchanged.
    map.objects() = {&a, &b, &a};
    map.drawnObjects() = {&b, &a};
    map.replaceObject(&a, &replacement);
    EXPECT_EQ(map.objects(), (std::vector<MapObjectCore*>{&replacement, &b, &replacement}));
    EXPECT_EQ(map.drawnObjects(), (std::vector<MapObjectCore*>{&b, &replacement}));
}

}  // namespace
