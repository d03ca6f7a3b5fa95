/*
 * Drives the map window with a clock moved by hand and with mouse events, and checks scrolling,
 * glides, the view centre, band selection and picking. Scroll flags and glides do not move the
 * view directly: timers or tick() post the change, and the centre moves once the events are
 * delivered, which is why the tests call runTo() before looking. A band goes from press, move and
 * release to the map's selection band, and the release then marks units among the map's drawn
 * objects. No render runs here, so the tests fill that list themselves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/GameCursors.h"
#include "engine/window/MouseEvent.h"
#include "game/gui/map/tests/MapViewFixture.h"
#include "game/viewer/GameWindowRecord.h"

namespace {

using mapviewtest::MapViewTest;

// One scroll step is two units along a diagonal of length 1, which moves x and z by 2 / sqrt 2 =
// sqrt 2 each.
constexpr float kSqrt2 = 1.41421356f;

// Diagonal steps add up rounded floats, so they need a tolerance. Centres that are set directly
// are compared exactly elsewhere.
void expectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// ---- Scrolling -----------------------------------------------------------------------

TEST_F(MapViewTest, anArrowTapShorterThanOneStepScrollsExactlyOneStep) {
    view->centreOn(Vector3(50.0f, 0.0f, 50.0f));
    view->setKeyScrollUp(true);
    // The key is let go at 30 ms, before the first step is due at 68 ms. The step must still come,
    // or short taps would be lost.
    runTo(30);
    view->setKeyScrollUp(false);
    runTo(68);
    // Up is (1, 0, 1) / sqrt 2: two units along it.
    expectNear(view->viewCentre(), Vector3(50.0f + kSqrt2, 0.0f, 50.0f + kSqrt2));
    // Two more periods pass without a step, and the period of 0 below shows that the timer has
    // stopped.
    runTo(136);
    runTo(204);
    expectNear(view->viewCentre(), Vector3(50.0f + kSqrt2, 0.0f, 50.0f + kSqrt2));
    EXPECT_EQ(view->scrollTimer().period, 0u);
}

TEST_F(MapViewTest, upAndRightTogetherMoveStraightAlongMapX) {
    view->centreOn(Vector3(50.0f, 0.0f, 50.0f));
    view->setKeyScrollUp(true);
    view->setKeyScrollRight(true);
    // Both steps fall into the same period: (1, 0, 1) and (1, 0, -1) add up to (2, 0, 0), so z
    // cancels and x moves by 2 * sqrt 2.
    runTo(68);
    expectNear(view->viewCentre(), Vector3(50.0f + 2.0f * kSqrt2, 0.0f, 50.0f));
}

// A tap as a person taps (100-200 ms) moves one step, as a keyboard's repeat
// delay; a key held on repeats every period after the delay.
TEST_F(MapViewTest, aHeldKeyStepsOnceThenRepeatsAfterTheDelay) {
    struct Case {
        // Milliseconds from the press to the release.
        std::int64_t releaseAt;
        float steps;
    };
    // Up to 250 ms a press gives the one step of a tap; held for 480 ms it gives that step and
    // three repeats.
    for (const Case c : {Case{100, 1.0f}, Case{200, 1.0f}, Case{250, 1.0f}, Case{480, 4.0f}}) {
        SCOPED_TRACE(c.releaseAt);
        view->centreOn(Vector3(50.0f, 0.0f, 50.0f));
        // The hand-driven clock starts at 5000 while runTo() counts from 0, so this is the time
        // already run. The cases follow one another on the same clock.
        const std::uint32_t start = ticks.tick - 5000;
        const auto runFor = [&](std::uint32_t from, std::uint32_t to) {
            // Slices of 10 ms let each timer fire and its events arrive close to the due time,
            // instead of everything coming after one long jump.
            for (std::uint32_t t = from; t <= to; t += 10) runTo(start + t);
        };
        view->setKeyScrollRight(true);
        runFor(10, static_cast<std::uint32_t>(c.releaseAt));
        view->setKeyScrollRight(false);
        // Begins one slice after the release, as the slice at releaseAt has been run, and goes on
        // for 300 ms to catch steps that come too late.
        runFor(static_cast<std::uint32_t>(c.releaseAt) + 10, static_cast<std::uint32_t>(c.releaseAt) + 300);
        // Right is (1, 0, -1) / sqrt 2: two units along it a step.
        expectNear(view->viewCentre(), Vector3(50.0f + c.steps * kSqrt2, 0.0f, 50.0f - c.steps * kSqrt2));
        EXPECT_EQ(view->scrollTimer().period, 0u);
    }
}

TEST_F(MapViewTest, aKeyAndAnEdgeOfOneDirectionBothCountAndPauseOrCoveredViewsStopTheSteps) {
    view->centreOn(Vector3(50.0f, 0.0f, 50.0f));
    // Key and edge are separate sources, so one period gives two steps to the left: x falls and z
    // rises by 2 * sqrt 2.
    view->setKeyScrollLeft(true);
    view->setEdgeScrollLeft(true);
    runTo(68);
    expectNear(view->viewCentre(), Vector3(50.0f - 2.0f * kSqrt2, 0.0f, 50.0f + 2.0f * kSqrt2));

    // The period that ends at 136 ms passes while the World is paused and must not be made up for
    // later.
    world->setPaused(true);
    runTo(136);
    expectNear(view->viewCentre(), Vector3(50.0f - 2.0f * kSqrt2, 0.0f, 50.0f + 2.0f * kSqrt2));
    world->setPaused(false);

    GameWindowRecord main;
    // With window 3 in front the map view counts as covered, so the time up to 204 ms adds no
    // step. Window 2 lets the steps through again.
    main.windowId = 3;
    world->handler = &main;
    runTo(204);
    expectNear(view->viewCentre(), Vector3(50.0f - 2.0f * kSqrt2, 0.0f, 50.0f + 2.0f * kSqrt2));
    main.windowId = 2;
    runTo(272);
    // The edge steps on; the key waits out its repeat delay.
    expectNear(view->viewCentre(), Vector3(50.0f - 3.0f * kSqrt2, 0.0f, 50.0f + 3.0f * kSqrt2));
    // The record is a local of this test and the World outlives it, so the pointer must be cleared
    // here.
    world->handler = nullptr;
}

TEST_F(MapViewTest, theEdgeCursorFollowsTheEdgeFlagsClockwiseFromTheTopLeft) {
    // Without loaded cursors every slot is null; the choice itself is GameCursors'.
    view->setEdgeScrollUp(true);
    EXPECT_EQ(view->edgeScrollCursor(), gameCursors.scrollCursor(true, false, false, false));
    view->setEdgeScrollUp(false);
    EXPECT_EQ(view->edgeScrollCursor(), nullptr);
}

// ---- Glides --------------------------------------------------------------------------

struct GlideCase {
    float distance;
    // Three milliseconds for each squared unit really glided: 5 * 5 * 3 = 75. A distance of 20 is
    // cut to the last 10 units, so it takes 10 * 10 * 3 = 300.
    std::int64_t durationMs;
    float startShort;  ///< how far before the target the glide starts
};

TEST_F(MapViewTest, glidesLastBySquaredDistanceAndLongOnesStartTenUnitsShort) {
    for (const GlideCase& c : {GlideCase{5.0f, 75, 5.0f}, GlideCase{20.0f, 300, 10.0f}}) {
        SCOPED_TRACE(c.distance);
        ticks.runTo(1000);
        // Time already run, without the clock's starting value of 5000; the glide's times below
        // are counted from here.
        const std::uint32_t base = ticks.tick - 5000;
        view->centreOn(Vector3(100.0f, 0.0f, 100.0f));
        const Vector3 target(100.0f + c.distance, 0.0f, 100.0f);
        view->glideTo(target);

        // The first tick posts the glide's starting point and runTo() delivers it. For a distance
        // of 20 the view jumps to 110 and glides from there to 120; for 5 it starts where it
        // stands, at 100.
        view->tick();
        runTo(base + 2);
        expectNear(view->viewCentre(), Vector3(100.0f + c.distance - c.startShort, 0.0f, 100.0f));

        // One millisecond before its end the glide must still be running; at the exact duration it
        // must be over.
        ticks.runTo(base + static_cast<std::uint32_t>(c.durationMs) - 1);
        view->tick();
        EXPECT_TRUE(view->isGliding());

        ticks.runTo(base + static_cast<std::uint32_t>(c.durationMs));
        view->tick();
        EXPECT_FALSE(view->isGliding());
        // The last position was only posted by the tick, so it has to be delivered first. It must
        // equal the target exactly, with no rounding left from the glide.
        runTo(base + static_cast<std::uint32_t>(c.durationMs) + 2);
        EXPECT_EQ(view->viewCentre(), target);
        // Puts the clock and everything that reads it back to the start, as the next case runs to
        // 1000 again and time must not go backwards.
        ticks.tick = 5000;
        timeManager().resetForTests();
        resetClockForTests();
    }
}

TEST_F(MapViewTest, aGlideToTheCurrentCentreEndsAtOnceWithoutMovingTheView) {
    view->centreOn(Vector3(30.0f, 0.0f, 30.0f));
    // A distance of 0 gives a duration of 0, so the first tick must finish the glide without
    // dividing by it.
    view->glideTo(Vector3(30.0f, 0.0f, 30.0f));
    view->tick();
    runTo(2);
    EXPECT_FALSE(view->isGliding());
    EXPECT_EQ(view->viewCentre(), Vector3(30.0f, 0.0f, 30.0f));
}

// ---- Setting the centre --------------------------------------------------------------

TEST_F(MapViewTest, aMoveToTheCurrentCentreUpdatesNothing) {
    view->centreOn(Vector3(40.0f, 1.0f, 40.0f));
    // A marker far from the view: a real change of the centre would overwrite it with a position
    // near (40, 1, 40).
    soundManager().setListenerPosition(-7.0f, -7.0f, -7.0f);
    // Events and drawing left over from centreOn() are worked off first, so the dirty count
    // reflects the repeated call alone.
    while (eventManager()._flushEvents()) {
    }
    manager.rootDraw();
    const std::size_t before = manager.dirtyRegion().count();
    view->setViewCentre(Vector3(40.0f, 1.0f, 40.0f));
    EXPECT_EQ(soundManager().listener()[0], -7.0f);
    EXPECT_EQ(manager.dirtyRegion().count(), before);
}

TEST_F(MapViewTest, theCentreMovesTheListenerFiveUnitsBackAlongTheView) {
    view->centreOn(Vector3(40.0f, 0.0f, 40.0f));
    // The view looks along (1, -1, 1) / sqrt 3, so five units back is about 2.89 on each axis: the
    // listener stands near (37.11, 2.89, 37.11).
    const float back = 5.0f / std::sqrt(3.0f);
    EXPECT_NEAR(soundManager().listener()[0], 40.0f - back, 1e-4f);
    EXPECT_NEAR(soundManager().listener()[1], back, 1e-4f);
    EXPECT_NEAR(soundManager().listener()[2], 40.0f - back, 1e-4f);
}

TEST_F(MapViewTest, outsideTheEditorTheCentreStopsAtThePlayArea) {
    // The play area is the box times 0.25: 0..500 on both axes.
    view->centreOn(Vector3(900.0f, 3.0f, -20.0f));
    // x is cut from 900 to 500 and z raised from -20 to 0, while the height of 3 is left alone.
    EXPECT_EQ(view->viewCentre(), Vector3(500.0f, 3.0f, 0.0f));

    mapviewtest::EditorOpen editor;
    MapEditorHooks::install(&editor);
    view->centreOn(Vector3(900.0f, 3.0f, -20.0f));
    EXPECT_EQ(view->viewCentre(), Vector3(900.0f, 3.0f, -20.0f));
    // The hooks point at a local object, so they are reset before it goes out of scope.
    MapEditorHooks::resetForTests();
}

// ---- Selection band ------------------------------------------------------------------

struct BandCase {
    // Where the drag ends; it starts at (10, 10).
    Point to;
    bool selects;
};

TEST_F(MapViewTest, aBandSelectsOnlyWhenWiderOrTallerThanFifteenPixels) {
    worldtest::TestUnit* unit = unitOf(1);
    // From (10, 10) to (25, 25) the band measures 15 by 15, which is not yet enough. Ending at 26
    // on one axis makes it 16 there, and that suffices even with no extent on the other axis.
    for (const BandCase& c : {BandCase{{25, 25}, false}, BandCase{{26, 10}, true}, BandCase{{10, 26}, true}}) {
        SCOPED_TRACE(c.to.x * 100 + c.to.y);
        // The unit is shared by the cases, so a mark from the one before must not count.
        unit->mapFlags = static_cast<std::uint8_t>(unit->mapFlags & ~MapObject::kMarked);
        world->map.drawnObjects() = {unit};
        press(Point(10, 10));
        move(c.to);
        EXPECT_TRUE(view->isBandDragging());
        release(c.to);
        EXPECT_FALSE(view->isBandDragging());
        // A rectangle of -1 on every side stands for no band.
        EXPECT_EQ(view->band(), Rect(-1, -1, -1, -1));
        EXPECT_EQ(selected(unit), c.selects);
        if (c.selects) {
            EXPECT_EQ(unit->changeStamp, world->nextChangeStamp());
        }
    }
}

TEST_F(MapViewTest, theBandIsGivenToTheMapRelativeToTheViewCentre) {
    press(Point(10, 10));
    move(Point(300, 40));  // clamped to the window's width
    EXPECT_EQ(view->band(), Rect(10, 10, 200, 40));
    // Without a render the view's half size is 0.
    EXPECT_EQ(world->map.getSelectionBand(), Rect(10, 10, 200, 40));
    release(Point(300, 40));
}

TEST_F(MapViewTest, afterABandTheMapPicksUnderThePointerAgain) {
    // A click where the band ended, with no move between, aims at what lies
    // under the pointer, not at the band's first unit.
    worldtest::TestUnit* unit = unitOf(1);
    world->map.drawnObjects() = {unit};
    press(Point(10, 10));
    move(Point(60, 60));
    // During the drag the map looks through the whole band; after the release it looks at the
    // single pixel under the pointer, from (60, 60) to (61, 61).
    ASSERT_EQ(world->map.getSelectionBand(), Rect(10, 10, 60, 60));
    release(Point(60, 60));
    EXPECT_EQ(world->map.getSelectionBand(), Rect(60, 60, 61, 61));
}

TEST_F(MapViewTest, modifierBitZeroTogglesTheUnitsInsideWithoutClearingTheOthers) {
    worldtest::TestUnit* inside = unitOf(1);
    worldtest::TestUnit* other = unitOf(1, Vector3(30.0f, 0.0f, 30.0f));
    worldtest::TestUnit* stranger = unitOf(2);
    other->mapFlags |= MapObject::kMarked;
    // The stranger belongs to player 2 while the viewer is player 1, so lying in the band must not
    // select it.
    world->map.drawnObjects() = {stranger, inside};

    press(Point(10, 10));
    move(Point(60, 60));
    // The fourth argument holds the modifiers, with bit 0 set here.
    MouseReleaseEvent withShift(60, 60, 1, 1, 0);
    manager.evtMouseRelease(&withShift);
    EXPECT_TRUE(selected(inside));
    EXPECT_TRUE(selected(other));
    EXPECT_FALSE(selected(stranger));

    // Without it the selection is cleared first and the unit toggled on again.
    press(Point(10, 10));
    move(Point(60, 60));
    // The inside unit is already marked at this point. Toggling without clearing first would
    // switch it off, so the check below also proves the order.
    release(Point(60, 60));
    EXPECT_TRUE(selected(inside));
    EXPECT_FALSE(selected(other));
}

TEST_F(MapViewTest, aVehicleInTheBandSelectsTheSquadUnitsRidingIt) {
    worldtest::TestUnit* rider = unitOf(1);
    struct Car : worldtest::TestUnit {
        EntityHandle rider;
        bool isOccupant(EntityHandle h) override { return h == rider; }
    };
    auto* car = new Car();
    car->initDefaults();
    ASSERT_TRUE(world->registerEntity(car));
    car->vehicleKind = true;
    car->rider = rider->getHandle();
    // Only the car is among the drawn objects, so the rider can be reached through isOccupant()
    // alone.
    world->map.drawnObjects() = {car};
    press(Point(10, 10));
    move(Point(60, 60));
    release(Point(60, 60));
    EXPECT_TRUE(selected(rider));
}

TEST_F(MapViewTest, inTurnModeOneTheBandDrawsButSelectsNothing) {
    worldtest::TestUnit* unit = unitOf(1);
    world->map.drawnObjects() = {unit};
    world->turnMode = 1;
    press(Point(10, 10));
    move(Point(60, 60));
    // At 50 by 50 the band is large enough to select, so the turn mode is what prevents it.
    EXPECT_EQ(view->band(), Rect(10, 10, 60, 60));
    release(Point(60, 60));
    EXPECT_FALSE(selected(unit));
    world->turnMode = 0;
}

TEST_F(MapViewTest, selectionQueriesCountOnlyLivingSelectedSquadUnits) {
    worldtest::TestUnit* first = unitOf(1);
    worldtest::TestUnit* dead = unitOf(1);
    worldtest::TestUnit* second = unitOf(1);
    dead->alive = false;
    // Marked but dead: the queries must pass over it, so the first one still finds nothing.
    dead->mapFlags |= MapObject::kMarked;
    EXPECT_TRUE(view->firstSelectedUnit().isNull());
    second->mapFlags |= MapObject::kMarked;
    EXPECT_EQ(view->singleSelectedUnit(), second->getHandle());
    EXPECT_FALSE(view->hasSeveralSelected());
    first->mapFlags |= MapObject::kMarked;
    // The second unit was marked earlier, yet the first is returned: squad order counts, not the
    // order of marking.
    EXPECT_EQ(view->firstSelectedUnit(), first->getHandle());
    EXPECT_TRUE(view->singleSelectedUnit().isNull());
    EXPECT_TRUE(view->hasSeveralSelected());
}

TEST_F(MapViewTest, theViewingPlayerSurvivesTheWorldsPlayerListGrowing) {
    Player* before = view->getPlayer();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->index, 1);
    // Growing the list may move the players in memory, so a kept pointer could dangle. The view
    // has to look its player up again, and the old pointer is not used after this.
    world->resizePlayers(200);
    Player* after = view->getPlayer();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after, &world->players[1]);
}

TEST_F(MapViewTest, repeatedPicksCycleThroughTheStackedEntitiesFromTheTop) {
    worldtest::TestUnit* bottom = unitOf(1);
    worldtest::TestUnit* middle = unitOf(1);
    worldtest::TestUnit* top = unitOf(1);
    worldtest::TestUnit* skipped = unitOf(1);
    // This flag keeps an entity out of the picks although it is drawn second from the top.
    skipped->mapFlags |= 0x01;
    world->map.drawnObjects() = {bottom, middle, skipped, top};
    // The list is in drawing order, so its last entry lies on top. A null handle starts there, and
    // each handle passed back leads to the next entity below.
    EntityHandle h = view->nextDrawnEntity(Point(), EntityHandle());
    EXPECT_EQ(h, top->getHandle());
    h = view->nextDrawnEntity(Point(), h);
    EXPECT_EQ(h, middle->getHandle());
    h = view->nextDrawnEntity(Point(), h);
    EXPECT_EQ(h, bottom->getHandle());
    // Below the bottom entity the search wraps round to the top.
    EXPECT_EQ(view->nextDrawnEntity(Point(), h), top->getHandle());
}

}  // namespace
