// The squad equipment screen as the player uses it: whom it shows, what the
// read-out panel shows, and the commands its clicks and drops queue.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/Language.h"
#include "game/gui/screens/WEntityDisplay.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WIIHand.h"
#include "game/gui/screens/WInventory.h"
#include "game/gui/screens/WNumberEntry.h"
#include "game/gui/screens/WSquadEquip.h"
#include "game/gui/screens/WSquadMember.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/net/NetCommand.h"
#include "tests/support/WarningCapture.h"

namespace {

/// An item whose kind and count the test sets.
class EquipItem : public worldtest::TestUnit {
public:
    bool isWeapon() override { return weapon; }
    bool isAmmo() override { return ammo; }
    bool isKey() override { return key; }
    bool isArmour() override { return armour; }
    std::int32_t getCount() override { return count; }

    // The kinds are separate flags, and an item with none of them set is the one a double click
    // uses on the character.
    bool weapon = false, ammo = false, key = false, armour = false;
    // One by default, so that a drop goes through without the question of how many. Tests about
    // stacks raise it.
    std::int32_t count = 1;
};

/// A character with an active hand, worn armour, an answer to reach and a trade.
class EquipCharacter : public worldtest::TestUnit {
public:
    std::int32_t getCurrentHand() override { return hand; }
    // Slot 2 is the armour's and the only one ever filled; both hands answer with a null handle.
    // The same number is the slot expected in the equip commands for armour.
    EntityHandle getHandItem(std::int32_t slot) override { return slot == 2 ? armourWorn : EntityHandle(); }
    // Ignores what is reached for and answers from inReach alone. Code 0 means success; otherwise
    // the code is 1 and the reason is a text key, which the drop test looks for in the reported
    // warning.
    ActionResult checkReach(EntityHandle, std::int32_t) override {
        ActionResult result;
        result.code = inReach ? 0 : 1;
        if (!inReach) result.reason = String("outOfRange");
        return result;
    }
    EntityHandle getInventoryHandle() override { return pack; }
    bool canBarter() override { return barters; }

    // The active hand, which is also the slot that weapons, ammunition and keys must be equipped
    // to.
    std::int32_t hand = 1;
    EntityHandle armourWorn;
    bool inReach = true;
    EntityHandle pack;
    bool barters = false;
};

// Gives player 1 two members, Ada before Bo, and the helpers to select them, open a screen and
// read what was queued. Most tests build a mouse or drop event by hand, pass it to the screen's
// handler and compare the new commands. The commands are only inspected here, so an item given or
// equipped in one step has not moved in the next.
class SquadEquipTest : public gamemaintest::GameMainTest {
protected:
    SquadEquipTest() {
        // Starts without texts, so that a reason is reported by its key and the drop test can
        // search for it.
        Language::resetForTests();
        unit->actor = false;  // the fixture's unit stays out of the way
        ada = member(Vector3(20.0f, 0.0f, 20.0f));
        bo = member(Vector3(22.0f, 0.0f, 20.0f));
    }
    ~SquadEquipTest() override {
        // The item waiting for barter and the language are both cleared, so that neither reaches
        // the next test.
        pendingBarterItem = EntityHandle();
        Language::resetForTests();
    }

