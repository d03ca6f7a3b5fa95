// Radiation zones: who a pulse doses (the radius edge, the dead, things that
// are no characters), the same dose at any distance, the keyed defaults of a mission
// zone and a zone new from the editor, the pulse every ten seconds of game
// clock through World ticks, and the radius line drawn only in the editor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

#include "engine/image/Image32.h"
#include "engine/map/MapProjection.h"
#include "engine/map/TileFlags.h"
#include "engine/map/tests/RecordingRender.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/actor/tests/ActorItemsFixture.h"
#include "game/entity/tests/StreamTestSupport.h"
#include "game/entity/unusable/Radiation.h"
#include "game/world/tests/UnitFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using itemtest::ActorItemsTest;

/// A map object that is no character but counts the doses it is handed.
class Crate : public worldtest::TestUnit {
public:
    void applyRadiation(std::int32_t amount) override { doses += amount; }
    std::int32_t doses = 0;
};

/// A keyed record with no keys at all.
class Empty : public EntityStreamStruct {
public:
    void describeFields(EntityStream&) override {}
};

const Vector3 kCentre(40.0f, 0.0f, 40.0f);

class RadiationZoneTest : public ActorItemsTest {
protected:
    void SetUp() override {
        ActorItemsTest::SetUp();
        world->gameClock = 5000;
    }
    Radiation* zone(float radius, float level) {
        Radiation* z = Radiation::createRegistered();
        z->setWorldPosition(kCentre);
        z->radius = radius;
        z->radiationLevel = level;
        z->start();
        return z;
    }
    /// A living character without radiation resistance at the point.
    Actor* character(const Vector3& at) {
        Actor* a = Actor::createRegistered();
        a->attached = EntityHandle();
        a->posture = actornames::kStand;
        a->status.hitPoints = 20;
        a->sheet.current.derived[Derived::MaxHitPoints] = 40;
        a->sheet.current.derived[Derived::RadiationResist] = 0;
        place(a, at);
        a->updateMapCells();
        return a;
    }
    void tickTo(std::int64_t clock) {
        while (world->gameClock < clock) {
            world->gameClock += 100;
            world->tick();
        }
    }
};

TEST_F(RadiationZoneTest, aPulseDosesEveryLivingCharacterWithinTheRadiusOnce) {
    Actor* centre = character(kCentre);
    Actor* edge = character(kCentre + Vector3(5.0f, 0.0f, 0.0f));
    Actor* beyond = character(kCentre + Vector3(0.0f, 0.0f, 5.0f + 0.01f));
    Actor* diagonal = character(kCentre + Vector3(3.0f, 0.0f, 4.0f));
    Actor* dead = character(kCentre + Vector3(1.0f, 0.0f, 0.0f));
    dead->status.hitPoints = 0;
    auto* crate = new Crate();
    crate->initDefaults();
    ASSERT_TRUE(world->registerEntity(crate));
    crate->actor = false;
    crate->setWorldPosition(kCentre);
    crate->position = Integer3(160, 0, 160);
    crate->farCorner = Integer3(161, 1, 161);
    crate->updateMapCells();

    zone(5.0f, 10.0f)->pulse();
    EXPECT_EQ(centre->status.radPoints, 10);
    EXPECT_EQ(edge->status.radPoints, 10) << "exactly at the radius";
    EXPECT_EQ(diagonal->status.radPoints, 10) << "5 away on the diagonal";
    EXPECT_EQ(beyond->status.radPoints, 0);
    EXPECT_EQ(dead->status.radPoints, 0);
    EXPECT_EQ(crate->doses, 0);
}

TEST_F(RadiationZoneTest, theDoseIsTheSameAtAnyDistanceWithinTheRadius) {
    Actor* near = character(kCentre);
    Actor* far = character(kCentre + Vector3(0.0f, 0.0f, 9.0f));
    Radiation* z = zone(10.0f, 2.5f);
    z->pulse();
    z->pulse();
    EXPECT_EQ(near->status.radPoints, 4) << "0 + 2.5 + 2.5, truncated by the character's rules";
    EXPECT_EQ(far->status.radPoints, 4);
}

TEST_F(RadiationZoneTest, aMissionZoneWithoutTheKeysAndAZoneNewFromTheEditor) {
    Radiation* placed = Radiation::createRegistered();
    EXPECT_EQ(placed->radius, 10.0f);
    EXPECT_EQ(placed->radiationLevel, 1.0f);
    EXPECT_NE(placed->flags & TileFlag::kEthereal, 0);
    EXPECT_NE(placed->hidden, 0);

    Empty empty;
    Radiation* read = Radiation::createRegistered();
    ASSERT_TRUE(streamtest::readBlock(*read, streamtest::block(empty)));
    EXPECT_EQ(read->radius, 1.0f);
    EXPECT_EQ(read->radiationLevel, 10.0f);

    Radiation* saved = Radiation::createRegistered();
    ASSERT_TRUE(streamtest::readBlock(*saved, streamtest::block(*placed)));
    EXPECT_EQ(saved->radius, 10.0f) << "a new zone saved unchanged writes both keys";
    EXPECT_EQ(saved->radiationLevel, 1.0f);
}

