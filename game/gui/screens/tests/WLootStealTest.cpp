// The loot and steal windows as the player uses them: the commands their
// clicks and drops queue (they move nothing themselves), and when they close
// by themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/attribs/Attributes.h"
#include "game/entity/actor/Actor.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WInventory.h"
#include "game/gui/screens/WLoot.h"
#include "game/gui/screens/WSquadMember.h"
#include "game/gui/screens/WSteal.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/net/NetCommand.h"
#include "script/Conditions.h"

namespace {

/// A container, body or vehicle: its state name and its contents as the test sets them.
class LootSource : public worldtest::TestUnit {
public:
    // Read from the field on each call, so a test can change state between two ticks and the next
    // query sees the new value.
    String getCurrentAction() override { return String(state.c_str()); }
    // The flag is ignored: callers get the whole list, in the order stack() added to it.
    EntityHandleList getInventory(bool) override { return contents; }
    // Starts open so that a window on a fresh source survives its ticks; the closing test sets
    // "Closed".
    std::string state = "Opened";
    EntityHandleList contents;
};

/// A stack of which some may not leave its holder.
class LootStack : public worldtest::TestUnit {
public:
    std::int32_t getCount() override { return count; }
    // The part that may be taken is count less this: 5 with 2 kept leaves 3, and 4 with 4 kept
    // leaves nothing.
    std::int32_t getNLCount() override { return nonLootable; }
    std::int32_t count = 1;
    std::int32_t nonLootable = 0;
};

// Sets up a box to loot and a second unit to steal from. The tests call the window handlers
// directly, then compare what was added to the client's command queue and what the amount question
// was asked.
class LootStealTest : public gamemaintest::GameMainTest {
protected:
    LootStealTest() {
        select(true);
        other = worldtest::TestUnit::create(Vector3(12.0f, 0.0f, 10.0f));
        worldtest::give(*world, other, 1);
        box = worldtest::TestUnit::create<LootSource>(Vector3(11.0f, 0.0f, 10.0f));
        // The box and its stacks clear this flag; the steal victim keeps its default.
        box->actor = false;
        // Stands in for the amount question: it records who and what it was asked about and
        // returns the prepared answer at once, so a drop runs to its end within one call. It
        // captures this, so a test may change answer between drops.
        main->askMoveCount = [this](EntityHandle actor, EntityHandle item) {
            asked.push_back({actor, item});
            return answer;
        };
    }