    EquipCharacter* member(const Vector3& at) {
        auto* made = worldtest::TestUnit::create<EquipCharacter>(at);
        worldtest::give(*world, made, 1);
        return made;
    }
    EquipItem* item(std::function<void(EquipItem&)> setUp = nullptr) {
        auto* made = worldtest::TestUnit::create<EquipItem>(Vector3(30.0f, 0.0f, 30.0f));
        made->actor = false;
        // Calling an empty std::function throws, so the default is skipped and leaves a plain
        // single item.
        if (setUp) setUp(*made);
        return made;
    }
    // Sets the selection rather than adding to it: both members are unmarked before the chosen
    // ones are marked. An empty list therefore selects nobody. Marks hold no order, so listing Bo
    // before Ada gives the same selection as the reverse.
    void choose(std::initializer_list<worldtest::TestUnit*> chosen) {
        for (worldtest::TestUnit* u : {static_cast<worldtest::TestUnit*>(ada), static_cast<worldtest::TestUnit*>(bo)})
            u->mapFlags &= static_cast<std::uint8_t>(~MapObject::kMarked);
        for (worldtest::TestUnit* u : chosen) u->mapFlags |= MapObject::kMarked;
    }
    // Selects Ada alone, opens the window with the given id and ticks the screen once so that it
    // picks its character. The default of 1 is the equipment screen by itself; 4, 5 and 6 bring it
    // up beside loot, steal and barter.
    WSquadEquip* openScreen(std::int32_t id = 1) {
        choose({ada});
        // The barter screen opens for its two sides, as the game opens it.
        if (id == InGameWindow::kBarter) {
            main->openBarter(ada->getHandle(), bo->getHandle());
        } else {
            main->openWindow(id);
        }
        if (main->squadEquip != nullptr) main->squadEquip->tick();
        // Read again after the tick, because a tick can close the screen. The caller then gets
        // null, which the tests check before going on.
        return main->squadEquip;
    }
    /// A cell of the screen carrying the item, as the inventory rows do.
    WIIBase* cell(EntityHandle what) {
        // The cell is a child of the open screen, so a screen must have been opened first. Its
        // callbacks are empty because the tests pass the events to the screen themselves.
        auto* made = new WIIBase(main->squadEquip, Rect(0, 0, 10, 10), EventCallback(), EventCallback());
        made->item = what;
        return made;
    }
    // Returns the commands added since the last call and moves the mark to the end. With three
    // seen and five in the queue it returns the last two, and seen becomes five. Calling it and
    // ignoring the result skips whatever the set-up queued. The queue may only grow between calls,
    // or the start would lie past its end.
    std::vector<NetCommand> queuedSince() {
        const std::vector<NetCommand>& all = client.commandQueue();
        std::vector<NetCommand> out(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
        seen = all.size();
        return out;
    }
    // Reduces the commands to their opcodes, so one comparison checks how many were queued, which
    // ones and in what order. Targets, items and values are checked apart.
    static std::vector<std::uint8_t> opcodes(const std::vector<NetCommand>& commands) {
        std::vector<std::uint8_t> out;
        for (const NetCommand& c : commands) out.push_back(c.opcode);
        return out;
    }

    EquipCharacter* ada = nullptr;
    EquipCharacter* bo = nullptr;
    std::size_t seen = 0;
};

// Walks one screen through changes of selection and picked item. The fields are set directly and
// take effect at the next tick, so each change is followed by one before anything is checked.
TEST_F(SquadEquipTest, theScreenShowsTheFirstSelectedOrTheBarterPartnerAndClosesWithoutOne) {
    WSquadEquip* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->actor, ada->getHandle());
    EXPECT_EQ(screen->rect().left, 0);
    choose({bo, ada});
    screen->tick();
    EXPECT_EQ(screen->actor, ada->getHandle()) << "the first in squad order";
    EXPECT_EQ(screen->inventory->entity, ada->getHandle());
    EXPECT_EQ(screen->statDisplay->entity, ada->getHandle());

    // A picked item is described; another selection brings the statistics back.
    EquipItem* knife = item();
    screen->currentItem = knife->getHandle();
    screen->tick();
    EXPECT_TRUE(screen->itemDisplay->isVisible());
    EXPECT_FALSE(screen->statDisplay->isVisible());
    // A press on the screen's background brings the statistics back.
    screen->onMousePress(Point(300, 300), 1, 0);
    screen->tick();
    EXPECT_TRUE(screen->currentItem.isNull());
    EXPECT_TRUE(screen->statDisplay->isVisible());
    // Picked once more, so that the change of selection below has an item to clear.
    screen->currentItem = knife->getHandle();
    screen->tick();
    choose({bo});
    screen->tick();
    EXPECT_EQ(screen->actor, bo->getHandle());
    EXPECT_TRUE(screen->currentItem.isNull());
    EXPECT_FALSE(screen->itemDisplay->isVisible());
    EXPECT_TRUE(screen->statDisplay->isVisible());

    // The worn armour fills its cell.
    EquipItem* vest = item([](EquipItem& i) { i.armour = true; });
    bo->armourWorn = vest->getHandle();
    screen->tick();
    EXPECT_EQ(screen->armourSlot->item, vest->getHandle());

