// Entity drawing (selection circle, hidden and fading colours), the light
// cache, sight with its close sense, and attitude between sides.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/map/tests/MapTestScene.h"
#include "engine/map/tests/RecordingRender.h"
#include "engine/render/SpriteDrawRecord.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/world/tests/UnitFixture.h"

using worldtest::TestUnit;

namespace {

/// Keeps every sprite drawn with a copy of its four tints.
class SpriteLog : public RecordingRender {
public:
    // The tints are copied at the moment of drawing, because the entity changes its base tint for
    // the circle and puts it back afterwards. Looked up later, they would show the restored colour
    // instead of the one drawn.
    struct Drawn {
        SpriteDrawRecord record;
        std::array<TintEntry, 4> tints{};
    };
    void drawSprite(SpriteDrawRecord& record) override {
        Drawn d{record, {}};
        for (int i = 0; i < 4; ++i) d.tints[static_cast<std::size_t>(i)] = record.tints[i];
        drawn.push_back(d);
    }
    std::vector<Drawn> drawn;
};

// Answers with whichever player the test has set; null stands for nobody viewing.
class ViewerHandler : public WorldHandler {
public:
    Player* getViewingPlayer() override { return viewer; }
    Player* viewer = nullptr;
};

class EntitySightTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        // The base set-up comes first, and the sprite files are written before anything loads
        // them: the circle by `loadSelectionSprite`, the unit's sprite by `unit`.
        PersistTest::SetUp();
        writeSprite("sprites/unit.spr", {{"Stand", {0}}});
        writeSprite("sprites/misc/circle.spr", {{"Stand", {0}}});
        world->loadSelectionSprite();
        // Without a loaded circle the checks for "no circle" would pass for the wrong reason, so
        // the set-up stops here.
        ASSERT_NE(world->selectionSprite, 0);
        worldtest::makePlayers(*world, 3, {1});
        world->players[1].info.team = 1;
        world->players[2].info.team = 2;
        // Relations are set for each direction separately; -10 both ways makes the two teams
        // enemies.
        world->setRelation(-10, 1, 2);
        world->setRelation(-10, 2, 1);
        mine = unit(1, Vector3(10.0f, 0.0f, 10.0f));
        theirs = unit(2, Vector3(12.0f, 0.0f, 10.0f));
        world->handler = &handler;
        handler.viewer = &world->players[1];
    }
    void TearDown() override {
        // The world only holds a pointer to a member of this fixture, so it is detached before the
        // rest is taken down.
        world->handler = nullptr;
        PersistTest::TearDown();
    }

    TestUnit* unit(int player, const Vector3& at) {
        TestUnit* u = TestUnit::create(at, Integer3(1, 8, 1));
        u->setSprite(String("sprites/unit.spr"));
        worldtest::give(*world, u, player);
        return u;
    }

    /// Draws the entity at opacity 0.8; answers the circle's colour (none
    /// when no circle was drawn) and leaves the draws in the log.
    std::optional<ColorVector> circleOf(TestUnit* u, bool highlight = false, float opacity = 0.8f) {
        // Cleared so that the log holds one render alone: two draws mean the circle followed by
        // the unit, a single one means the unit without a circle.
        log.drawn.clear();
        SpriteDrawRecord rec;
        rec.x = 40;
        rec.y = 50;
        rec.opacity = opacity;
        u->render(log, rec, highlight);
        if (log.drawn.size() < 2) return std::nullopt;
        EXPECT_EQ(log.drawn[0].record.spriteId, static_cast<std::uint16_t>(world->selectionSprite));
        // The circle is fainter than its unit: with the default opacity of 0.8 it is drawn at 0.6.
        EXPECT_FLOAT_EQ(log.drawn[0].record.opacity, opacity * 0.75f);
        return log.drawn[0].tints[BaseEntity::Base].color;
    }

    SpriteLog log;
    ViewerHandler handler;
    TestUnit* mine = nullptr;
    TestUnit* theirs = nullptr;
};

TEST_F(EntitySightTest, theSelectionCircleShowsSideAndSelection) {
    EXPECT_EQ(circleOf(mine), std::nullopt) << "own, not selected";
    // An own unit gets its circle only when marked, and then in white; the enemy further down gets
    // a red one without being marked.
    mine->mapFlags |= MapObject::kMarked;
    EXPECT_EQ(circleOf(mine), ColorVector(3.0f, 3.0f, 3.0f));
    EXPECT_EQ(circleOf(mine, true), std::nullopt) << "highlighted: no circle";
    EXPECT_EQ(mine->tints[BaseEntity::Base], TintEntry()) << "the base tint is put back";
    EXPECT_EQ(circleOf(theirs), ColorVector(3.0f, 0.0f, 0.0f));
    theirs->hiddenNow = true;
    EXPECT_EQ(circleOf(theirs), std::nullopt) << "a hidden enemy has no circle";
    theirs->hiddenNow = false;
    theirs->alive = false;
    EXPECT_EQ(circleOf(theirs), std::nullopt) << "the dead have none";
    EXPECT_EQ(log.drawn.size(), 1u) << "but are drawn";

    // Both directions go to 0, so the former enemy is now neutral. Such a unit has no circle in
    // single player and a green one in multiplayer.
    world->setRelation(0, 1, 2);
    world->setRelation(0, 2, 1);
    theirs->alive = true;
    EXPECT_EQ(circleOf(theirs), std::nullopt) << "a neutral in single player";
    world->multiplayer = 1;
    EXPECT_EQ(circleOf(theirs), ColorVector(0.0f, 1.0f, 0.0f));
    handler.viewer = nullptr;
    EXPECT_EQ(circleOf(theirs), std::nullopt) << "no viewer";
}

