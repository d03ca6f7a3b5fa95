// The entities an attack reaches: the sphere of each kind and the order,
// nearest to the attacker first and equal distances by table index.
#include <gtest/gtest.h>

#include "game/entity/ai/CollectEntities.h"
#include "game/world/World.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"

namespace {

using worldtest::TestUnit;

class FixedReachLauncher : public TestUnit {
public:
    float getRange(EntityHandle) override { return 7.0f; }
    float getDamageRadius() override { return 2.0f; }
};

TEST(CollectEntitiesTest, eachKindHasItsSphereAndTiesGoByTableIndex) {
    worldtest::ScopedWorld world;
    TestUnit* attacker = TestUnit::create(Vector3(20.0f, 0.0f, 20.0f));
    auto* launcher = new FixedReachLauncher();
    launcher->initDefaults();
    ASSERT_TRUE(world->registerEntity(launcher));
    // Registered in this order; the later one is nearer the aim point but
    // both stand 10 from the attacker.
    TestUnit* north = TestUnit::create(Vector3(20.0f, 0.0f, 30.0f));
    TestUnit* east = TestUnit::create(Vector3(30.0f, 0.0f, 20.0f));
    TestUnit* near = TestUnit::create(Vector3(24.0f, 0.0f, 20.0f));
    TestUnit* behind = TestUnit::create(Vector3(15.0f, 0.0f, 20.0f));
    const Vector3 aim(30.0f, 0.0f, 21.0f);
    const auto handles = [](std::initializer_list<TestUnit*> units) {
        EntityHandleList list;
        for (TestUnit* u : units) list.push_back(u->getHandle());
        return list;
    };
    const EntityHandle a = attacker->getHandle();
    const EntityHandle w = launcher->getHandle();
    // Range 7 + 3 = 10 around the attacker: every unit, ties by index.
    EXPECT_EQ(collectEntitiesInRadius(a, w, aim, String("Radial")), handles({attacker, near, behind, north, east}));
    // The same sphere 10 ahead towards the aim point: the ones behind and
    // to the side are out.
    EXPECT_EQ(collectEntitiesInRadius(a, w, aim, String("Burst")), handles({attacker, near, east}));
    // The blast radius around the point.
    EXPECT_EQ(collectEntitiesInRadius(a, w, aim, String("Radius")), handles({east}));
}

class Dud : public TestUnit {
public:
    float getRange(EntityHandle) override { return 0.0f; }
    float getDamageRadius() override { return 0.0f; }
};

TEST(CollectEntitiesTest, aBlastOfRadiusZeroTakesOnlyWhatStandsAtThePoint) {
    worldtest::ScopedWorld world;
    TestUnit* attacker = TestUnit::create(Vector3(20.0f, 0.0f, 20.0f));
    auto* dud = new Dud();
    dud->initDefaults();
    ASSERT_TRUE(world->registerEntity(dud));
    // Its box starts in the cell of the point.
    TestUnit* at = TestUnit::create(Vector3(26.125f, 0.0f, 20.125f));
    TestUnit::create(Vector3(26.25f, 0.0f, 20.125f));
    EXPECT_EQ(collectEntitiesInRadius(attacker->getHandle(), dud->getHandle(), Vector3(26.125f, 0.0f, 20.125f),
                                      String("Radius")),
              EntityHandleList{at->getHandle()});
    // Aiming at itself there is no direction: the sphere stays on the attacker.
    EXPECT_EQ(
        collectEntitiesInRadius(attacker->getHandle(), dud->getHandle(), Vector3(20.0f, 0.0f, 20.0f), String("Cone")),
        EntityHandleList{attacker->getHandle()});
}

}  // namespace
