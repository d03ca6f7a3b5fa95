// Lights and the sky of the game clock, and the entity snapshot that
// restarts a game of a series.

#include <gtest/gtest.h>

#include "engine/render/Render.h"
#include "game/core/GameTime.h"
#include "game/entity/unusable/Light.h"
#include "game/world/MissionFile.h"
#include "game/world/MissionGenerator.h"
#include "game/world/tests/WorldFixture.h"
#include "script/TriggerManager.h"
#include "tests/support/WarningCapture.h"

namespace {

// A light whose colour is the same at any point and time, so that a lit spot can be compared with
// exact numbers.
class Lamp : public Light {
public:
    // Registers the lamp with theWorld, so a world must be set up first. If registration fails the
    // lamp is deleted and null is returned. The lamp is not yet in the world's list of lights; the
    // caller does that with start().
    static Lamp* create() {
        auto* lamp = new Lamp();
        lamp->initDefaults();
        if (!theWorld->registerEntity(lamp)) {
            delete lamp;
            return nullptr;
        }
        // The radius is set after the defaults, which could overwrite it, and before the reach is
        // derived.
        lamp->radius = 4.0f;
        lamp->deriveReach();
        return lamp;
    }
    ColorVector emittedLight(const Vector3&, float) const override { return ColorVector(0.1f, 0.2f, 0.3f); }
};

/// A game clock at the given hour of the first game day.
std::int64_t clockAtHour(std::int32_t hour) {
    // The calendar starts at 06:29; the clock counts a third of game time.
    return (std::int64_t{hour} * 60 - (6 * 60 + 29)) * 60000 / 3 + 1000;
}

}  // namespace

TEST(WorldSkyTest, skyColoursByTimeOfDay) {
    worldtest::ScopedWorld world;
    const ColorVector dawn(124.0f / 255, 124.0f / 255, 115.0f / 255);
    const ColorVector dusk(134.0f / 255, 115.0f / 255, 70.0f / 255);
    // Counts the samples that fell into dawn, dusk, night and day, in that order.
    int seen[4] = {};
    // Every half hour of two days: each colour by the calendar's own answers.
    for (std::int64_t step = 0; step < 96; ++step) {
        // Half an hour of game time is 1800000 ms, or 600000 on the clock, which runs at a third
        // of it. Step 3 is therefore clock 1800001, an hour and a half after the calendar's start.
        const std::int64_t clock = step * 1800000 / 3 + 1;
        GameTime t;
        t.fromMilliseconds(clock, true);
        t.toCalendar();
        ColorVector sun;
        ColorVector ambient;
        world->computeSky(clock, sun, ambient);
        // The sky state packs several values: bit 0 is night, bits 1 to 4 hold the moon value, and
        // bit 7 dims night and day light to 0.7. Dawn and dusk colours are fixed and ignore the
        // dimming.
        const float f = (world->skyState & (1u << 7)) != 0 ? 0.7f : 1.0f;
        const float moon = static_cast<float>((world->skyState >> 1) & 0xF);
        if (t.isDawn()) {
            ++seen[0];
            EXPECT_EQ(sun, dawn) << step;
        } else if (t.isDusk()) {
            ++seen[1];
            EXPECT_EQ(sun, dusk) << step;
        } else if (t.isNight()) {
            ++seen[2];
            // With a moon value of 4 and no dimming the sun's blue is 96/255 * (4/11 + 1), about
            // 0.513. The ambient blue is then half of that, as the moon term drops out at 4.
            EXPECT_FLOAT_EQ(sun.b, 96.0f / 255 * (moon / 11.0f + 1.0f) * f) << step;
            EXPECT_FLOAT_EQ(ambient.b, sun.b * ((4.0f - moon) * 0.1f + 0.5f)) << step;
        } else {
            ++seen[3];
            EXPECT_FLOAT_EQ(sun.r, 250.0f / 255 * f) << step;
        }
        EXPECT_EQ((world->skyState & 1u) != 0, t.isNight()) << step;
    }
    // Half-hour steps are not required to hit dawn or dusk, but without night and day samples the
    // formulas above would go untested.
    EXPECT_GT(seen[2], 0);
    EXPECT_GT(seen[3], 0);

    // Permanent darkness overrides the clock: the state is exactly the night bit, with no moon or
    // dimming bits, and both colours are black even at the calendar's start in the morning.
    world->alwaysDark = 1;
    ColorVector sun;
    ColorVector ambient;
    world->computeSky(1, sun, ambient);
    EXPECT_EQ(world->skyState, 1u);
    EXPECT_EQ(sun, ColorVector());
    EXPECT_EQ(ambient, ColorVector());
}