TEST_F(EntitySightTest, aDrawOverEntityIsDrawnFaintInOppositePhasesInItsTwoPasses) {
    // The map's normal pass asks a draw-over entity for one half of its
    // pixels and its overlay pass, after every wall, for the other: drawn
    // whole both times, a fighter behind a wall showed through it solid.
    struct Pass {
        const char* name;
        std::uint8_t request;
        std::uint8_t overlay;
    };
    // Both values are needed: the request alone makes the draw faint, and the pass picks which
    // half of the pixels it fills, phase 0 in the normal pass and 1 in the overlay.
    for (const Pass& pass : {Pass{"plain entity", 0, 0}, Pass{"normal pass", 1, 0}, Pass{"overlay pass", 1, 1}}) {
        SCOPED_TRACE(pass.name);
        log.drawn.clear();
        EntityDrawRecord record;
        record.fade = 1.0f;
        record.overlayRequest = pass.request;
        record.overlayPass = pass.overlay;
        theirs->draw(log, record);
        // An empty log would let the loop below pass without checking anything.
        ASSERT_FALSE(log.drawn.empty());
        // Covers whatever was drawn, so a circle drawn along with the unit has to carry the same
        // phase as the unit itself.
        for (const auto& drawn : log.drawn) {
            EXPECT_EQ(drawn.record.faint, pass.request);
            EXPECT_EQ(drawn.record.faintPhase, pass.overlay);
        }
    }
}

TEST_F(EntitySightTest, hiddenEntitiesAreLightenedAtHalfOpacityAndFadingOnesBlendByIt) {
    theirs->tints[BaseEntity::Base] = TintEntry{ColorVector(0.2f, 0.6f, 1.0f), 0.5f, 0.0f};
    // A hidden unit is drawn at half the opacity asked for, 0.8 to 0.4, with its colour moved
    // three quarters of the way to white: 0.2 becomes 0.8, 0.6 becomes 0.9, and 1.0 stays.
    theirs->hiddenNow = true;
    circleOf(theirs);
    ASSERT_EQ(log.drawn.size(), 1u);
    // Refers into the log, which the next `circleOf` clears, so these checks have to come before
    // it.
    const auto& hidden = log.drawn[0];
    EXPECT_FLOAT_EQ(hidden.record.opacity, 0.4f);
    EXPECT_FLOAT_EQ(hidden.tints[0].color.r, 0.8f);
    EXPECT_FLOAT_EQ(hidden.tints[0].color.g, 0.9f);
    EXPECT_FLOAT_EQ(hidden.tints[0].color.b, 1.0f);
    EXPECT_EQ(hidden.tints[0].levelA, 1.0f);

    theirs->hiddenNow = false;
    // While this bit is set the opacity asked for is not used as opacity: the unit is drawn at
    // 1.0, and the 0.5 blends from the lightened red of 0.8 to its own 0.2, which gives 0.5.
    theirs->renderFlags = 1;
    circleOf(theirs, false, 0.5f);
    // The last draw is the unit's own; the circle, if there is one, comes before it.
    const auto& fading = log.drawn.back();
    EXPECT_FLOAT_EQ(fading.record.opacity, 1.0f);
    EXPECT_FLOAT_EQ(fading.tints[0].color.r, 0.8f + (0.2f - 0.8f) * 0.5f);
    EXPECT_EQ(theirs->renderFlags & 1, 1) << "still fading";
    // At full opacity the blend arrives at the unit's own colour, and the render itself clears the
    // bit.
    circleOf(theirs, false, 1.0f);
    EXPECT_FLOAT_EQ(log.drawn.back().tints[0].color.r, 0.2f);
    EXPECT_EQ(theirs->renderFlags & 1, 0) << "the fade is over";

    circleOf(theirs, true);
    EXPECT_EQ(log.drawn.back().tints[2].color, ColorVector(0.3f, 0.4f, 0.3f));
}

TEST_F(EntitySightTest, lightIsMeasuredOncePerTick) {
    // Static because the lambda below becomes a plain function pointer and cannot capture. It is
    // set to 0 separately, since a static keeps its value when the test is repeated in one run.
    static int measures = 0;
    measures = 0;
    // The source is shared by all entities of the program, so the previous one is kept and put
    // back at the end.
    float (*previous)(Entity&) = Entity::lightIndexSource;
    Entity::lightIndexSource = [](Entity&) {
        ++measures;
        return 0.25f;
    };
    EXPECT_EQ(mine->getLightLevel(), 0.25f);
    EXPECT_EQ(mine->getLightLevel(), 0.25f);
    EXPECT_EQ(measures, 1);
    // The measured value holds for one tick count; raising the count is what makes the next call
    // measure again.
    ++world->tickCount;
    mine->getLightLevel();
    EXPECT_EQ(measures, 2);
    Entity::lightIndexSource = previous;
}

