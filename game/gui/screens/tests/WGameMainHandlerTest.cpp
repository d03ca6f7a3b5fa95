// What the World tells the player through the game window: a hurt or alerted
// member, the loot screen, the camera as the listener, each for the viewing
// player, another player and none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/MissionOutcome.h"
#include "common/Options.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WNumberEntry.h"
#include "game/gui/screens/WSquadMember.h"
#include "game/gui/screens/tests/GameMainFixture.h"

namespace {

using gamemaintest::GameMainTest;

// Each handler takes the player it concerns as its first argument or works it out from the owner
// of an entity. The fixture therefore adds a second unit, owned by player 2, next to the viewer's
// own unit, and playerOf() turns a case number into the player pointer to pass. A test then keeps
// the same handles and changes just the player, so a different result can come only from that.
class GameMainHandlerTest : public GameMainTest {
protected:
    GameMainHandlerTest() {
        other = worldtest::TestUnit::create(Vector3(40.0f, 0.0f, 40.0f));
        worldtest::give(*world, other, 2);
    }
    /// The viewing player, another player, no player.
    Player* playerOf(std::int32_t which) {
        // The argument is a case number, not an index into players: 0 gives players[1], the
        // viewer, 1 gives players[2], who owns the other unit, and 2 or anything else gives null.
        if (which == 0) return &world->players[1];
        if (which == 1) return &world->players[2];
        return nullptr;
    }
    worldtest::TestUnit* other = nullptr;
};

TEST_F(GameMainHandlerTest, onlyTheViewersHurtOrAlertedMemberBlipsAndFlashes) {
    // Multiples of a quarter are exact in a float, so times 4 gives whole numbers: 10.5 becomes
    // 42, 1.25 becomes 5 and 20.75 becomes 83. The other unit at 40, 0, 40 would give 160, 0, 160,
    // so a blip at the wrong unit shows at once.
    unit->setWorldPosition(Vector3(10.5f, 1.25f, 20.75f));
    struct HandlerCase {
        const char* label;
        std::int32_t which;
        std::size_t blips;
        std::size_t flashes;
    };
    for (const HandlerCase& c : std::vector<HandlerCase>{
             {"another player's member", 1, 0, 0}, {"no player", 2, 0, 0}, {"the viewer's member", 0, 1, 1}}) {
        SCOPED_TRACE(c.label);
        WGameBar& bar = *main->gameBar;
        // The slots are read after a tick; the assertion below makes sure slot 0 holds the
        // viewer's unit before its timers are judged.
        bar.tick();
        WSquadMember* tab = bar.memberSlots[0];
        ASSERT_EQ(tab->member, unit->getHandle());
        // A nonzero period is what the expectations read as "flashing". Each one is set to zero
        // here so that a value found later was set by this case.
        for (RepeatTimer* timer : {&tab->hurtFlashTimer, &tab->alertFlashTimer, &tab->quietTimer}) {
            timer->stop();
            timer->period = 0;
        }
        // The blips gather on the one minimap that all cases share, so the count below is right
        // for a single case only after clearing.
        bar.minimap->blips.clear();
        // The alert first: a hurt holds alerts back.
        main->onMemberAlert(playerOf(c.which), other->getHandle(), unit->getHandle());
        EXPECT_EQ(tab->alertFlashTimer.period != 0, c.flashes != 0);
        main->onMemberHurt(playerOf(c.which), other->getHandle(), unit->getHandle());
        ASSERT_EQ(bar.minimap->blips.size(), c.blips);
        EXPECT_EQ(tab->hurtFlashTimer.period != 0, c.flashes != 0);
        // This holds in every case, for two reasons: for the others the alert never set the
        // period, and for the viewer the hurt has just put it back to zero.
        EXPECT_EQ(tab->alertFlashTimer.period, 0u) << "a hurt ends an alert's flash";
        // The checks below read blips[0], which exists only in the viewer's case.
        if (c.blips == 0) continue;
        // The member's position (not the attacker's), times 4, truncated; magenta.
        EXPECT_EQ(bar.minimap->blips[0].position.x, 42);
        EXPECT_EQ(bar.minimap->blips[0].position.y, 5);
        EXPECT_EQ(bar.minimap->blips[0].position.z, 83);
        EXPECT_EQ(bar.minimap->blips[0].colour.r, 1.0f);
        EXPECT_EQ(bar.minimap->blips[0].colour.g, 0.0f);
        EXPECT_EQ(bar.minimap->blips[0].colour.b, 1.0f);
    }
}

TEST_F(GameMainHandlerTest, anotherPlayersViewIsTakenToShowTheEntityWithoutLooking) {
    // The unit stands far from this point, so a true answer for another player cannot come from
    // the geometry of the view. The viewer's false in the next check proves that the entity really
    // is out of sight.
    main->worldView->centreOn(Vector3(1000.0f, 0.0f, 1000.0f));
    EXPECT_TRUE(main->isEntityOnScreen(playerOf(1), unit->getHandle())) << "another player";
    EXPECT_FALSE(main->isEntityOnScreen(playerOf(0), unit->getHandle())) << "the viewer looks";
    main->worldView->centreOn(unit->worldPosition());
    // Points of the view (a map unit is a few pixels): at its very edge the viewer does not see the entity yet.
    WGameWorld& view = *main->worldView;
    const std::int32_t w = view.width(), h = view.height();
    // Points one pixel in from each of the four edges count as not shown, while points 40 pixels
    // in do. The margin lies somewhere between the two, and the test does not fix its exact width.
    struct Case {
        Point at;
        bool shown;
    } const cases[] = {{{w / 2, h / 2}, true},  {{40, h / 2}, true}, {{1, h / 2}, false},
                       {{w - 1, h / 2}, false}, {{w / 2, 1}, false}, {{w / 2, h - 1}, false},
                       {{w - 40, h - 40}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        // screenToWorld answers in quarter units, so times 0.25 gives the world position: a cell x
        // of 42 is 10.5. The unit moves and the view stays put, so the points keep their meaning
        // from case to case.
        const Integer3 cell = view.screenToWorld(c.at);
        unit->setWorldPosition(Vector3(static_cast<float>(cell.x) * 0.25f, static_cast<float>(cell.y) * 0.25f,
                                       static_cast<float>(cell.z) * 0.25f));
        EXPECT_EQ(main->isEntityOnScreen(playerOf(0), unit->getHandle()), c.shown);
    }
}

TEST_F(GameMainHandlerTest, lootOpensOnlyForTheViewersFirstSelectedUnit) {
    auto* second = worldtest::TestUnit::create(Vector3(12.0f, 0.0f, 10.0f));
    worldtest::give(*world, second, 1);
    select(true);
    // The flag is set directly, which leaves the first unit marked too, so two members are
    // selected at once. The refusal that follows is then about the order of the members and not
    // about a missing selection.
    second->mapFlags |= MapObject::kMarked;
    main->openLoot(second->getHandle(), other->getHandle());
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView) << "selected, but not the first";
    // The two refused calls come before the accepted one, because they can be told from success
    // only while the game view is still the current window.
    main->openLoot(other->getHandle(), unit->getHandle());
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView) << "another player's looter";
    main->openLoot(unit->getHandle(), other->getHandle());
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kLoot);
    EXPECT_EQ(main->lootTarget(), other->getHandle());
}

