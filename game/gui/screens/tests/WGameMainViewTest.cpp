// The main window's view as a user meets it: it moves only when asked (the
// scroll keys, a focus), Ctrl+F4 lists the entities over it, and the window's end
// leaves a fresh World.
#include <gtest/gtest.h>

#include "engine/display/HeadlessDisplay.h"
#include "engine/gui/ControlSupport.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/style/StyleManager.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/KeyState.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/map/WEntityList.h"
#include "game/gui/screens/WMessageDisplay.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/viewer/WKavdex.h"
#include "script/WLiveTriggerMenu.h"

namespace {

using gamemaintest::GameMainTest;

// Feeds synthetic keys, pointer moves and timer ticks to a main window from the shared fixture and
// reads back the view, the world and the child windows. Input enters through the manager or the
// fixture's pointer helpers, flush() then delivers what was posted, and flushDeletes() follows
// where a closed child has to be gone before the children are searched. Player 1 views the game
// and owns the fixture's unit; player 2 supplies foreigners and enemies. Tests that end the window
// clear main at once and go on through theWorld, because the window's end replaces the World.
class GameMainViewTest : public GameMainTest {
protected:
    // Updates the key state before the event goes out, so that code polling the state while it
    // handles the event already sees the key as down or up. The event itself carries no modifiers,
    // so this helper suits plain keys; the Control cases build their own events.
    void key(std::uint8_t code, bool down) {
        std::uint16_t modifiers = 0;
        updateKeyState(code, down ? 1 : 0, modifiers);
        if (down) {
            KeyPressEvent event(0, 0, code, 0);
            manager.evtKeyPress(&event);
        } else {
            KeyReleaseEvent event(0, 0, code, 0);
            manager.evtKeyRelease(&event);
        }
    }
    // Moves time by hand. runTo() takes a point in time and not a duration, so successive calls in
    // a test need growing values, and flush() must follow to deliver what the timers posted.
    controltest::ManualTicks ticks;
};

// The map tints exit grid tiles by its world flag: the view keeps it to the
// mission's exit grids, so the exits show exactly while they lead out.
TEST_F(GameMainViewTest, theExitGridsShowWhileTheyAreOn) {
    // On, off and on again: a view that only set the flag, or that copied it a single time, would
    // fail at the second or third value.
    for (const std::uint8_t on : {1, 0, 1}) {
        world->exitGridsOn = on;
        main->worldView->tick();
        EXPECT_EQ(world->map.getWorldFlag(), on);
    }
}

// Scrolling needs three things in turn: the press, time on the clock with its timer events
// delivered, and ticks of the window around them.
TEST_F(GameMainViewTest, aHeldArrowKeyScrollsTheViewAndNothingElseMovesIt) {
    main->worldView->centreOn(Vector3(50.0f, 0.0f, 50.0f));
    // The unit is sent away from the view's centre, so a view that followed it would leave x = 50
    // at the next tick.
    unit->setWorldPosition(Vector3(80.0f, 0.0f, 80.0f));
    main->tick();
    EXPECT_NEAR(main->worldView->viewCentre().x, 50.0f, 1e-4f) << "no following";
    key(0x19, true);  // right
    main->tick();
    ticks.runTo(68);
    flush();
    key(0x19, false);
    main->tick();
    // Right on the screen is the world's +x, -z diagonal. The step is 1.41421356 on both axes,
    // which is a move of length 2, since 1.41421356 squared is 2 and the two squares add up to 4.
    EXPECT_NEAR(main->worldView->viewCentre().x, 50.0f + 1.41421356f, 1e-4f);
    EXPECT_NEAR(main->worldView->viewCentre().z, 50.0f - 1.41421356f, 1e-4f);
    ticks.runTo(200);
    flush();
    // The reference is read after the clock has run on to 200, well past the release, so a last
    // step still under way is not taken for unwanted scrolling. From there to 400 the position
    // must not change at all, hence the exact comparison.
    const float stopped = main->worldView->viewCentre().x;
    ticks.runTo(400);
    flush();
    main->tick();
    EXPECT_EQ(main->worldView->viewCentre().x, stopped) << "released, it stops";
}

TEST_F(GameMainViewTest, controlF4ListsTheMapsEntitiesOnTheScreenAndEscapeClosesTheListAlone) {
    KeyPressEvent open(0, 0, 132, keymod::kControl);
    manager.evtKeyPress(&open);
    flush();
    // The newest child is the last one, so the list is looked for there. The cast gives null for a
    // window of another type, which stops the test before the list is used.
    auto* list = dynamic_cast<WEntityList*>(main->lastChild());
    ASSERT_NE(list, nullptr) << "Ctrl+F4 opens the list over the game";
    // Its title, close box and filters on the screen, not above it.
    const Point origin = list->screenOrigin();
    // The list's whole rectangle has to fit the 800 by 600 screen: the origin bounds it at the top
    // left, and origin plus size at the bottom right.
    EXPECT_GE(origin.y, 0);
    EXPECT_GE(origin.x, 0);
    EXPECT_LE(origin.x + list->width(), 800);
    EXPECT_LE(origin.y + list->height(), 600);
    // The entities on the map, the squad's unit among them.
    bool listsUnit = false;
    // The loop ends at the first index without an item, so it needs no count. Rows of another type
    // cast to null and are passed over instead of ending the search.
    for (std::int32_t i = 0; WListItem* item = list->listBox()->itemAt(i); ++i) {
        auto* row = dynamic_cast<WEntityItem*>(item);
        listsUnit = listsUnit || (row != nullptr && row->entity() == unit->getHandle());
    }
    EXPECT_TRUE(listsUnit);

    // Escape closes the list; the quit question stays away.
    KeyPressEvent escape(0, 0, controls::kEscapeKey, 0);
    manager.evtKeyPress(&escape);
    flush();
    // A closed window is deleted later, not inside its own key handler. Without this step the list
    // could still be the last child when the next line looks for it.
    manager.flushDeletes();
    EXPECT_EQ(dynamic_cast<WEntityList*>(main->lastChild()), nullptr);
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);
}