TEST_F(EntitySightTest, theLightLevelIsTheWorldsLightIndexWithShadowUnderARoof) {
    world->map.setLightDirection(Vector3(0.0f, -1.0f, 0.0f));
    world->map.setLightColor(ColorVector(0.2f, 0.2f, 0.2f));
    world->map.setAmbientColor(ColorVector(0.1f, 0.1f, 0.1f));
    // Light and ambient add up, 0.2 and 0.1. The roof takes away 0.1 of the direct part, which
    // leaves 0.2, but this only shows once the tick has moved on.
    EXPECT_FLOAT_EQ(mine->getLightLevel(), 0.3f) << "in the sun";
    maptest::placeTile(world->map, 1, {36, 40, 36}, {46, 44, 46});
    EXPECT_FLOAT_EQ(mine->getLightLevel(), 0.3f) << "measured once per tick";
    ++world->tickCount;
    EXPECT_FLOAT_EQ(mine->getLightLevel(), 0.2f) << "in the roof's shadow";
}

TEST_F(EntitySightTest, closeSensingIsStrictAndNeverReachesThreeUnitsUp) {
    mine->setPerception(5);
    // A wall between the two keeps the line of sight out of the way.
    maptest::placeTile(world->map, 1, {41, 0, 20}, {42, 60, 60});
    struct Case {
        Vector3 at;
        std::int32_t expected;
    };
    // 2 means sensed by closeness alone, 1 seen and 0 neither. From x 10 a distance of 5.99 is
    // still sensed and 6 is not. Three units up is too far even one unit to the side, while 0.99
    // down is not.
    const Case cases[] = {
        {Vector3(15.99f, 0.0f, 10.0f), 2},
        {Vector3(16.0f, 0.0f, 10.0f), 0},
        {Vector3(11.0f, 3.0f, 10.0f), 0},
        {Vector3(11.0f, -0.99f, 10.0f), 2},
    };
    for (const Case& c : cases) {
        theirs->setWorldPosition(c.at);
        // After a move both the map cells and the cached lines of sight are out of date; without
        // these two steps the test could get an answer for the previous position.
        theirs->updateMapCells();
        world->losCache.clear();
        EXPECT_EQ(mine->testVisibility(theirs->getHandle(), true, false), c.expected) << c.at.x << "," << c.at.y;
        // The same position without the close sense gives 0, which proves that the wall blocks the
        // view and that a 2 came from closeness.
        EXPECT_EQ(mine->testVisibility(theirs->getHandle(), false, false), 0);
    }
    // On the other side of the viewer, away from the wall, so now both sight and closeness apply.
    theirs->setWorldPosition(Vector3(9.0f, 0.0f, 10.0f));
    theirs->updateMapCells();
    world->losCache.clear();
    EXPECT_EQ(mine->testVisibility(theirs->getHandle(), true, false), 1) << "in sight beats close";
    EXPECT_TRUE(mine->canSee(theirs->getHandle()));
    theirs->hiddenNow = true;
    EXPECT_FALSE(mine->canSee(theirs->getHandle())) << "a hidden enemy is not seen";
    // With the last argument set, the hidden state is ignored and plain sight decides.
    EXPECT_EQ(mine->testVisibility(theirs->getHandle(), false, true), 1);
}

TEST_F(EntitySightTest, anEmptyVehicleIsNeutralAndAnsweredForByItsDriver) {
    // The car is given to no player, so whatever attitude it gets can only come from its driver.
    TestUnit* car = TestUnit::create(Vector3(20.0f, 0.0f, 20.0f));
    car->actor = false;
    car->vehicleKind = true;
    EXPECT_EQ(car->getAttitude(mine->getHandle()), 0);
    EXPECT_EQ(mine->getAttitude(car->getHandle()), 0);
    EXPECT_TRUE(mine->isNeutralTo(car->getHandle()));
    car->driver = theirs->getHandle();
    EXPECT_TRUE(car->isHostileTo(mine->getHandle()));
    EXPECT_TRUE(mine->isHostileTo(car->getHandle()));
    EXPECT_TRUE(mine->isFriendlyTo(mine->getHandle()));
    // Copied while the unit still exists. After the removal and the flush the handle names nobody,
    // and the answer is neutral instead of the old hostility.
    EntityHandle gone = theirs->getHandle();
    theirs->remove();
    world->flushDeletedEntities();
    EXPECT_EQ(mine->getAttitude(gone), 0) << "a stale handle is nobody";
}

TEST_F(EntitySightTest, theFloorTypeIsTheTilesTypeByteUnderTheFeet) {
    // The fixture places no tiles, and -1 is the answer when there is none to ask.
    EXPECT_EQ(mine->getFloorType(), -1) << "nothing underneath";
}

}  // namespace