TEST_F(GameMainHandlerTest, theListenerIsTheCamera) {
    main->worldView->centreOn(Vector3(123.0f, 0.0f, 77.0f));
    // The start value lies outside what the view can answer here, so a call that left the output
    // untouched would fail the comparisons.
    Vector3 listener(-1.0f, -1.0f, -1.0f);
    main->getListenerPosition(listener);
    EXPECT_EQ(listener.x, main->worldView->viewCentre().x);
    EXPECT_EQ(listener.y, main->worldView->viewCentre().y);
    EXPECT_EQ(listener.z, main->worldView->viewCentre().z);
    // The comparisons above would also pass if centreOn had done nothing. This one ties the result
    // to the point asked for, with room for rounding.
    EXPECT_NEAR(listener.x, 123.0f, 1e-3f);
}

}  // namespace

namespace {

TEST_F(GameMainHandlerTest, aPopupShowsOnlyOverAnEntityTheLastFrameDrew) {
    struct PopupCase {
        const char* label;
        std::uint8_t flags;
        bool shown;
    };
    // With the entity in the middle of the view, its flags alone decide whether the popup appears.
    main->worldView->centreOn(unit->worldPosition());
    for (const PopupCase& c :
         std::vector<PopupCase>{{"not drawn", 0, false},
                                {"drawn but hidden", MapObject::kVisible | MapObject::kSeenAtLevel2, false},
                                {"hidden only", MapObject::kSeenAtLevel2, false},
                                {"drawn", MapObject::kVisible, true}}) {
        SCOPED_TRACE(c.label);
        main->worldView->popupStacks.clear();
        // The flags are assigned, not added, so nothing is left from the case before. kVisible
        // alone lets the popup through; kSeenAtLevel2 stops it even when kVisible is set too.
        unit->mapFlags = c.flags;
        main->showEntityPopup(unit->getHandle(), String("ouch"), Color(255, 0, 0, 255).word());
        EXPECT_EQ(!main->worldView->popupStacks.empty(), c.shown);
    }
}

TEST_F(GameMainHandlerTest, messagesAboveTheMessageFlowAreDropped) {
    // The options object is shared by the whole process, so the old value is kept and put back at
    // the end.
    const std::int32_t flow = Options::instance().messageFlow;
    // The limit is inclusive: with a flow of 2 the message of level 2 is shown and the one of
    // level 3 is dropped.
    Options::instance().messageFlow = 2;
    // Reads the bar as plain text: one trailing newline is cut from each line and lines left empty
    // are skipped. It returns copies, so the list taken before and the one taken after do not
    // affect each other.
    const auto barLines = [this] {
        std::vector<std::string> lines;
        for (const MarkupLine& line : main->gameBar->messageList()->markup().lines()) {
            std::string text = line.text.c_str();
            if (!text.empty() && text.back() == '\n') text.pop_back();
            if (!text.empty()) lines.push_back(text);
        }
        return lines;
    };
    // The bar may already hold lines, so the test counts the growth and not the total.
    const std::size_t before = barLines().size();
    main->showMessage(String("level two"), 2, false, 0u);
    main->showMessage(String("level three"), 3, false, 0u);
    const std::vector<std::string> lines = barLines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(),
              "\x7f"
              "level two")
        << "the bar marks each entry";
    Options::instance().messageFlow = flow;
}

}  // namespace