// The list lies over the view and takes the pointer's moves: once it has
// closed, the next frame labels what lies under the resting pointer, not
// what lay where the pointer last crossed the view.
TEST_F(GameMainViewTest, afterTheEntityListClosesTheHoverPickFollowsTheRestingPointer) {
    move(Point(100, 100));
    main->tick();
    // With no button down the band is the single pixel under the pointer: (100, 100) gives a
    // rectangle that ends at (101, 101).
    EXPECT_EQ(world->map.getSelectionBand(), Rect(100, 100, 101, 101));
    KeyPressEvent open(0, 0, 132, keymod::kControl);
    manager.evtKeyPress(&open);
    flush();
    auto* list = dynamic_cast<WEntityList*>(main->lastChild());
    ASSERT_NE(list, nullptr);
    // Half the list's width from its left edge puts the pointer over the list, so this move goes
    // to the list and not to the view beneath.
    const Point over(list->screenOrigin().x + list->width() / 2, 300);
    move(over);
    main->tick();
    KeyPressEvent escape(0, 0, controls::kEscapeKey, 0);
    manager.evtKeyPress(&escape);
    flush();
    manager.flushDeletes();
    ASSERT_EQ(dynamic_cast<WEntityList*>(main->lastChild()), nullptr);
    // No pointer move comes between the list's end and this tick, so the tick itself has to find
    // where the pointer rests. A stale pick would still give (100, 100).
    main->tick();
    EXPECT_EQ(world->map.getSelectionBand(), Rect(over.x, over.y, over.x + 1, over.y + 1));
}

TEST_F(GameMainViewTest, controlF2AndF3OpenTheLiveViewsAsChildrenWithoutControlNothing) {
    struct Case {
        std::uint8_t code;
        std::uint16_t modifiers;
        const char* opens;  // null: neither view
    };
    // The same two key codes come with and without the modifier, so the last two rows show that
    // the code alone opens nothing.
    const Case cases[] = {{130, 8, "Triggers"}, {131, 8, "Vars"}, {130, 0, nullptr}, {131, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.modifiers));
        // Views opened by earlier rows stay open, so in the rows without Control the last child
        // may well be a live view already. Comparing with the child from before the press tells a
        // newly opened view from one left over.
        WWindow* before = main->lastChild();
        KeyPressEvent event(0, 0, c.code, c.modifiers);
        manager.evtKeyPress(&event);
        flush();
        WWindow* last = main->lastChild();
        if (c.opens == nullptr) {
            EXPECT_FALSE(dynamic_cast<WLiveTriggerMenu*>(last) != nullptr && last != before);
            EXPECT_FALSE(dynamic_cast<WLiveVarMenu*>(last) != nullptr && last != before);
            continue;
        }
        ASSERT_TRUE(dynamic_cast<WLiveTriggerMenu*>(last) != nullptr || dynamic_cast<WLiveVarMenu*>(last) != nullptr);
        // The cast above accepts either view; the title settles which of the two the key opened.
        EXPECT_EQ(std::string(last->text().c_str()), c.opens);
        EXPECT_FALSE(manager.topModal() == last) << "not modal: the game goes on";
    }
}