    choose({});
    screen->tick();
    EXPECT_EQ(main->squadEquip, nullptr) << "closed once nobody is selected";
    EXPECT_EQ(main->windowId, 0);
    // The screen is released here, so the local pointer is dead from now on and the steps below go
    // through main->squadEquip.
    manager.flushDeletes();

    // While barter is open the screen shows the barter partner.
    choose({ada});
    main->openWindow(6);
    ASSERT_NE(main->squadEquip, nullptr);
    // Ada is the one selected while Bo is made the trading side, so showing Bo can only come from
    // the barter parties.
    main->barter->parties.player = bo->getHandle();
    main->squadEquip->tick();
    EXPECT_EQ(main->squadEquip->actor, bo->getHandle());
}

// The squad equipment screen follows the selection, and a click on another
// member's tab is how a player selects while it is open: the screen shows
// that member and stays open. In turn mode a member who may not act now is
// not selected, but looking is not acting: the screen shows that member too,
// and the selection stays as it was.
TEST_F(SquadEquipTest, aClickOnAnotherMembersTabShowsThatMember) {
    enum class Turns { RealTime, SquadTurnButBoEnded, OneUnitAtATimeAdaActs, TheOtherSidesTurn };
    struct Case {
        const char* name;
        Turns turns;
        // Tells whether the click also moves the selection. The screen must show Bo in every row,
        // whatever stands here.
        bool boSelected;
    } const cases[] = {
        {"real time", Turns::RealTime, true},
        {"turn by squad, Bo's turn ended", Turns::SquadTurnButBoEnded, false},
        {"one unit at a time, Ada acting", Turns::OneUnitAtATimeAdaActs, false},
        {"the other side's turn", Turns::TheOtherSidesTurn, false},
    };
    worldtest::TestUnit* rival = worldtest::TestUnit::create(Vector3(40.0f, 0.0f, 40.0f));
    worldtest::give(*world, rival, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to real time before the screen opens, so that the turn state of one row cannot
        // affect how the next one selects Ada.
        world->turnMode = 0;
        world->turnGroups.clear();
        main->openWindow(0);
        manager.flushDeletes();
        WSquadEquip* screen = openScreen();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->actor, ada->getHandle());
        // Both start with their turn; the rows in which Bo may not act take his away below.
        for (EquipCharacter* member : {ada, bo}) member->havingTurn = true;
        switch (c.turns) {
            case Turns::RealTime:
                break;
            case Turns::SquadTurnButBoEnded:
                world->turnMode = 2;
                // A group can be entered by player index, for a whole squad, or by handle, for a
                // single unit. Here the squad of player 1 comes first and has the turn, so only
                // Bo's own flag keeps him from being selected.
                world->turnGroups.emplace_back(1, EntityHandle());
                world->turnGroups.emplace_back(rival->getHandle(), EntityHandle());
                bo->havingTurn = false;
                break;
            case Turns::OneUnitAtATimeAdaActs:
                world->turnMode = 1;
                // The casts give the list a single element type, since the rival is a plain
                // TestUnit. Each unit gets a group of its own, with Ada's first and so acting.
                for (worldtest::TestUnit* u : {static_cast<worldtest::TestUnit*>(ada),
                                               static_cast<worldtest::TestUnit*>(bo), rival})
                    world->turnGroups.emplace_back(u->getHandle(), EntityHandle());
                // Only the acting group's members have their turn.
                bo->havingTurn = false;
                break;
            case Turns::TheOtherSidesTurn:
                world->turnMode = 2;
                // The rival's group stands first. Ada and Bo keep the turn flags set above, so it
                // is the order of the groups that keeps Bo from being selected.
                world->turnGroups.emplace_back(rival->getHandle(), EntityHandle());
                world->turnGroups.emplace_back(1, EntityHandle());
                rival->havingTurn = true;
                break;
        }
        // The first group entered is the acting one, which is why the order of the entries above
        // matters. In real time the list is empty.
        world->currentTurnGroup = 0;
        manager.tick();
        WSquadMember* tab = nullptr;
        // The bar may have empty slots, so each is tested for null before its member is compared.
        for (WSquadMember* slot : main->gameBar->memberSlots)
            if (slot != nullptr && slot->member == bo->getHandle()) tab = slot;
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(tab->isVisible());
        const Point origin = tab->screenOrigin();
        // This test uses the pointer instead of calling a handler, so the click needs screen
        // coordinates. The middle of the tab is its origin plus half its size: a tab at 100 that
        // is 40 wide is clicked at 120.
        move(Point(origin.x + tab->width() / 2, origin.y + tab->height() / 2));
        click(Point(origin.x + tab->width() / 2, origin.y + tab->height() / 2));
        flush();
        manager.tick();
        EXPECT_EQ(main->windowId, InGameWindow::kSquadEquip) << "the screen stays open";
        // The same object as before the click, so the screen has not been closed and opened again
        // in between.
        ASSERT_EQ(main->squadEquip, screen);
        EXPECT_EQ(screen->actor, bo->getHandle());
        EXPECT_EQ(screen->inventory->entity, bo->getHandle());
        EXPECT_EQ((bo->mapFlags & MapObject::kMarked) != 0, c.boSelected);
        EXPECT_EQ((ada->mapFlags & MapObject::kMarked) != 0, !c.boSelected) << "the selection stays as it was";

        // Closed and opened again, the screen follows the selection again.
        main->openWindow(0);
        manager.flushDeletes();
        main->openWindow(InGameWindow::kSquadEquip);
        ASSERT_NE(main->squadEquip, nullptr);
        main->squadEquip->tick();
        // Looking at a member lasts only as long as the screen. Where the click did not select Bo,
        // the reopened screen shows Ada again.
        EXPECT_EQ(main->squadEquip->actor, c.boSelected ? bo->getHandle() : ada->getHandle());
    }
    world->turnMode = 0;
    world->turnGroups.clear();
}