namespace {

TEST_F(GameMainHandlerTest, theMultiplayerMissionEndRecordsTheOutcomeAndArmsThreeSeconds) {
    main->onMissionEnd();
    EXPECT_FALSE(missionOutcome().any()) << "single player: nothing";
    EXPECT_EQ(main->endGameTimer.period, 0u);

    world->multiplayer = 1;
    unit->actor = true;
    // The winner flag is looked at first: 1 gives won. Without it the unit decides: alive gives
    // failed, not alive gives dead, and dead does not set failed as well.
    struct EndCase {
        const char* label;
        std::uint8_t winner;
        bool alive;
        bool won, failed, dead;
    };
    for (const EndCase& c : std::vector<EndCase>{{"won", 1, true, true, false, false},
                                                 {"failed", 0, true, false, true, false},
                                                 {"dead", 0, false, false, false, true}}) {
        SCOPED_TRACE(c.label);
        // An armed timer makes onMissionEnd return without recording, as the end of this loop
        // shows. Unless it is disarmed here, the second and third cases would find an empty
        // outcome.
        main->endGameTimer.stop();
        main->endGameTimer.period = 0;
        missionOutcome().clear();
        world->players[1].winner = c.winner;
        unit->alive = c.alive;
        main->onMissionEnd();
        EXPECT_EQ(missionOutcome().won, c.won);
        EXPECT_EQ(missionOutcome().failed, c.failed);
        EXPECT_EQ(missionOutcome().dead, c.dead);
        EXPECT_EQ(main->endGameTimer.period, 3000u);
        EXPECT_EQ(main->endGameTimer.repeat, 0);
        // The outcome is emptied while the timer stays armed, so anything found after the next
        // call must have been written by that call.
        missionOutcome().clear();
        main->onMissionEnd();
        EXPECT_FALSE(missionOutcome().any()) << "a second call while armed does nothing";
    }
    main->endGameTimer.stop();
    world->multiplayer = 0;
    // The outcome is reached through a function and outlives the fixture, so it is reset for the
    // tests that follow.
    missionOutcome() = MissionOutcome();
}

}  // namespace

namespace {

TEST_F(GameMainHandlerTest, tradeScreensOpenForTheViewerOnlyOutsideMultiplayerAndReplays) {
    struct TradeCase {
        const char* label;
        bool multiplayer;
        bool replay;
        bool viewersCharacter;
        // The window expected after openBarter. The expectation for openGamble is derived from it:
        // kBarter becomes kGamble, and a refused case stays at kGameView.
        std::int32_t idAfter;
    };
    for (const TradeCase& c :
         std::vector<TradeCase>{{"single player", false, false, true, InGameWindow::kBarter},
                                {"multiplayer", true, false, true, InGameWindow::kGameView},
                                {"a replay", false, true, true, InGameWindow::kGameView},
                                {"another's character", false, false, false, InGameWindow::kGameView}}) {
        SCOPED_TRACE(c.label);
        main->openWindow(InGameWindow::kGameView);
        world->multiplayer = c.multiplayer ? 1 : 0;
        client.replayMode = c.replay;
        select(true);
        // The trader is the same in all cases; only the buyer changes, so the last case fails on
        // whose character is buying.
        const EntityHandle buyer = c.viewersCharacter ? unit->getHandle() : other->getHandle();
        main->openBarter(buyer, other->getHandle());
        EXPECT_EQ(main->currentWindowId(), c.idAfter);
        if (c.idAfter == InGameWindow::kBarter) {
            EXPECT_EQ(main->barterTrader(), other->getHandle());
        }
        // Back to the game view first, or an open barter screen would hide a refused gamble.
        main->openWindow(InGameWindow::kGameView);
        main->openGamble(buyer, other->getHandle());
        EXPECT_EQ(main->currentWindowId(), c.idAfter == InGameWindow::kBarter ? InGameWindow::kGamble : c.idAfter);
    }
    world->multiplayer = 0;
    client.replayMode = false;
}

TEST_F(GameMainHandlerTest, stealOpensForTheFirstSelectedAndTheViewersWindowsCloseForItOnly) {
    select(true);
    // Here the thief is the other player's unit and the victim is the viewer's, so the call must
    // leave the window alone. The swapped call below is the one that opens it.
    main->openSteal(other->getHandle(), unit->getHandle());
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);
    main->openSteal(unit->getHandle(), other->getHandle());
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kSteal);
    EXPECT_EQ(main->stealVictim(), other->getHandle());
    // The foreign close has to come first: once the viewer's own close has run, there is no window
    // left to show that the other one was ignored.
    main->closeGameWindows(playerOf(1));
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kSteal) << "another player's";
    main->closeGameWindows(playerOf(0));
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);
}

}  // namespace

