// The World record: construction, reset, replacement and teardown.

#include <gtest/gtest.h>

#include "engine/render/Render.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"
#include "game/world/WorldRecreateHook.h"
#include "game/world/tests/WorldFixture.h"
#include "script/TriggerManager.h"

namespace {

using worldtest::CountingEntity;
using worldtest::ScopedWorld;

/// A render that draws nothing: only its identity matters here.
class IdleRender : public Render {
public:
    // The base class gets a null pointer, which is enough here because no test draws through this
    // object.
    IdleRender() : Render(nullptr) {}
    void drawTile(const TileDrawRecord&) override {}
    void prepare(Status*) override {}
    float tileAlphaAt(std::uint16_t, const Point&) override { return 0.0f; }
    void drawSprite(SpriteDrawRecord&) override {}
    float spriteAlphaAt(const SpriteDrawRecord&, const Point&) override { return 0.0f; }
    void drawBox3D(MapObjectCore*, const MapProjection*, const ColorVector*, bool) override {}
    void drawString(DrawContext*, Style*, const String&, const Point&, const ColorVector*) override {}
    void drawSpriteTo(DrawContext*, SpriteDrawRecord&) override {}
    void purge() override {}
};

// Construction alone leaves the entity table empty. The single entry that the later tests expect
// comes from reset().
TEST(WorldTest, constructedWorldHasItsConstantsAndAnEmptyTable) {
    World world;
    EXPECT_EQ(world.maxFrameTime, 0.1f);
    EXPECT_EQ(world.tickLength, 0.07f);
    EXPECT_EQ(world.turnDuration, 7.0f);
    EXPECT_EQ(world.recoveryInterval, 3);
    // The other float constants are compared exactly; this one is allowed a few units of rounding
    // in the last place.
    EXPECT_FLOAT_EQ(world.recoveryFraction, 0.03f);
    EXPECT_TRUE(world.table().empty());
    EXPECT_EQ(world.handler, nullptr);
    EXPECT_EQ(world.nextSaveNumber, 1);
    EXPECT_EQ(world.gameSettings, GameSettings());
}

TEST(WorldTest, resetStartsTheClocksAndTheTable) {
    ScopedWorld world;
    // Each field is first moved off its starting value, so the checks after reset() cannot pass
    // merely because construction had already set it.
    world->tickCount = 50;
    world->gameClock = 9999;
    world->paused = 1;
    world->pauseCount = 2;
    world->windSpeed = 1.7f;
    world->brainExtractionSubject = EntityHandle{3, 3};
    world->startHour = 3;
    world->map.setEncounter(true);
    world->map.setCameraPosition(Vector3(5.0f, 1.0f, 5.0f));
    world->map.setViewHeight(2.0f);
    // An entity is registered so that the table and count checks below show reset() dropping it.
    Entity::createRegistered();
    world->reset();
    EXPECT_EQ(world->startHour, 9);
    EXPECT_FALSE(world->map.isEncounter()) << "an encounter's flag never reaches the next mission";
    EXPECT_EQ(world->map.getCameraPosition(), Vector3());
    EXPECT_EQ(world->map.getViewHeight(), 0.0f);
    EXPECT_EQ(world->tickCount, 0);
    EXPECT_EQ(world->gameClock, 1);
    EXPECT_EQ(world->nextTickTime, 0.0001f);
    EXPECT_EQ(world->tickTimeAccumulator, 0.0f);
    EXPECT_EQ(world->paused, 0);
    EXPECT_EQ(world->pauseCount, 0);
    EXPECT_EQ(world->endTick, -1);
    EXPECT_EQ(world->windDirection, Vector3(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(world->windSpeed, 1.0f);
    EXPECT_TRUE(world->brainExtractionSubject.isNull());
    // A fresh table holds one entry that countEntities() leaves out, hence a size of 1 beside a
    // count of 0.
    EXPECT_EQ(world->table().size(), 1u);
    EXPECT_EQ(world->countEntities(), 0);
}

TEST(WorldTest, endMissionTakesEveryEntityOffTheMapBeforeFreeingIt) {
    ScopedWorld world;
    int destroyed = 0;
    CountingEntity* e = CountingEntity::create();
    // The entity reports its destruction through this pointer, so the counter has to outlive it. A
    // count of exactly 1 rules out both a leak and a second free.
    e->destroyed = &destroyed;
    world->map.moveObject(e, Box3(4, 0, 4, 8, 1, 8));
    world->triggers.update();
    world->endMission();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(world->map.isReady());
    EXPECT_EQ(world->triggers.updateCount(), 0);
    // Ending a mission leaves the table with no entries at all, unlike reset(), which leaves one.
    EXPECT_TRUE(world->table().empty());
}

TEST(WorldTest, recreateKeepsThePlayingFlagsTheEditorFlagAndTheRender) {
    // recreate() replaces the object behind the global pointer, so this test manages theWorld by
    // hand and restores the earlier pointer at the end.
    World* previous = theWorld;
    theWorld = new World();
    theWorld->reset();
    theWorld->playing = 1;
    theWorld->singlePlayerSetup = 1;
    theWorld->editorOpen = 1;
    theWorld->tickCount = 33;
    // The test holds its own reference, so the render stays alive while the worlds are swapped and
    // its address can be compared afterwards.
    Ref<Render> render = makeRef<IdleRender>();
    theWorld->map.setRender(render.get());
    World* old = theWorld;
    // Whoever reports on the game played reads it before it goes.
    std::int32_t tickSeen = -1;
    // The callback must run while theWorld is still the old world: 33 proves that, 0 would mean
    // the new world was read, and -1 that it never ran. It captures a local by reference, so it is
    // cleared right after the call.
    beforeWorldRecreate() = [&tickSeen] { tickSeen = theWorld->tickCount; };
    World::recreate();
    beforeWorldRecreate() = nullptr;
    EXPECT_EQ(tickSeen, 33);
    EXPECT_NE(theWorld, nullptr);
    EXPECT_EQ(theWorld->playing, 1);
    EXPECT_EQ(theWorld->singlePlayerSetup, 1);
    EXPECT_EQ(theWorld->editorOpen, 1) << "the editor's levels are all made by recreating";
    // The flags above are carried over, but the clock starts again: 33 becomes 0.
    EXPECT_EQ(theWorld->tickCount, 0);
    EXPECT_EQ(theWorld->map.getRender(), render.get());
    EXPECT_EQ(theWorld->table().size(), 1u);
    (void)old;
    delete theWorld;
    // The pointer is nulled after the delete so that recreate() meets the case of no world, where
    // it must not make one.
    theWorld = nullptr;
    World::recreate();
    EXPECT_EQ(theWorld, nullptr) << "nothing to replace";
    theWorld = previous;
}

TEST(WorldTest, charismaAndDistanceOrders) {
    ScopedWorld world;
    // Returns its own attributes, so each entity's charisma can be set directly.
    struct Charming : Entity {
        const Attributes& getAttributes() override { return attributes; }
        Attributes attributes;
    };
    auto* low = new Charming();
    auto* high = new Charming();
    low->attributes.stats[Stats::Charisma] = -2;
    high->attributes.stats[Stats::Charisma] = 5;
    // Registration comes before the handles are used, since the comparisons receive only handles
    // and have to find the entities through the world.
    world->registerEntity(low);
    world->registerEntity(high);
    EXPECT_TRUE(lessByCharisma(low->getHandle(), high->getHandle()));
    EXPECT_FALSE(lessByCharisma(high->getHandle(), low->getHandle()));
    // No entity has this handle, so it counts as charisma 0, and -2 sorts before 0.
    EXPECT_TRUE(lessByCharisma(low->getHandle(), EntityHandle{99, 1})) << "stale stands for the null entity (0)";
    low->setWorldPosition(Vector3(10.0f, 0.0f, 0.0f));
    high->setWorldPosition(Vector3(1.0f, 0.0f, 0.0f));
    // Distances are measured from the origin, so the entity at x = 1 comes before the one at x =
    // 10.
    const lessByDistanceTo nearer{Vector3()};
    EXPECT_TRUE(nearer(high->getHandle(), low->getHandle()));
    EXPECT_FALSE(nearer(low->getHandle(), high->getHandle()));
    // An entity is never nearer than itself. Standard sorting requires such a strict order, and a
    // less-or-equal comparison would break it.
    EXPECT_FALSE(nearer(high->getHandle(), high->getHandle()));
}

}  // namespace