TEST(WorldSkyTest, startHourMovesTheClockForwardToTheNextStartHour) {
    worldtest::ScopedWorld world;
    saveGameMode = false;
    world->forceStartHour = 1;
    struct Case {
        std::int32_t startHour;
        std::int32_t expectedHour;
    };
    // Hour 25 is out of range and is cut to 23. Hour 6 has already passed at 8 o'clock, so the
    // clock must run on to the next morning instead of going back.
    for (const Case& c : {Case{9, 9}, Case{25, 23}, Case{6, 6}}) {
        // Eight o'clock is 91 minutes after 06:29, so the clock starts at 91 * 20000 + 1000 =
        // 1821000.
        world->gameClock = clockAtHour(8);
        world->alwaysDark = 0;
        world->startHour = c.startHour;
        world->initTimeOfDay();
        GameTime t;
        t.fromMilliseconds(world->gameClock, true);
        t.toCalendar();
        EXPECT_EQ(t.hours, c.expectedHour) << c.startHour;
        EXPECT_GE(world->gameClock, clockAtHour(8));
    }
    world->gameClock = clockAtHour(9);
    world->startHour = 9;
    world->initTimeOfDay();
    EXPECT_EQ(world->gameClock, clockAtHour(9)) << "already at the start hour";
    // A start hour of -1 is no hour but the request for permanent darkness, which must also reach
    // the map's light colour.
    world->startHour = -1;
    world->initTimeOfDay();
    EXPECT_EQ(world->alwaysDark, 1);
    EXPECT_EQ(world->map.getLightColor(), ColorVector());
}

TEST(WorldSkyTest, theEarlyCampaignLastsThreeDaysOfTheGamesCalendar) {
    worldtest::ScopedWorld world;
    saveGameMode = false;
    // The forced start hour is off, since it would move the clock values that the cases set.
    world->forceStartHour = 0;
    // The counter's epoch is 06:29 on the first day; three days later is a
    // day of counter milliseconds at the game's scale of three.
    const std::int64_t threeDays = 3 * 24 * 3600000LL / GameTime::kGameScale;
    struct Case {
        std::int64_t clock;
        std::uint8_t multiplayer;
        std::uint8_t early;
    };
    // Three days come to 86400000 on the clock. One millisecond less still counts as early, the
    // value itself does not, and a multiplayer game is not early even at its first millisecond.
    for (const Case& c : {Case{1, 0, 1}, Case{threeDays - 1, 0, 1}, Case{threeDays, 0, 0}, Case{1, 1, 0}}) {
        world->gameClock = c.clock;
        world->multiplayer = c.multiplayer;
        world->initTimeOfDay();
        EXPECT_EQ(world->earlyCampaign, c.early) << c.clock << " multiplayer " << int(c.multiplayer);
    }
}