namespace {

TEST_F(GameMainHandlerTest, anItemCountIsAskedAfterTheFrameAndQueuedAsAUseWithTheCount) {
    auto* item = worldtest::TestUnit::create(Vector3(11.0f, 0.0f, 10.0f));
    auto* gone = worldtest::TestUnit::create(Vector3(12.0f, 0.0f, 10.0f));
    std::vector<EntityHandle> asked;
    std::int32_t answer = 7;
    // The callback stands in for the number dialog. It captures by reference, so changing answer
    // later changes what the next request gets, and asked records which items were asked about.
    main->askMoveCount = [&](EntityHandle, EntityHandle what) {
        asked.push_back(what);
        return answer;
    };
    const std::size_t before = client.commandQueue().size();
    main->requestItemQuantity(unit->getHandle(), item->getHandle());
    main->requestItemQuantity(other->getHandle(), item->getHandle());  // not the viewer's
    // An item gone since the request: its handle no longer resolves.
    const EntityHandle stale{gone->getHandle().index, static_cast<std::uint16_t>(gone->getHandle().serial + 1)};
    main->requestItemQuantity(unit->getHandle(), stale);
    EXPECT_TRUE(asked.empty()) << "nothing is asked inside the tick";
    // Three requests wait at this point, and the tick lets one through: the viewer's unit with an
    // item that still resolves.
    main->tick();
    ASSERT_EQ(asked.size(), 1u) << "the other player's and the vanished item's requests are dropped";
    ASSERT_EQ(client.commandQueue().size(), before + 1);
    const NetCommand& command = client.commandQueue().back();
    EXPECT_EQ(command.opcode, NetCommand::UseEntity);
    // The number is checked beside the name so that renumbering the enumeration does not go
    // unnoticed.
    EXPECT_EQ(command.opcode, 3);
    EXPECT_EQ(command.actor, unit->getHandle().index);
    EXPECT_EQ(command.value(), 7u);

    // Zero stands for a cancelled dialog. The question is still asked, so asked grows to 2, but
    // the queue keeps its length.
    answer = 0;
    main->requestItemQuantity(unit->getHandle(), item->getHandle());
    main->tick();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(client.commandQueue().size(), before + 1) << "a cancelled count queues nothing";
}

TEST_F(GameMainHandlerTest, anItemCountWithoutAnAskerOpensTheKeypadOverTheMainWindow) {
    /// A stack of three: more than one, so the player is asked.
    class Stack : public worldtest::TestUnit {
    public:
        std::int32_t getCount() override { return 3; }
    };
    auto* stack = worldtest::TestUnit::create<Stack>(Vector3(11.0f, 0.0f, 10.0f));
    stack->actor = false;
    // askMoveCount is left unset in this test, which is what leads the tick to the keypad.
    main->requestItemQuantity(unit->getHandle(), stack->getHandle());
    main->tick();
    // Without an application loop the keypad stays open and nothing is queued.
    auto* pad = dynamic_cast<WMoveStackInput*>(manager.topModal());
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->parent(), main);
    // The upper limit comes from the stack's getCount().
    EXPECT_EQ(pad->maximum, 3);
    EXPECT_EQ(pad->itemCell->item, stack->getHandle());
    // The pad is closed before its deletion is carried out by flushDeletes(), so the pointer must
    // not be used after this.
    pad->tryClose(WNumberPad::kCancel);
    manager.flushDeletes();
}

}  // namespace
