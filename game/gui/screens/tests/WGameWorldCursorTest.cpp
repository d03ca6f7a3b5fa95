// The world view's cursor and mouse orders as a player meets them: which
// cursor shows over what, the walking cost in turn mode, the double click
// and the wheel, and the colour of a peer's chat.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "common/Options.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/window/KeyState.h"
#include "game/gui/screens/ReadableColour.h"
#include "game/gui/screens/WPopupLine.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/gui/screens/tests/ScopedGameCursors.h"
#include "game/net/NetCommand.h"
#include "game/world/PlayerSetup.h"

namespace {

using gamemaintest::GameMainTest;

/// A unit holding an item of the test's choice.
class ArmedUnit : public worldtest::TestUnit {
public:
    // Gives the same item for every hand asked about. A handle left unset stands for an empty
    // hand.
    EntityHandle getHandItem(std::int32_t) override { return heldItem; }
    bool isWeapon() override { return weapon; }

    EntityHandle heldItem;
    bool weapon = false;
};

/// A character with a line for the player.
class TalkativeUnit : public worldtest::TestUnit {
public:
    // Having a line to say is the one thing that sets this unit apart from the plain stranger, so
    // the speech cursor can be traced to it.
    String getClickSpeech() override { return String("Well met."); }
};

class WorldCursorTest : public GameMainTest {
protected:
    // Sets up the state in which the walk cursor shows: the view centred on the unit, the unit
    // selected and a floor tile ready to be put under the mouse.
    WorldCursorTest() {
        view = main->worldView;
        view->centreOn(unit->worldPosition());
        const std::uint16_t floorId =
            world->map.addLoadedTile(String("floor"), maptest::makeTile(4, 1, 4, TileKind::Floor));
        // The fixture owns the tile. The map's list of drawn objects holds plain pointers to it,
        // so the tile has to outlive its use there.
        floor.reset(maptest::newTile(floorId, {32, 0, 32}, {48, 1, 48}));
        select(true);
    }
    // Key states and options belong to the whole program, so a held Control or formation mode
    // would carry over into later tests.
    ~WorldCursorTest() override {
        holdControl(false);
        Options::instance().formationMode = 0;
    }
    static void holdControl(bool down) {
        std::uint16_t modifiers = 0;
        // Feeds the key table itself, so code that asks whether Control is down sees it as held.
        // The modifiers that come back are not needed here.
        updateKeyState(18, down ? 1 : 0, modifiers);
    }
    /// What the last draw found under the mouse, bottom first.
    void drawn(std::initializer_list<MapObjectCore*> objects) { world->map.drawnObjects().assign(objects); }
    // Puts back the inputs that the cursor rows change, so no row depends on the one before it.
    // The result is plain walkable ground: the row of that name has an empty set-up and expects
    // the move cursor.
    void settle() {
        flush();
        view->hoveredEntity = EntityHandle();
        view->hoverUsable = view->hoverAttack = view->hoverAttackFriendly = 0;
        view->skillTargeting = view->itemTargeting = 0;
        view->groundOrdersAllowed = 1;
        view->formationKeyHeld = 0;
        Options::instance().formationMode = 0;
        unit->vehicle = EntityHandle();
        world->turnMode = 0;
        holdControl(false);
        drawn({floor.get()});
    }