// Every row sends a single click and then a double click on the same cell. The first may only pick
// the item; the second must queue exactly one command and clear the pick.
TEST_F(SquadEquipTest, leftClicksPickAndDoubleClicksEquipOrUse) {
    WSquadEquip* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    ada->hand = 1;
    struct Case {
        const char* label;
        std::function<void(EquipItem&)> kind;
        std::uint8_t opcode;
        // Checked only for equip commands, so the zero in the first row is never compared. The
        // others expect Ada's active hand, 1, or the armour slot, 2.
        std::uint32_t slot;  ///< for an equip
    } const cases[] = {
        {"a medical item is used on the character", [](EquipItem&) {}, NetCommand::UseItemOn, 0},
        {"a weapon goes to the active hand", [](EquipItem& i) { i.weapon = true; }, NetCommand::EquipItem, 1},
        {"ammunition goes to the active hand", [](EquipItem& i) { i.ammo = true; }, NetCommand::EquipItem, 1},
        {"keys go to the active hand", [](EquipItem& i) { i.key = true; }, NetCommand::EquipItem, 1},
        {"armour goes to its slot", [](EquipItem& i) { i.armour = true; }, NetCommand::EquipItem, 2},
    };
    for (const Case& c : cases) {
        EquipItem* thing = item(c.kind);
        WIIBase* row = cell(thing->getHandle());
        IIMouseEvent single(row, 1, false, 0);
        screen->onItemMouse(&single);
        EXPECT_EQ(screen->currentItem, thing->getHandle()) << c.label << ": a single click picks";
        EXPECT_TRUE(queuedSince().empty()) << c.label;
        IIMouseEvent twice(row, 1, true, 0);
        screen->onItemMouse(&twice);
        EXPECT_TRUE(screen->currentItem.isNull()) << c.label;
        const std::vector<NetCommand> queued = queuedSince();
        ASSERT_EQ(opcodes(queued), std::vector<std::uint8_t>{c.opcode}) << c.label;
        // The item travels as the command's secondary handle. The target is checked only when an
        // item is used, where it names the character.
        EXPECT_EQ(queued[0].secondary, thing->getHandle()) << c.label;
        if (c.opcode == NetCommand::EquipItem) {
            EXPECT_EQ(queued[0].value(), c.slot) << c.label;
        }
        if (c.opcode == NetCommand::UseItemOn) {
            EXPECT_EQ(queued[0].target, ada->getHandle()) << c.label;
        }
    }
}