TEST_F(RadiationZoneTest, theBinaryFormKeepsTheZoneAndFileValuesNoPulseCanUseAreRefused) {
    Radiation* z = zone(7.5f, 3.0f);
    auto binary = [](Radiation& r) {
        return persisttest::written([&](BOStream& out) {
            EntityBinaryStream pair;
            pair.output = &out;
            r.serialise(pair);
        });
    };
    auto read = [](Radiation& r, const std::string& bytes) {
        BIStream in = persisttest::over(bytes);
        EntityBinaryStream pair;
        pair.input = &in;
        r.serialise(pair);
        return !in.failed();
    };
    Radiation* copy = Radiation::createRegistered();
    copy->flags = 0;
    ASSERT_TRUE(read(*copy, binary(*z)));
    EXPECT_EQ(copy->radius, 7.5f);
    EXPECT_EQ(copy->radiationLevel, 3.0f);
    EXPECT_NE(copy->flags & TileFlag::kEthereal, 0);

    testsupport::WarningCapture warnings;
    std::string other = binary(*z);
    other[0] = 2;
    Radiation* refused = Radiation::createRegistered();
    EXPECT_FALSE(read(*refused, other));
    EXPECT_TRUE(warnings.contains("incorrect version"));
    EXPECT_EQ(refused->radius, 10.0f);

    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f}) {
        z->radius = bad;
        Radiation* damaged = Radiation::createRegistered();
        read(*damaged, binary(*z));
        EXPECT_EQ(damaged->radius, 1.0f) << bad;
        damaged->setWorldPosition(kCentre);
        damaged->pulse();
    }
    EXPECT_TRUE(warnings.contains("radius out of range"));
}

TEST_F(RadiationZoneTest, aZoneInTheWorldPulsesEveryTenSecondsOfGameClock) {
    Actor* victim = character(kCentre + Vector3(1.0f, 0.0f, 0.0f));
    Radiation* z = zone(4.0f, 10.0f);
    EXPECT_EQ(static_cast<std::int64_t>(z->nextGameThink), 5001);
    tickTo(5100);
    EXPECT_EQ(victim->status.radPoints, 10) << "the first pulse comes 1 ms after the start";
    tickTo(15000);
    EXPECT_EQ(victim->status.radPoints, 10);
    tickTo(15100);
    EXPECT_EQ(victim->status.radPoints, 20);
    tickTo(45100);
    EXPECT_EQ(victim->status.radPoints, 50);
    z->nextGameThink = 0;
    z->createChildren();
    EXPECT_EQ(static_cast<std::int64_t>(z->nextGameThink), world->gameClock + 1);
}

TEST_F(RadiationZoneTest, theRadiusLineIsDrawnOnlyWhileTheEditorIsOpen) {
    Radiation* z = zone(2.0f, 1.0f);
    const Point from = MapProjection::global().worldToScreen(kCentre);
    const Point to = MapProjection::global().worldToScreen(kCentre + Vector3(2.0f, 0.0f, 0.0f));
    const std::int32_t span = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    ASSERT_GT(span, 0);
    ASSERT_LT(span, 120);
    Ref<RecordingRender> render = makeRef<RecordingRender>();
    render->setViewAtOrigin(Rect(from.x - 128, from.y - 128, from.x + 128, from.y + 128));
    for (bool editor : {false, true}) {
        world->editorOpen = editor ? 1 : 0;
        Image32 image(Point(256, 256));
        DrawContext context(&image, image.bounds());
        render->setTarget(&context);
        EntityDrawRecord record;
        z->draw(*render, record);
        std::int32_t green = 0;
        for (std::int32_t y = 0; y < 256; ++y) {
            for (std::int32_t x = 0; x < 256; ++x) {
                const Color c = context.getPixel(Point(x, y));
                green += c.r == 0 && c.g == 255 && c.b == 0 ? 1 : 0;
            }
        }
        const Color start = context.getPixel(Point(128, 128));
        EXPECT_EQ(start.r == 0 && start.g == 255 && start.b == 0, editor) << editor;
        if (editor) {
            EXPECT_GE(green, span) << "a line from the centre out by the radius";
        } else {
            EXPECT_EQ(green, 0);
        }
        render->setTarget(nullptr);
    }
    world->editorOpen = 0;
}

TEST_F(RadiationZoneTest, theRadiusLineStartsAtTheZoneWhereverTheViewIsScrolled) {
    Radiation* z = zone(2.0f, 1.0f);
    Ref<RecordingRender> render = makeRef<RecordingRender>();
    render->setViewCentred(Rect(0, 0, 256, 256));
    world->editorOpen = 1;
    const MapProjection kept = world->map.projection();
    for (const Vector3& scrolledTo : {kCentre, kCentre + Vector3(-1.0f, 0.0f, 2.0f)}) {
        world->map.projection().setOrigin(scrolledTo);
        Image32 image(Point(256, 256));
        DrawContext context(&image, image.bounds());
        render->setTarget(&context);
        EntityDrawRecord record;
        z->draw(*render, record);
        render->setTarget(nullptr);
        const Point p = world->map.projection().worldToScreen(kCentre);
        const Point start(p.x + 128, p.y + 128);
        ASSERT_TRUE(image.bounds().contains(start));
        const Color c = context.getPixel(start);
        EXPECT_TRUE(c.r == 0 && c.g == 255 && c.b == 0)
            << "no line at the zone on the screen (" << start.x << "," << start.y << ")";
    }
    world->map.projection() = kept;
    world->editorOpen = 0;
}

}  // namespace