    std::unique_ptr<MapObjectCore> floor;
    WGameWorld* view = nullptr;
};

// Some rows raise two conditions at once to pin down which one wins. The friendly attack row sets
// both attack flags and must get the friendly cursor, and formation mode with its key held must
// fall back to plain move.
TEST_F(WorldCursorTest, theCursorFollowsTheFirstRuleThatHolds) {
    gamemaintest::ScopedGameCursors cursors;
    worldtest::TestUnit* stranger = worldtest::TestUnit::create(Vector3(12.0f, 0.0f, 12.0f));
    worldtest::give(*world, stranger, 2);
    worldtest::TestUnit* car = worldtest::TestUnit::create(Vector3(14.0f, 0.0f, 14.0f));
    car->vehicleKind = true;
    car->actor = false;
    auto* talker = worldtest::TestUnit::create<TalkativeUnit>(Vector3(13.0f, 0.0f, 13.0f));
    worldtest::give(*world, talker, 2);
    const std::uint16_t stairId =
        world->map.addLoadedTile(String("stair"), maptest::makeTile(8, 8, 8, TileKind::Stair));
    // The unit stands at height 0. This stair fills 0 to 8, so it leads up, and the next one fills
    // -40 to -32, so it leads down; both come from the same tile.
    std::unique_ptr<MapObjectCore> stairUp(maptest::newTile(stairId, {32, 0, 32}, {40, 8, 40}));
    std::unique_ptr<MapObjectCore> stairDown(maptest::newTile(stairId, {32, -40, 32}, {40, -32, 40}));
    // Same tile and same box as the floor, with only the last argument added. That flag alone
    // turns the move cursor into the refusing one.
    std::unique_ptr<MapObjectCore> blocked(maptest::newTile(floor->tileId, {32, 0, 32}, {48, 1, 48}, 0x0200));
    // Marks the entity as usable but leaves both attack flags at 0, since a raised attack flag
    // would choose an attack cursor instead.
    const auto hover = [&](Entity* entity) {
        view->hoveredEntity = entity->getHandle();
        view->hoverUsable = 1;
    };
    struct Case {
        const char* what;
        std::function<void()> setUp;
        Ref<Cursor> GameCursors::*cursor;
    };
    const Case cases[] = {
        {"a skill aimed at an entity", [&] { view->skillTargeting = 1, hover(stranger); }, &GameCursors::skill},
        {"a skill aimed at nothing", [&] { view->skillTargeting = 1; }, &GameCursors::cancelUse},
        {"an item aimed at nothing", [&] { view->itemTargeting = 1; }, &GameCursors::cancelUse},
        {"a friendly attack", [&] { view->hoverAttackFriendly = view->hoverAttack = 1; }, &GameCursors::attackFriendly},
        {"an attack", [&] { view->hoverAttack = 1; }, &GameCursors::attack},
        {"Control with a unit in a vehicle over nothing", [&] { unit->vehicle = car->getHandle(), holdControl(true); },
         &GameCursors::vehicleOut},
        {"Control over a vehicle on foot", [&] { hover(car), holdControl(true); }, &GameCursors::vehicleIn},
        {"Control over walkable ground", [&] { holdControl(true); }, &GameCursors::move},
        {"an own unit that may act", [&] { hover(unit); }, &GameCursors::select},
        {"an own unit out of its turn", [&] { hover(unit), world->turnMode = 1; }, &GameCursors::cancelUse},
        {"another usable entity", [&] { hover(stranger); }, &GameCursors::use},
        {"a character with something to say", [&] { hover(talker); }, &GameCursors::speech},
        {"a stair up from the unit",
         [&] {
             // The list runs from bottom to top, so the stair lies over the floor and is what the
             // mouse meets first.
             drawn({floor.get(), stairUp.get()});
         },
         &GameCursors::climbUp},
        {"a stair down from the unit",
         [&] {
             drawn({floor.get(), stairDown.get()});
         },
         &GameCursors::climbDown},
        {"ground that may not be walked", [&] { drawn({blocked.get()}); }, &GameCursors::moveBad},
        {"a vehicle without Control", [&] { hover(car); }, &GameCursors::use},
        {"ground the unit cannot reach", [&] { view->groundOrdersAllowed = 0; }, &GameCursors::moveBad},
        {"no ground under the mouse", [&] { drawn({}); }, &GameCursors::moveBad},
        {"walkable ground", [] {}, &GameCursors::move},
        {"walkable ground in formation mode", [] { Options::instance().formationMode = 1; },
         &GameCursors::moveFormation},
        {"formation mode with its key held", [&] { Options::instance().formationMode = 1, view->formationKeyHeld = 1; },
         &GameCursors::move},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settle();
        c.setUp();
        // Cursors are compared by address, so every entry of the scoped set must be an object of
        // its own for a wrong choice to show.
        EXPECT_EQ(view->chooseCursor(), (gameCursors.*c.cursor).get());
    }
    // Takes this test's local tiles and entities out of the view before they go, and releases
    // Control and formation mode.
    settle();
}

TEST_F(WorldCursorTest, inTurnModeTheWalkingCostShowsHalfASecondAfterTheMouseStops) {
    controltest::ManualTicks ticks;
    gamemaintest::ScopedGameCursors cursors;
    settle();
    // The query below captures this by reference, so a later assignment changes the answer without
    // installing a new query.
    std::int32_t cost = 7;
    view->moveCostQuery = [&](Entity&, const Vector3&) { return cost; };
    // Real time: never.
    view->onMouseMove(Point(300, 200), 0);
    // A full second passes, twice the wait that turn mode needs, and still no label may appear.
    ticks.runTo(1000);
    flush();
    EXPECT_FALSE(view->costLabel->isVisible());

    world->turnMode = 1;
    view->onMouseMove(Point(300, 200), 0);
    ticks.runTo(1300);
    flush();
    view->onMouseMove(Point(302, 200), 0);  // the mouse moved on: the wait starts again
    // At 1600 the first move is 600 ticks old but the second, made at 1300, only 300, so the label
    // must still be hidden. At 1801 the second is 501 old and the label appears.
    ticks.runTo(1600);
    flush();
    EXPECT_FALSE(view->costLabel->isVisible());
    ticks.runTo(1801);
    flush();
    ASSERT_TRUE(view->costLabel->isVisible());
    EXPECT_EQ(view->costLabel->markupSource(), String("7"));
    EXPECT_EQ(view->costLabel->colour(), 0xFFFFFFFFu);

    // A negative cost means that the unit cannot get there. The label turns into a red X, and the
    // same verdict drives the cursor to the refusing one.
    cost = -1;
    view->onMouseMove(Point(310, 200), 0);
    EXPECT_FALSE(view->costLabel->isVisible()) << "a move hides the old cost";
    ticks.runTo(2400);
    flush();
    EXPECT_EQ(view->costLabel->markupSource(), String("X"));
    EXPECT_EQ(view->costLabel->colour(), 0xFFFF0000u);
    EXPECT_EQ(view->chooseCursor(), gameCursors.moveBad.get());

    // A cost of 0 changes nothing: no label, the last verdict stands.
    cost = 0;
    // The negative cost withdrew the permission for ground orders, so it is granted again by hand.
    // If it is still 1 after the wait, the cost of 0 left it alone.
    view->groundOrdersAllowed = 1;
    view->onMouseMove(Point(320, 200), 0);
    ticks.runTo(3000);
    flush();
    EXPECT_FALSE(view->costLabel->isVisible());
    EXPECT_EQ(view->groundOrdersAllowed, 1);
    world->turnMode = 0;
}

TEST_F(WorldCursorTest, aDoubleClickOnAnOwnUnitSelectsTheMatesCloseByAndItsReleaseGivesNoOrder) {
    worldtest::TestUnit* near = worldtest::TestUnit::create(Vector3(16.0f, 0.0f, 17.0f));
    worldtest::TestUnit* far = worldtest::TestUnit::create(Vector3(18.0f, 0.0f, 17.0f));
    worldtest::give(*world, near, 1);
    worldtest::give(*world, far, 1);
    // Marked beforehand on purpose: the double click has to take the mark away, which an unmarked
    // unit could not show.
    far->mapFlags |= MapObject::kMarked;
    select(false);
    view->hoveredEntity = unit->getHandle();
    view->onMouseDouble(Point(300, 200), 1, 0);
    // The release that follows a double click would otherwise look like the end of a normal click
    // and could send an order, which the empty queue below rules out.
    view->onMouseRelease(Point(300, 200), 1, 0);
    EXPECT_NE(unit->mapFlags & MapObject::kMarked, 0) << "the unit itself";
    EXPECT_NE(near->mapFlags & MapObject::kMarked, 0) << "6 by 7 away";
    EXPECT_EQ(far->mapFlags & MapObject::kMarked, 0) << "8 by 7 away";
    EXPECT_EQ(world->players[1].currentEntity, unit->getHandle());
    EXPECT_TRUE(client.commandQueue().empty());
}

TEST_F(WorldCursorTest, theWheelCyclesTheFiringModeOfTheWeaponInHand) {
    auto* shooter = worldtest::TestUnit::create<ArmedUnit>(Vector3(11.0f, 0.0f, 11.0f));
    worldtest::give(*world, shooter, 1);
    select(false);
    shooter->mapFlags |= MapObject::kMarked;
    // The gun is an entity too, but it is created off the map and is no actor, so it serves only
    // as something to hold.
    auto* gun = worldtest::TestUnit::create<ArmedUnit>(Vector3(), Integer3(1, 1, 1), false);
    gun->actor = false;
    gun->weapon = true;
    view->onMouseWheel(Point(300, 200), 1.0f, 0);
    EXPECT_TRUE(client.commandQueue().empty()) << "an empty hand has no modes";
    shooter->heldItem = gun->getHandle();
    view->onMouseWheel(Point(300, 200), 1.0f, 0);
    view->onMouseWheel(Point(300, 200), -1.0f, 0);
    ASSERT_EQ(client.commandQueue().size(), 2u);
    // Both turns of the wheel send the same command for the same unit and weapon. Only the flag
    // checked below tells the direction.
    for (const NetCommand& command : client.commandQueue()) {
        EXPECT_EQ(command.opcode, 12);
        EXPECT_EQ(command.actor, shooter->getHandle().index);
        EXPECT_EQ(command.secondary, gun->getHandle());
    }
    EXPECT_FALSE(client.commandQueue()[0].flag(0)) << "a positive delta";
    EXPECT_TRUE(client.commandQueue()[1].flag(0)) << "a negative delta";
}

TEST_F(WorldCursorTest, aPeersChatInADarkColourIsLightenedAndABrightOneKept) {
    world->lastFrameTime = 1000;
    PlayerInfoHeader speaker;
    // Over the ground a team's colour is lifted toward white until it reads,
    // keeping the channel it is strongest in; white stays white.
    struct Case {
        const char* what;
        std::uint8_t colourIndex;
        int strongest;  // 16 red, 8 green, 0 blue; -1 all alike
    };
    const Case cases[] = {
        {"dark green is lightened, still green", 11, 8},
        {"bright red is lightened, still red", 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        speaker.colourIndex = c.colourIndex;
        view->showEntityChat(&speaker, unit->getHandle(), String("hi"));
        // Each call adds a line to the unit's popup stack, so the newest one is at the back.
        const std::uint32_t shown = view->popupStackFor(unit->getHandle()).lines.back()->colour();
        const Color colour = Color::fromWord(shown);
        // The small allowance covers the rounding to whole channel values.
        EXPECT_GE(readablecolour::luminance(colour), readablecolour::kLeastLuminance - 0.01f);
        const int channels[] = {colour.r, colour.g, colour.b};
        // Turns the shift of the channel within the colour word into an index into the array
        // above: 16 gives 0, 8 gives 1 and 0 gives 2.
        const int strongest = c.strongest == 16 ? 0 : c.strongest == 8 ? 1 : 2;
        for (int other = 0; other < 3; ++other) {
            if (other != strongest) {
                // The comparison is strict, so a colour lifted all the way to grey or white, with
                // its channels equal, would fail.
                EXPECT_GT(channels[strongest], channels[other]);
            }
        }
    }
    view->showEntityChat(nullptr, unit->getHandle(), String("hi"));
    EXPECT_EQ(view->popupStackFor(unit->getHandle()).lines.back()->colour(), 0xFFFFFFFFu) << "no speaker: white";
}

}  // namespace