    // Adds a new stack to the box and returns it. Stacks of earlier cases stay in the box, so
    // table tests tell their commands apart by the item handle.
    LootStack* stack(std::int32_t count, std::int32_t nonLootable = 0) {
        auto* made = worldtest::TestUnit::create<LootStack>(Vector3(11.0f, 0.0f, 10.0f));
        made->actor = false;
        made->count = count;
        made->nonLootable = nonLootable;
        box->contents.push_back(made->getHandle());
        return made;
    }
    // The result is the window pointer held by main, which goes back to null when the window
    // closes; tests assert it before use.
    WLoot* openLoot() {
        main->openLoot(unit->getHandle(), box->getHandle());
        return main->loot;
    }
    // The victim is the other unit, not the box.
    WSteal* openSteal() {
        main->openSteal(unit->getHandle(), other->getHandle());
        return main->steal;
    }
    /// A row cell of the window carrying the item, as the list's rows do.
    static WIIBase* row(WWindow* window, EntityHandle what) {
        // Both callbacks are empty because the tests pass the cell to the window's handler
        // themselves; the handler finds the item through the cell.
        auto* made = new WIIBase(window, Rect(0, 0, 10, 10), EventCallback(), EventCallback());
        made->item = what;
        return made;
    }
    // Returns the commands added since the last call and moves the mark to the end: with seen at 2
    // and three commands queued it returns one, and the next call returns none. Calling it and
    // dropping the result discards earlier commands. The queue must not shrink between calls, or
    // the start would lie past its end.
    std::vector<NetCommand> queuedSince() {
        const std::vector<NetCommand>& all = client.commandQueue();
        std::vector<NetCommand> out(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
        seen = all.size();
        return out;
    }

    worldtest::TestUnit* other = nullptr;
    LootSource* box = nullptr;
    // The actor comes first, the item second.
    std::vector<std::pair<EntityHandle, EntityHandle>> asked;
    // The amount the question returns; 0 means the player cancelled.
    std::int32_t answer = 0;
    // Index of the first queued command that queuedSince() has not yet returned.
    std::size_t seen = 0;
};

TEST_F(LootStealTest, aRightClickTakesTheWholeLootableStackAndOnlyWhileTheTargetLives) {
    struct Case {
        const char* label;
        std::int32_t count, nonLootable;
        std::uint8_t button;
        bool isDouble;
        // A list rather than a number, so that {5} demands exactly one command for 5 and {}
        // demands no command, not a command for 0.
        std::vector<std::uint32_t> taken;
    } const cases[] = {
        {"a right click on 5", 5, 0, 2, false, {5}}, {"two of 5 stay", 5, 2, 2, false, {3}},
        {"nothing lootable", 4, 4, 2, false, {}},    {"a left click only selects", 5, 0, 1, false, {}},
        {"a right double click", 5, 0, 2, true, {}},
    };
    WLoot* loot = openLoot();
    ASSERT_NE(loot, nullptr);
    EXPECT_EQ(openScreens(), (std::vector<std::string>{"WSquadEquip", "WLoot"}));
    for (const Case& c : cases) {
        LootStack* items = stack(c.count, c.nonLootable);
        // Discards what opening the window or making the stack may have queued, so that only the
        // click is measured.
        queuedSince();
        // Button 2 is the right button and 1 the left.
        IIMouseEvent click(row(loot, items->getHandle()), c.button, c.isDouble, 0);
        loot->onItemClick(&click);
        std::vector<std::uint32_t> taken;
        for (const NetCommand& command : queuedSince()) {
            EXPECT_EQ(command.opcode, NetCommand::TakeItem) << c.label;
            EXPECT_EQ(command.target, box->getHandle()) << c.label;
            EXPECT_EQ(command.secondary, items->getHandle()) << c.label;
            taken.push_back(command.value());
        }
        EXPECT_EQ(taken, c.taken) << c.label;
    }
    LootStack* left = stack(5);
    // Only the box goes; the stack still exists, so the missing target alone must stop the
    // command. No tick runs in between, so the window has not yet had its chance to close.
    box->remove();
    queuedSince();
    IIMouseEvent click(row(loot, left->getHandle()), 2, false, 0);
    loot->onItemClick(&click);
    EXPECT_TRUE(queuedSince().empty()) << "the target has gone";
}

TEST_F(LootStealTest, aDropTakesOnlyOnTheEquipmentScreenOrASquadTabAskingForMoreThanOne) {
    struct Case {
        const char* label;
        std::int32_t count;
        // A function because the table is built before openLoot(), when the windows do not exist
        // yet; it is called as each drop is made.
        std::function<WWindow*()> target;
        std::int32_t answer;
        bool asks;
        std::vector<std::uint32_t> taken;
        bool forOther;
    } const cases[] = {
        {"one item on the equipment screen: no question",
         1,
         [this] { return static_cast<WWindow*>(main->squadEquip); },
         0,
         false,
         {1},
         false},
        {"a stack of 3 asks first",
         3,
         [this] { return static_cast<WWindow*>(main->squadEquip->inventory); },
         2,
         true,
         {2},
         false},
        {"a cancelled question takes nothing",
         3,
         [this] { return static_cast<WWindow*>(main->squadEquip); },
         0,
         true,
         {},
         false},
        {"on a squad tab: for that member",
         3,
         [this] {
             // The tab is bound to the other unit just before the drop, so the command must name
             // that unit and not the one who opened the window.
             WSquadMember* tab = main->gameBar->memberSlots[1];
             tab->member = other->getHandle();
             return static_cast<WWindow*>(tab);
         },
         3,
         true,
         {3},
         true},
        {"on the loot list itself: nothing",
         3,
         [this] { return static_cast<WWindow*>(main->loot); },
         2,
         false,
         {},
         false},
        {"on the world view: nothing",
         3,
         [this] { return static_cast<WWindow*>(main->worldView); },
         2,
         false,
         {},
         false},
    };
    WLoot* loot = openLoot();
    ASSERT_NE(loot, nullptr);
    for (const Case& c : cases) {
        LootStack* items = stack(c.count);
        // The answer is chosen to expose a wrong question. For the single item it is 0, so asking
        // would cancel the take; for the loot list and the world view it is 2, so asking would
        // queue a command.
        answer = c.answer;
        asked.clear();
        queuedSince();
        IIDragDropEvent drop(row(loot, items->getHandle()), c.target(), 1, 1);
        loot->onItemDrop(&drop);
        EXPECT_EQ(!asked.empty(), c.asks) << c.label;
        std::vector<std::uint32_t> taken;
        for (const NetCommand& command : queuedSince()) {
            EXPECT_EQ(command.opcode, NetCommand::TakeItem) << c.label;
            // The command keeps just the index of the acting unit, while the target and the item
            // are full handles.
            EXPECT_EQ(command.actor, (c.forOther ? other : unit)->getHandle().index) << c.label;
            EXPECT_EQ(command.secondary, items->getHandle()) << c.label;
            taken.push_back(command.value());
        }
        EXPECT_EQ(taken, c.taken) << c.label;
    }
}

TEST_F(LootStealTest, takeAllQueuesOneCommandAndNothingForAnEmptyTarget) {
    WLoot* loot = openLoot();
    ASSERT_NE(loot, nullptr);
    queuedSince();
    // The handler is called without an event, so it must work with null.
    loot->takeAll(nullptr);
    EXPECT_TRUE(queuedSince().empty()) << "an empty container";
    // Added after the window opened and without a tick, so the second call must look at the
    // contents as they are now.
    stack(2);
    loot->takeAll(nullptr);
    const std::vector<NetCommand> queued = queuedSince();
    // One command covers the whole target; it names the box, not the stack.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].opcode, NetCommand::TakeAll);
    EXPECT_EQ(queued[0].actor, unit->getHandle().index);
    EXPECT_EQ(queued[0].target, box->getHandle());
}

TEST_F(LootStealTest, aClosedOrVanishedTargetClosesEveryGameWindowAtTheNextFrame) {
    struct Case {
        const char* label;
        std::function<void()> change;
    } const cases[] = {
        {"the container closes", [this] { box->state = "Closed"; }},
        {"the container is removed", [this] { box->remove(); }},
    };
    for (const Case& c : cases) {
        // A fresh box for each case, since the one before was closed or removed. The change
        // functions capture this and so act on the box that is current when they run.
        box = worldtest::TestUnit::create<LootSource>(Vector3(11.0f, 0.0f, 10.0f));
        box->actor = false;
        WLoot* loot = openLoot();
        ASSERT_NE(loot, nullptr) << c.label;
        // The first tick shows that the window does not close without cause; otherwise the check
        // after the change would prove nothing.
        loot->tick();
        EXPECT_EQ(main->currentWindowId(), InGameWindow::kLoot) << c.label << ": open stays open";
        c.change();
        loot->tick();
        EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView) << c.label;
        EXPECT_TRUE(openScreens().empty()) << c.label;
        EXPECT_EQ(main->loot, nullptr) << c.label;
        // Pending window deletions are carried out before the next case opens its own; loot must
        // not be used after this.
        manager.flushDeletes();
    }
}

TEST_F(LootStealTest, aVehicleLoadStaysOpenOnlyForItsRider) {
    box->vehicleKind = true;
    // Makes the unit the rider, which is what keeps the load window open.
    unit->vehicle = box->getHandle();
    WLoot* loot = openLoot();
    ASSERT_NE(loot, nullptr);
    main->squadEquip->tick();
    loot->tick();
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kLoot) << "the driver's own load";
    // Once the rider has left, only the load window closes and the equipment screen stays, unlike
    // a closed container, which brings back the game view.
    unit->vehicle = EntityHandle();
    loot->tick();
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kSquadEquip);
    EXPECT_EQ(openScreens(), std::vector<std::string>{"WSquadEquip"});
}