// Each row opens a different window beside the screen and right-clicks a stack of twelve. Where a
// command is expected it must carry all twelve and name Bo, and no modal may appear.
TEST_F(SquadEquipTest, aRightClickHandsTheWholeStackToTheOpenPartnerWithoutAsking) {
    struct Case {
        const char* label;
        std::int32_t id;
        std::vector<std::uint8_t> expected;
    } const cases[] = {
        {"loot: given to the container", 4, {NetCommand::GiveItem}},
        {"steal: planted on the victim", 5, {NetCommand::TransferItem}},
        {"barter: offered on the table", 6, {}},
        {"equipment alone: nothing", 1, {}},
    };
    for (const Case& c : cases) {
        WSquadEquip* screen = openScreen(c.id);
        ASSERT_NE(screen, nullptr) << c.label;
        screen->tick();
        // Twelve rather than one, so that a command carrying only a single item would fail the
        // check of the count.
        EquipItem* rounds = item([](EquipItem& i) { i.ammo = true, i.count = 12; });
        // The windows are opened by id alone, so their other side is set by hand. At most one of
        // the two is present in a row, hence the null checks.
        if (main->loot != nullptr) main->loot->target = bo->getHandle();
        if (main->steal != nullptr) main->steal->victim = bo->getHandle();
        queuedSince();
        IIMouseEvent right(cell(rounds->getHandle()), 2, false, 0);
        screen->onItemMouse(&right);
        const std::vector<NetCommand> queued = queuedSince();
        EXPECT_EQ(opcodes(queued), c.expected) << c.label;
        EXPECT_EQ(manager.topModal(), nullptr) << c.label << ": no count asked";
        if (!queued.empty()) {
            EXPECT_EQ(queued[0].value(), 12u) << c.label;
            EXPECT_EQ(queued[0].target, bo->getHandle()) << c.label;
        }
        // What the barter table makes of the offer is the table's own test.
        main->openWindow(0);
        manager.flushDeletes();
    }
}