TEST_F(GameMainViewTest, escapeClosesTheLiveViewOnTopAloneAndTheNextAsksToLeave) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> opened;  // Ctrl+F2 triggers, Ctrl+F3 variables, in order
    };
    const Case cases[] = {{"triggers", {130}}, {"variables", {131}}, {"both, variables on top", {130, 131}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deletes are flushed with each key, so that a view closed by Escape has left the children
        // before liveViews() counts them.
        const auto type = [this](std::uint8_t code, std::uint16_t modifiers) {
            KeyPressEvent event(0, 0, code, modifiers);
            manager.evtKeyPress(&event);
            flush();
            manager.flushDeletes();
        };
        // Walks the children from first to last and keeps the live views' titles in that order, so
        // the back of the result is the view opened last.
        const auto liveViews = [this] {
            std::vector<std::string> titles;
            for (WWindow* child = main->firstChild(); child != nullptr; child = child->next()) {
                if (dynamic_cast<WLiveTriggerMenu*>(child) != nullptr || dynamic_cast<WLiveVarMenu*>(child) != nullptr)
                    titles.emplace_back(child->text().c_str());
            }
            return titles;
        };
        for (const std::uint8_t code : c.opened) type(code, keymod::kControl);
        for (std::size_t left = c.opened.size(); left > 0; --left) {
            const std::vector<std::string> before = liveViews();
            type(controls::kEscapeKey, 0);
            std::vector<std::string> after = liveViews();
            ASSERT_EQ(after.size(), left - 1) << "one Escape, one view";
            // Putting the last title back must restore the old list. From {Triggers, Vars} the
            // right Escape leaves {Triggers}, and adding Vars makes the two equal; had the lower
            // view closed, the result would be {Vars, Vars}.
            after.push_back(before.back());
            EXPECT_EQ(after, before) << "the view opened last closes first";
            EXPECT_EQ(questions, 0) << "no quit question over a view";
        }
        type(controls::kEscapeKey, 0);
        EXPECT_EQ(questions, 1) << "with the views gone, Escape asks to leave";
        // The count runs on across the cases, so it goes back to 0 before the next one expects no
        // question over its views.
        questions = 0;
    }
}

TEST_F(GameMainViewTest, aBandSelectionMakesTheFirstSelectedUnitTheCurrentEntity) {
    // No frame is drawn in this test, so the list of drawn objects that the selection works from
    // is filled by hand before the drag.
    world->map.drawnObjects() = {unit};
    press(Point(10, 10));
    move(Point(60, 60));
    release(Point(60, 60));
    EXPECT_EQ(world->players[1].currentEntity, unit->getHandle());
}

TEST_F(GameMainViewTest, aFocusMovesTheViewOfItsViewingPlayerOnly) {
    worldtest::TestUnit* foreign = worldtest::TestUnit::create(Vector3(20.0f, 0.0f, 90.0f));
    worldtest::give(*world, foreign, 2);
    main->worldView->centreOn(Vector3(100.0f, 0.0f, 100.0f));
    // The other player's focus comes first, while the view is still at rest. After the viewer's
    // own focus a glide would already be running, and this check could no longer tell the two
    // apart.
    main->focusEntity(&world->players[2], unit->getHandle());
    EXPECT_FALSE(main->worldView->isGliding()) << "another player's focus";
    main->focusEntity(&world->players[1], unit->getHandle());
    EXPECT_TRUE(main->worldView->isGliding());
    EXPECT_EQ(world->players[1].currentEntity, unit->getHandle());
    // The same slot with the serial one higher names an entity that is not there, so it must count
    // as off the screen even though the slot is in use. The cast is needed because the sum is an
    // int, which braces would refuse to narrow.
    const EntityHandle stale{foreign->getHandle().index, static_cast<std::uint16_t>(foreign->getHandle().serial + 1)};
    EXPECT_FALSE(main->isEntityOnScreen(nullptr, stale));
}

TEST_F(GameMainViewTest, aViewerWithoutAHumanSquadSeesEverything) {
    EXPECT_EQ(main->worldView->sightPlayer(), &world->players[1]) << "a human squad sees for its player";
    world->players[1].squad.clear();
    // Null stands for no player whose sight limits the view.
    EXPECT_EQ(main->worldView->sightPlayer(), nullptr);
}