TEST_F(LootStealTest, theGuiOpenConditionSeesTheRealLootTargetAndStealVictim) {
    box->tagName = "crate";
    // The tag is set on the unit and also registered with the world under the same handle.
    world->addTagName(String("crate"), box->getHandle());
    other->tagName = "mark";
    world->addTagName(String("mark"), other->getHandle());
    // Both tags are tried with each window, so a condition that looked only at which window is
    // open would fail the two false rows.
    struct Case {
        const char* gui;
        const char* tag;
        bool holds;
    } const cases[] = {
        {"Loot", "crate", true}, {"Loot", "mark", false}, {"Steal", "mark", true}, {"Steal", "crate", false}};
    for (const Case& c : cases) {
        if (std::string(c.gui) == "Loot")
            openLoot();
        else
            openSteal();
        ConditionGUIOpen condition;
        condition.gui = c.gui;
        condition.otherUnit = c.tag;
        EXPECT_EQ(condition.test(), c.holds) << c.gui << " " << c.tag;
        main->openWindow(InGameWindow::kGameView);
        // The same condition object is tested again, so its result must follow the window and not
        // be remembered.
        EXPECT_FALSE(condition.test()) << c.gui << " closed";
        manager.flushDeletes();
    }
}

TEST_F(LootStealTest, aRightPressStealsTheLootablePartInOneCommandByTheSingleSelectedThief) {
    struct Case {
        const char* label;
        std::int32_t count, nonLootable;
        std::uint8_t button;
        bool isDouble;
        std::vector<std::uint32_t> stolen;
    } const cases[] = {
        {"10 with 3 kept: 7", 10, 3, 2, false, {7}},
        {"all kept: nothing", 4, 4, 2, false, {}},
        {"a left click", 10, 3, 1, false, {}},
        {"a double click", 10, 3, 2, true, {}},
    };
    WSteal* steal = openSteal();
    ASSERT_NE(steal, nullptr);
    EXPECT_EQ(openScreens(), (std::vector<std::string>{"WSquadEquip", "WSteal"}));
    steal->tick();
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kSteal);
    EXPECT_EQ(world->pauseCount, 0) << "stealing does not pause";
    for (const Case& c : cases) {
        // The stack lies in the box, yet the command must name the victim: the item comes from the
        // row and the target from the window.
        LootStack* items = stack(c.count, c.nonLootable);
        queuedSince();
        IIMouseEvent press(row(steal, items->getHandle()), c.button, c.isDouble, 0);
        steal->onVictimItemMouse(&press);
        std::vector<std::uint32_t> stolen;
        for (const NetCommand& command : queuedSince()) {
            EXPECT_EQ(command.opcode, NetCommand::StealItem) << c.label;
            EXPECT_EQ(command.actor, unit->getHandle().index) << c.label;
            EXPECT_EQ(command.target, other->getHandle()) << c.label;
            EXPECT_EQ(command.secondary, items->getHandle()) << c.label;
            stolen.push_back(command.value());
        }
        EXPECT_EQ(stolen, c.stolen) << c.label;
    }
}