// Drops an item on the world view with a chosen entity under the pointer. The outcome depends on
// who that is, on reach, on the relation of the teams and on the mode; with nobody there the item
// goes to the ground.
TEST_F(SquadEquipTest, dropsGiveInReachTradeWithTradersAndDropTheAskedCountOnTheGround) {
    auto* pack = worldtest::TestUnit::create(Vector3(40.0f, 0.0f, 40.0f));
    pack->actor = false;
    auto* trader = worldtest::TestUnit::create<EquipCharacter>(Vector3(24.0f, 0.0f, 20.0f));
    trader->playerIndex = 2;
    // A separate entity stands in as the trader's inventory, so the barter that opens has a pack
    // to ask for.
    trader->pack = pack->getHandle();
    world->players[1].info.team = 1;
    world->players[2].info.team = 2;
    struct Case {
        const char* label;
        std::function<void()> setUp;
        // Who lies under the pointer when the item is dropped; null stands for open ground.
        EquipCharacter* under;
        std::vector<std::uint8_t> expected;
        bool barterOpens;
        const char* refusal;  ///< the reason reported; null none
    } const cases[] = {
        {"an own character in reach: given", [&] { bo->inReach = true; }, bo, {NetCommand::GiveItem}, false, nullptr},
        {"an own character out of reach: refused", [&] { ada->inReach = false; }, bo, {}, false, "outOfRange"},
        {"a trader who barters: barter opens", [&] { trader->barters = true; }, trader, {}, true, nullptr},
        {"a hostile trader: no barter",
         [&] {
             trader->barters = true;
             // Teams 1 and 2 were given to the two players above. A relation of -1 makes them
             // hostile, and each row starts again from 0.
             world->setRelation(-1, 1, 2);
         },
         trader,
         {},
         false,
         "noBarter"},
        {"a trader who does not barter", [&] { trader->barters = false; }, trader, {}, false, "noBarter"},
        {"open ground: dropped", [] {}, nullptr, {NetCommand::DropItem}, false, nullptr},
        {"another player's character in multiplayer: dropped",
         [&] { world->multiplayer = 1; },
         trader,
         {NetCommand::DropItem},
         false,
         nullptr},
    };
    // Opening barter ends the game's recording, with a line of its own: that is the barter screen's test.
    client.recordingStopped = true;
    for (const Case& c : cases) {
        WSquadEquip* screen = openScreen();
        ASSERT_NE(screen, nullptr) << c.label;
        // Reach, mode, relation and the waiting item are reset before the row's own set-up, which
        // would otherwise be overwritten. The trader's willingness is not reset, so a row that
        // depends on it has to set it.
        ada->inReach = true;
        world->multiplayer = 0;
        world->setRelation(0, 1, 2);
        pendingBarterItem = EntityHandle();
        c.setUp();
        EquipItem* thing = item();
        // The hovered entity decides who receives the item. The coordinates of the drop below only
        // place it on the world view.
        main->worldView->hoveredEntity = c.under != nullptr ? c.under->getHandle() : EntityHandle();
        queuedSince();
        screen->currentItem = thing->getHandle();
        IIDragDropEvent drop(cell(thing->getHandle()), main->worldView, 5, 5);
        // Begun just before the drop, so that warnings from opening the screen are not counted
        // against the row.
        testsupport::WarningCapture reported;
        screen->onItemDrop(&drop);
        // Without its text the reason's key shows in the warning of its report.
        if (c.refusal != nullptr) {
            EXPECT_TRUE(reported.contains(c.refusal)) << c.label;
        }
        if (c.refusal == nullptr) {
            EXPECT_EQ(reported.count(), 0u) << c.label;
        }
        EXPECT_TRUE(screen->currentItem.isNull()) << c.label;
        const std::vector<NetCommand> queued = queuedSince();
        EXPECT_EQ(opcodes(queued), c.expected) << c.label;
        if (!queued.empty()) {
            EXPECT_EQ(queued[0].value(), 1u) << c.label << ": one item, no question";
        }
        EXPECT_EQ(main->barter != nullptr, c.barterOpens) << c.label;
        if (c.barterOpens) {
            // Barter opens with the dropped item noted as pending, and nothing is queued for it at
            // this point.
            EXPECT_EQ(pendingBarterItem, thing->getHandle()) << c.label;
            EXPECT_EQ(main->barter->parties.trader, trader->getHandle()) << c.label;
        }
        main->openWindow(0);
        manager.flushDeletes();
    }

    // A stack of three on open ground asks how many.
    WSquadEquip* screen = openScreen();
    EquipItem* stack = item([](EquipItem& i) { i.count = 3; });
    main->worldView->hoveredEntity = EntityHandle();
    IIDragDropEvent drop(cell(stack->getHandle()), main->worldView, 5, 5);
    screen->onItemDrop(&drop);
    // The cast gives null both when no question is open and when another kind of modal is, so the
    // assertion covers the two at once.
    auto* pad = dynamic_cast<WMoveStackInput*>(manager.topModal());
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->maximum, 3);
    pad->tryClose(WNumberPad::kCancel);
    manager.flushDeletes();
    EXPECT_TRUE(queuedSince().empty()) << "without an answer nothing is dropped";
}