TEST_F(GameMainViewTest, aFreshMissionOpensOnTheViewersStartOrForAWatcherOnTheFirstLivingCharacter) {
    worldtest::TestUnit* foreign = worldtest::TestUnit::create(Vector3(300.0f, 0.0f, 400.0f));
    worldtest::give(*world, foreign, 2);
    // The start lies away from the foreign unit at (300, 400), so the centre found afterwards
    // tells which of the two rules was used.
    world->players[1].startPosition = Vector3(120.0f, 0.0f, 140.0f);
    main->worldView->centreOnStart();
    EXPECT_NEAR(main->worldView->viewCentre().x, 120.0f, 1e-3f) << "a viewer with a squad: its start";
    EXPECT_NEAR(main->worldView->viewCentre().z, 140.0f, 1e-3f);

    // Emptying the squad makes player 1 a watcher. The start position is still set, so the second
    // result shows that it is passed over and that player 2's unit is taken instead.
    world->players[1].squad.clear();
    main->worldView->centreOnStart();
    EXPECT_NEAR(main->worldView->viewCentre().x, 300.0f, 1e-3f) << "a watcher: the first living character";
    EXPECT_NEAR(main->worldView->viewCentre().z, 400.0f, 1e-3f);
}

TEST_F(GameMainViewTest, theMessageDisplayIsHiddenAndLaidOutAcrossTheTop) {
    ASSERT_NE(main->messageDisplay, nullptr);
    EXPECT_FALSE(main->messageDisplay->isVisible());
    EXPECT_EQ(main->messageDisplay->parent(), main->worldView);
    EXPECT_EQ(main->messageDisplay->rect(), Rect(0, 0, 800, 155));
    // The width follows the parent from 800 to 1024 while the height stays at 155. The current
    // message is laid out apart from this and keeps its 800.
    main->onParentResized(Point(1024, 768));
    EXPECT_EQ(main->messageDisplay->rect(), Rect(0, 0, 1024, 155));
    EXPECT_EQ(main->messageDisplay->current()->rect(), Rect(0, 0, 800, 0)) << "its children keep their size";
}

TEST_F(GameMainViewTest, theEndOfTheWindowLeavesAFreshWorldWithoutHandlerOrTimers) {
    // The handle is copied while the unit still exists. The unit goes with its World, so
    // afterwards it can be asked for by handle but not reached through the pointer.
    const EntityHandle missionUnit = unit->getHandle();
    EXPECT_EQ(world->handler, main);
    delete main;
    main = nullptr;
    EXPECT_EQ(liveEntity(missionUnit), nullptr) << "the mission's World has gone";
    EXPECT_EQ(theWorld->handler, nullptr);
    EXPECT_EQ(WGameMain::current(), nullptr);
}

TEST_F(GameMainViewTest, freshDataEntriesOpenTheWristComputerOnItsDialoguePage) {
    // The old window has to end before the entries are added: its end leaves a fresh World, and
    // anything added earlier would be lost with the old one.
    delete main;
    main = nullptr;
    theWorld->addDataEntry(String("title"), String("line"));
    theWorld->kavdexPending = 1;
    WKavdex::resetForTests();
    // The constructor does the opening by itself: no tick or key follows before the checks. It
    // also takes the pending mark back to 0, so the same entries do not open the computer again.
    main = new WGameMain(&manager, client);
    EXPECT_EQ(main->windowId, InGameWindow::kWristComputer);
    EXPECT_EQ(WKavdex::remembered().page, WKavdex::kDialoguePage);
    EXPECT_TRUE(WKavdex::remembered().startMissionMode);
    EXPECT_EQ(theWorld->kavdexPending, 0);
    WKavdex::resetForTests();
}