TEST(WorldLightsTest, nightOnlyLightsShineAtNightAndHandlesOfNoLightLeaveAtTheNextCollection) {
    worldtest::ScopedWorld world;
    testsupport::WarningCapture warnings;
    Lamp* always = Lamp::create();
    Lamp* nightOnly = Lamp::create();
    // The lamp is switched off but marked for night, so whether it shines depends on the sky state
    // alone: bit 0, 5 or 6 is enough by itself.
    nightOnly->on = false;
    nightOnly->nightOnly = true;
    always->start();
    nightOnly->start();
    ASSERT_EQ(world->lightCount, 2);
    world->skyState = 0;
    EXPECT_TRUE(world->lightShines(always));
    EXPECT_FALSE(world->lightShines(nightOnly));
    for (std::uint16_t state : {std::uint16_t{1}, std::uint16_t{1u << 5}, std::uint16_t{1u << 6}}) {
        world->skyState = state;
        EXPECT_TRUE(world->lightShines(nightOnly)) << state;
    }

    world->skyState = 0;
    always->setWorldPosition(Vector3(10.0f, 0.0f, 10.0f));
    // The point is about 1.4 units from the lamp, inside its radius of 4. The night lamp adds
    // nothing while the sky state is 0, so the blue is exactly one lamp's 0.3.
    const ColorVector lit = world->lightAt(Vector3(11.0f, 1.0f, 10.0f));
    EXPECT_FLOAT_EQ(lit.b, 0.3f);
    always->keepAlive = false;
    EXPECT_EQ(world->lightAt(Vector3(11.0f, 1.0f, 10.0f)), ColorVector()) << "a dying light is not lit";
    EXPECT_EQ(world->lightCount, 2) << "but stays listed until it goes";
    always->keepAlive = true;
    // A handle that names no light (here a plain entity) is dropped.
    Entity* plain = Entity::createRegistered();
    // The plain entity's handle is accepted at first and raises the count from 2 to 3, while the
    // second listing of the lamp changes nothing. Handles are sorted out when the lights are
    // collected, not when they are added.
    world->addLight(plain->getHandle());
    world->addLight(always->getHandle());
    EXPECT_EQ(world->lightCount, 3) << "a light is listed once";
    std::vector<MapEntity*> points;
    std::vector<MapEntity*> tints;
    world->collectLights(nullptr, points, tints, 0);
    EXPECT_EQ(world->lightCount, 2) << "dropped by the collection";
    EXPECT_EQ(world->lights.size(), 2u);
    always->remove();
    EXPECT_EQ(world->lightCount, 1) << "a removed light leaves at once";
    missiongen::removeAllEntities(*world);
}

TEST(WorldSnapshotTest, aRestoredSnapshotKeepsEveryHandleAndASecondSnapshotChangesNothing) {
    worldtest::ScopedWorld world;
    testsupport::WarningCapture warnings;
    missiongen::Options options;
    options.entities = 10;
    ASSERT_TRUE(missiongen::fillWorld(*world, options));
    theWorld = &*world;
    EntityHandleList handles;
    world->collectAllEntities(handles);
    ASSERT_EQ(handles.size(), 10u);
    ASSERT_TRUE(world->takeSnapshot());
    const String first = world->snapshotFile->text();
    // With one entity fewer, a snapshot really taken again would have a different text. The second
    // call reports success but keeps the first.
    handles[3].resolve()->remove();
    world->flushDeletedEntities();
    ASSERT_TRUE(world->takeSnapshot());
    EXPECT_EQ(world->snapshotFile->text(), first) << "one snapshot per mission";

    // Both values differ from what a restarted mission has, so the restore must put them back to
    // be seen working.
    world->endTick = 55;
    world->turnMode = 1;
    ASSERT_TRUE(world->restoreSnapshot());
    EXPECT_EQ(world->endTick, -1);
    EXPECT_EQ(world->turnMode, 0);
    EXPECT_EQ(world->triggers.rearmCount(), 1);
    // The handles were collected before the removal, so the fourth one checks that a removed
    // entity returns under its old handle. A failed lookup gives the null entity, not a null
    // pointer, hence the comparison.
    for (EntityHandle handle : handles) {
        EXPECT_NE(world->lookup(handle), world->getNullEntity()) << handle.index;
    }
    EXPECT_FALSE(saveGameMode);
    missiongen::removeAllEntities(*world);
}