// The same worn vest is dragged from its cell to four places. Only the inventory list and a squad
// tab may queue a command.
TEST_F(SquadEquipTest, theWornArmourUnequipsOnTheListGoesToATabAndStaysElsewhere) {
    WSquadEquip* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    EquipItem* vest = item([](EquipItem& i) { i.armour = true; });
    ada->armourWorn = vest->getHandle();
    ada->inReach = false;  // a tab needs no reach
    // The armour cell is filled by the tick, so it must run before the cell can serve as the
    // source of a drag.
    screen->tick();
    ASSERT_EQ(screen->armourSlot->item, vest->getHandle());
    // A tab made for this test, with Bo set as its member by hand. The test deletes it itself at
    // the end.
    auto* tab = new WSquadMember(main, Rect(0, 0, 20, 20), 0);
    tab->member = bo->getHandle();
    struct Case {
        const char* label;
        WWindow* target;
        // The first two rows share a target and differ only in this point: x of 20 falls on the
        // list, x of 300 beside it.
        Point at;
        std::vector<std::uint8_t> expected;
    } const cases[] = {
        {"onto the inventory list", screen, Point(20, 20), {NetCommand::UnequipItem}},
        {"onto the screen beside the list", screen, Point(300, 20), {}},
        {"onto a squad tab", tab, Point(1, 1), {NetCommand::GiveItem}},
        {"onto the world", main->worldView, Point(5, 5), {}},
    };
    for (const Case& c : cases) {
        queuedSince();
        IIDragDropEvent drop(screen->armourSlot, c.target, c.at.x, c.at.y);
        // The vest stays in the cell after a command is queued, because only the test changes what
        // Ada wears. Each row therefore starts from the same state.
        screen->onArmourDrop(&drop);
        EXPECT_EQ(opcodes(queuedSince()), c.expected) << c.label;
    }
    // A double click takes it off, a single one describes it.
    IIMouseEvent single(screen->armourSlot, 1, false, 0);
    screen->onArmourMouse(&single);
    EXPECT_EQ(screen->currentItem, vest->getHandle());
    IIMouseEvent twice(screen->armourSlot, 1, true, 0);
    screen->onArmourMouse(&twice);
    EXPECT_EQ(opcodes(queuedSince()), std::vector<std::uint8_t>{NetCommand::UnequipItem});
    delete tab;
}

TEST_F(SquadEquipTest, dropsOnTheArmourCellAHandOrAnOpenPartnerWindowGoWhereTheyLand) {
    struct Case {
        const char* label;
        std::int32_t id;
        bool armour;
        // A function and not a pointer, because the windows are made anew for each row and do not
        // exist yet when the table is built.
        std::function<WWindow*()> target;
        std::vector<std::uint8_t> expected;
        // Its meaning follows the command: 2 is the armour slot and 0 the left hand for an equip,
        // while 1 is the count for a gift or a transfer. Rows that expect no command never compare
        // it.
        std::uint32_t value;  ///< the equip slot or the count
    } const cases[] = {
        {"armour on the armour cell",
         1,
         true,
         [&] { return static_cast<WWindow*>(main->squadEquip->armourSlot); },
         {NetCommand::EquipItem},
         2},
        {"anything else on the armour cell",
         1,
         false,
         [&] { return static_cast<WWindow*>(main->squadEquip->armourSlot); },
         {},
         0},
        {"on the bar's left hand",
         1,
         false,
         [&] { return static_cast<WWindow*>(main->gameBar->leftHand); },
         {NetCommand::EquipItem},
         0},
        {"into the loot window",
         4,
         false,
         [&] { return static_cast<WWindow*>(main->loot); },
         {NetCommand::GiveItem},
         1},
        {"into the steal window",
         5,
         false,
         [&] { return static_cast<WWindow*>(main->steal); },
         {NetCommand::TransferItem},
         1},
        {"onto the barter table", 6, false, [&] { return static_cast<WWindow*>(main->barterTable); }, {}, 0},
    };
    for (const Case& c : cases) {
        WSquadEquip* screen = openScreen(c.id);
        ASSERT_NE(screen, nullptr) << c.label;
        screen->tick();
        if (main->loot != nullptr) main->loot->target = bo->getHandle();
        if (main->steal != nullptr) main->steal->victim = bo->getHandle();
        EquipItem* thing = item([&](EquipItem& i) { i.armour = c.armour; });
        queuedSince();
        // The target is looked up only now, after the row's window has opened.
        IIDragDropEvent drop(cell(thing->getHandle()), c.target(), 1, 1);
        screen->onItemDrop(&drop);
        const std::vector<NetCommand> queued = queuedSince();
        EXPECT_EQ(opcodes(queued), c.expected) << c.label;
        if (!queued.empty()) {
            EXPECT_EQ(queued[0].secondary, thing->getHandle()) << c.label;
            EXPECT_EQ(queued[0].value(), c.value) << c.label;
        }
        main->openWindow(0);
        // The closed windows are released before the next row opens its own.
        manager.flushDeletes();
    }
}

}  // namespace