// In turns an enemy out of the squad's sight that still holds the squad in
// the fight is ringed in the view where it stands, in the red circle every
// enemy in sight has, so the player can find it; one that does not hold the
// fight, or any enemy in real time, is not. The ring goes from the screen
// the frame the enemy stops holding the fight.
TEST_F(GameMainViewTest, anUnseenEnemyThatHoldsTheSquadInTurnsIsRingedInTheView) {
    fileManager().setSearchPath(String(QEL_STARTER_DATA));
    world->map.createGrid(Box3(0, 0, 0, 1024, 0, 1024));
    Ref<SoftwareRender> render = makeRef<SoftwareRender>(nullptr, nullptr);
    world->map.setRender(render.get());
    render->prepare(nullptr);
    world->map.rebuildRenderLists();
    world->loadSelectionSprite();
    // Without the sprite there would be no ring to draw, and the steps that expect no red would
    // pass for the wrong reason.
    ASSERT_NE(world->map.getSprite(static_cast<std::uint16_t>(world->selectionSprite)), nullptr);
    // The screen the program draws on, in a plain style.
    Ref<Style> plain = makeRef<Style>();
    styleManager().addStyle(plain.get());
    Ref<HeadlessDisplay> display = makeRef<HeadlessDisplay>(false);
    ASSERT_TRUE(display->setMode(800, 600, 0));
    manager.openDisplay(display.get());
    main->layout();

    world->players[1].info.team = 1;
    world->players[2].info.team = 2;
    // A relation is set for one direction at a time, so both calls are needed to make the two
    // teams enemies of each other.
    world->setRelation(-10, 1, 2);
    world->setRelation(-10, 2, 1);
    unit->attributes.derived.values[Derived::kMaxActionPoints] = 10;
    unit->actionPoints = 10.0f;
    // Far beyond the squad's sight, and hidden as well; the view stands over it.
    const Vector3 at(60.0f, 0.0f, 60.0f);
    auto* enemy = worldtest::TestUnit::create(at);
    worldtest::give(*world, enemy, 2);
    enemy->hiddenNow = true;
    enemy->brain = true;
    worldtest::TestUnit* mind = worldtest::TestUnit::create(Vector3(), Integer3(1, 1, 1), false);
    // The wish to fight is kept on a second entity, which the enemy names by handle. The steps
    // below switch it there and leave the enemy as it is.
    enemy->attached = mind->getHandle();
    main->worldView->centreOn(at);

    // Strong red pixels on the screen around the enemy's feet.
    const auto redAtEnemy = [&] {
        // Goes from the world to the screen in three parts: the projected feet, the render's view
        // offset and the view's own origin. The search then covers 40 pixels to each side, a
        // square of 81 by 81.
        const Point feet = world->map.projection().worldToScreen(enemy->worldPosition());
        const Point origin = main->worldView->screenOrigin();
        const Point centre(origin.x + render->viewOffset().x + feet.x, origin.y + render->viewOffset().y + feet.y);
        Image* screen = display->getScreenImage();
        ImageLock lock(*screen);
        int red = 0;
        for (std::int32_t y = centre.y - 40; y <= centre.y + 40; ++y) {
            for (std::int32_t x = centre.x - 40; x <= centre.x + 40; ++x) {
                const Color c = screen->getPixel(Point(x, y));
                // Red has to be strong and the other two channels weak, so grey, white or yellow
                // pixels of the scene do not count as the ring.
                if (c.r > 120 && c.g < 60 && c.b < 60) ++red;
            }
        }
        return red;
    };
    struct Step {
        const char* name;
        bool turns;
        bool holds;
        bool ringed;
    } const steps[] = {
        {"real time, alerted", false, true, false},
        {"in turns, alerted with a live foe", true, true, true},
        {"in turns, it no longer holds the fight", true, false, false},
        {"in turns, it holds the fight again", true, true, true},
        {"back in real time", false, true, false},
    };
    for (const Step& s : steps) {
        mind->wantsCombatTurns = s.holds;
        // Combat begins only when none is running, so the third and fourth steps stay in the
        // combat of the second and differ from it by the enemy's wish alone.
        if (s.turns && world->turnMode == 0) {
            world->gameSettings.turnBasedSingle = 2;
            world->beginTurnBasedCombat(EntityHandle(), true);
            ASSERT_NE(world->turnMode, 0) << s.name;
        } else if (!s.turns) {
            // Real time is restored by hand: the groups go together with the mode, so that no turn
            // order is left behind.
            world->turnGroups.clear();
            world->turnMode = 0;
        }
        // Frames as the program runs them: only what the view marks changed is drawn again.
        for (int frame = 0; frame < 2; ++frame) {
            manager.tick();
            manager.refresh();
        }
        if (s.ringed) {
            // More than 40 pixels leaves room for the ring's exact shape. The other side is
            // strict: after a ringed step a single red pixel left over would mean that its place
            // was not drawn again.
            EXPECT_GT(redAtEnemy(), 40) << s.name;
        } else {
            EXPECT_EQ(redAtEnemy(), 0) << s.name;
        }
    }
    // The manager, the style manager and the map let go of the display, the style and the render
    // before the local references to them end.
    manager.closeDisplay();
    styleManager().removeStyle(plain.get());
    world->map.setRender(nullptr);
}

}  // namespace