TEST_F(LootStealTest, aStealDragAsksOnlyOverTheEquipmentScreen) {
    WSteal* steal = openSteal();
    ASSERT_NE(steal, nullptr);
    LootStack* items = stack(10, 3);
    answer = 5;
    // The steal window itself, the world view and the game bar must neither ask nor steal.
    for (WWindow* elsewhere :
         {static_cast<WWindow*>(steal), static_cast<WWindow*>(main->worldView), static_cast<WWindow*>(main->gameBar)}) {
        IIDragDropEvent drop(row(steal, items->getHandle()), elsewhere, 1, 1);
        steal->onVictimItemDrop(&drop);
    }
    EXPECT_TRUE(asked.empty());
    // This is the first read of the queue in this test, so it also shows that opening the window
    // queued nothing.
    EXPECT_TRUE(queuedSince().empty());
    IIDragDropEvent drop(row(steal, items->getHandle()), main->squadEquip->inventory, 1, 1);
    steal->onVictimItemDrop(&drop);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, unit->getHandle()) << "asked for the thief";
    const std::vector<NetCommand> queued = queuedSince();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].opcode, NetCommand::StealItem);
    // The answer 5 is below the 7 that may leave, so the amount can only have come from the
    // question.
    EXPECT_EQ(queued[0].value(), 5u);
    answer = 0;
    // The same drop is sent again with the answer now 0.
    steal->onVictimItemDrop(&drop);
    EXPECT_TRUE(queuedSince().empty()) << "cancelled";
}

TEST_F(LootStealTest, aCompletedStealSkillOnACharacterOpensTheWindowOnItsVictim) {
    // Makes a registered actor with 10 hit points; only those of player 1 join a squad, so the
    // victim belongs to no squad here.
    const auto character = [this](const Vector3& at, std::int32_t player) {
        Actor* made = Actor::createRegistered();
        made->setWorldPosition(at);
        made->status.hitPoints = 10;
        made->playerIndex = player;
        if (player == 1) world->players[1].squad.push_back(made->getHandle());
        return made;
    };
    Actor* thief = character(Vector3(14.0f, 0.0f, 10.0f), 1);
    Actor* mark = character(Vector3(14.3f, 0.0f, 10.0f), 2);
    select(false);
    thief->mapFlags |= MapObject::kMarked;
    // The pick-up fields carry the skill use: the target is the victim, and the amount holds the
    // skill, not a count.
    thief->pendingPickUpTarget = mark->getHandle();
    thief->pendingPickUpAmount = Skills::Steal;
    EXPECT_EQ(thief->completeSkillUse().code, 0);
    // The test opens no window itself, so completing the skill must have done it.
    ASSERT_NE(main->steal, nullptr);
    EXPECT_EQ(main->steal->victim, mark->getHandle());
    EXPECT_EQ(main->stealVictim(), mark->getHandle());
    // The list's entity is read only after a tick, as in the next test.
    main->steal->tick();
    EXPECT_EQ(main->steal->victimList->entity, mark->getHandle());
}

TEST_F(LootStealTest, aRemovedVictimClosesTheStealWindowAtTheNextFrame) {
    WSteal* steal = openSteal();
    ASSERT_NE(steal, nullptr);
    steal->tick();
    EXPECT_EQ(steal->victimList->entity, other->getHandle());
    // The list has already shown the victim, so the window must notice the loss on a later tick.
    other->remove();
    steal->tick();
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);
    EXPECT_EQ(main->steal, nullptr);
}

}  // namespace
