// The world view's orders as the client receives them: every order's command
// fields, the run rule, and the choices a click makes between attacking,
// using, talking, boarding and moving.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>

#include "common/Options.h"
#include "common/ToolBarValues.h"
#include "engine/gui/ControlSupport.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/window/KeyState.h"
#include "game/core/WeaponMode.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/actor/Actor.h"
#include "game/gui/screens/WTarget.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/net/GameMessages.h"
#include "game/net/NetCommand.h"
#include "game/viewer/WKavdex.h"
#include "script/Conditions.h"
#include "script/QuantityConditions.h"
#include "script/Trigger.h"
#include "script/TriggerManager.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

using gamemaintest::GameMainTest;

/// A unit or item whose every answer the orders ask is a field.
class OrderUnit : public worldtest::TestUnit {
public:
    // Hand 0 yields firstHand and any other index yields secondHand. Since getCurrentHand answers
    // 0, a test arms a unit by setting firstHand alone.
    EntityHandle getHandItem(std::int32_t hand) override { return hand == 0 ? firstHand : secondHand; }
    std::int32_t getCurrentHand() override { return 0; }
    bool isWeapon() override { return weapon; }
    bool canFire() override { return loaded; }
    bool isUsable() override { return usable; }
    bool needsUseTarget() override { return usedOnTarget; }
    bool isBreakable() override { return breakable; }
    bool isTrap() override { return trap; }
    bool isArmed() override { return armed; }
    bool isExpendable() override { return expendable; }
    // The target is ignored: the armed aimed shot belongs to the held item, so a test sets the
    // flag on the item and not on the unit.
    bool isTargetedShot(EntityHandle) override { return aimedShot; }
    bool isStanding() override { return standing; }
    bool isSneaking() override { return sneaking; }
    // The spot asked about is ignored, so clearing roomBeside blocks each place an order tries for
    // this unit, while other units keep their own answer.
    bool canStandAt(const Vector3&, std::int32_t) override { return roomBeside; }
    bool canActInTurn() override { return true; }
    bool isDriver(EntityHandle who) override { return who == driver; }
    String getClickSpeech() override { return clickSpeech; }
    WeaponMode& getCurrentWeaponMode() override { return mode; }
    // Zero failures means nothing stands in the way of the attack, whatever the target or hand.
    // What reaches the queue then depends on the order's own choices and not on hit rules.
    HitChance canAttackEntity(EntityHandle, std::int32_t) override {
        HitChance possible;
        possible.failures = 0;
        return possible;
    }

    EntityHandle firstHand;
    EntityHandle secondHand;
    bool weapon = false;
    // True by default, so a fresh weapon attacks. Clearing it on the held item turns an attack
    // order into a reload.
    bool loaded = true;
    bool usable = false;
    bool usedOnTarget = false;
    bool breakable = false;
    bool trap = false;
    bool armed = false;
    bool expendable = false;
    bool aimedShot = false;
    // The default posture matters in smart run mode, where a standing unit that does not sneak
    // runs without Shift.
    bool standing = true;
    bool sneaking = false;
    bool roomBeside = true;
    String clickSpeech;
    // Handed out by reference, so a test can write the range class straight into the held item and
    // the next order reads it.
    WeaponMode mode;
};

class WorldOrderTest : public GameMainTest {
protected:
    // Builds two hostile sides: player 1 on team 1, whose squad gives the orders, and player 2 on
    // team 2. One selected squad member stands at x 10 and one enemy four units away at x 14.
    // Later members are added by the tests themselves and queue their commands after this one.
    WorldOrderTest() {
        view = main->worldView;
        world->players[1].info.team = 1;
        world->players[2].info.team = 2;
        world->setRelation(5, 1, 1);
        // Hostility is set in both directions because each call covers one ordered pair of teams.
        world->setRelation(-5, 1, 2);
        world->setRelation(-5, 2, 1);
        select(false);
        first = member(Vector3(10.0f, 0.0f, 10.0f));
        enemy = makeUnit(Vector3(14.0f, 0.0f, 10.0f), 2);
        const std::uint16_t floorId =
            world->map.addLoadedTile(String("floor"), maptest::makeTile(4, 1, 4, TileKind::Floor));
        // Four map units make one world unit, so this tile covers 100 by 100 units and its top
        // lies at height 1. That is why the ground points in these tests use y 1.
        floor.reset(maptest::newTile(floorId, {0, 0, 0}, {400, 4, 400}));
        // The list takes the raw pointer while the fixture keeps ownership. Clicks find what they
        // hit among these drawn objects, so without the floor a click on the ground would have no
        // point to move to.
        world->map.drawnObjects().assign({floor.get()});
        view->groundOrdersAllowed = 1;
    }
    // The key state and the options outlive a test. They are put back here and not at the end of
    // the test bodies, because a failed ASSERT leaves the body early and the next test would
    // inherit a held Control key or another run mode.
    ~WorldOrderTest() override {
        holdControl(false);
        Options::instance().runMode = 0;
        Options::instance().formationMode = 0;
    }
    // Changes the stored key state, which is separate from the modifier bits a click carries. The
    // local modifiers value is dropped, so a test that needs the bit as well passes kControlBit to
    // click.
    static void holdControl(bool down) {
        std::uint16_t modifiers = 0;
        updateKeyState(18, down ? 1 : 0, modifiers);
    }
    // Player 1 is the ordering squad, player 2 the enemy, and player 0 is used for things without
    // a side in the fight, such as the car, the crate and the mine.
    OrderUnit* makeUnit(const Vector3& at, int player) {
        auto* unit = worldtest::TestUnit::create<OrderUnit>(at);
        worldtest::give(*world, unit, player);
        return unit;
    }
    /// A selected squad member holding a loaded gun.
    OrderUnit* member(const Vector3& at) {
        OrderUnit* unit = makeUnit(at, 1);
        // Sets the selection bit directly instead of going through the view, so building a squad
        // leaves no trace in the client's pending selection.
        unit->mapFlags |= MapObject::kMarked;
        unit->firstHand = item([](OrderUnit& gun) { gun.weapon = true; })->getHandle();
        return unit;
    }
    // Makes a one-cell thing that is not an actor. The callback runs before the item is returned,
    // so its flags are in place by the time a unit's hand refers to it.
    static OrderUnit* item(const std::function<void(OrderUnit&)>& setUp) {
        auto* thing = worldtest::TestUnit::create<OrderUnit>(Vector3(), Integer3(1, 1, 1), false);
        thing->actor = false;
        setUp(*thing);
        return thing;
    }
    // The downcast holds because each firstHand in these tests comes from item(). The unit must
    // hold something in hand 0, since callers use the result without a null check.
    static OrderUnit* heldBy(OrderUnit* unit) { return static_cast<OrderUnit*>(unit->getHandItem(0).resolve()); }
    const std::vector<NetCommand>& queued() const { return client.commandQueue(); }
    // The client exposes its queue as read-only, so the cast empties it in place. Tests call this
    // between steps so that a count covers just the orders given since.
    void clearQueue() { const_cast<std::vector<NetCommand>&>(client.commandQueue()).clear(); }
    /// A release in the view with the hover state the frame left.
    void click(std::uint8_t button, std::uint16_t modifiers, Entity* hovered = nullptr) {
        // A missing entity writes an empty handle, which clears the hover left by an earlier
        // click; otherwise a ground click would still act on the last unit.
        view->hoveredEntity = hovered != nullptr ? hovered->getHandle() : EntityHandle();
        // The screen point is the same for each click. What the click means is decided by the
        // hovered entity, the hover flags and the drawn objects, which the test sets beforehand.
        view->onMouseRelease(Point(300, 200), button, modifiers);
    }

    std::unique_ptr<MapObjectCore> floor;
    WGameWorld* view = nullptr;
    OrderUnit* first = nullptr;
    OrderUnit* enemy = nullptr;
};

// These are the view's modifier bits. In a command, run lands in bit 0, Control in bit 1 and Alt
// in bit 2, as the expected flags 0b011 for run with Control and 0b100 for Alt show.
constexpr std::uint32_t kRun = WGameWorld::kRunBit;
constexpr std::uint32_t kCtrl = WGameWorld::kControlBit;
constexpr std::uint32_t kAlt = WGameWorld::kAltBit;

// Pairs item types with range classes that disagree. A class of Hand2Hand or Melee refuses a point
// even for a Rifle, while Thrown or Short accepts it even for a Melee or Hand2Hand item.
TEST_F(WorldOrderTest, aPointIsAttackedByTheModeInUseNotByTheKindOfItem) {
    std::unique_ptr<MapObjectCore> wall(maptest::newTile(0, {0, 0, 0}, {8, 4, 16}));
    struct Case {
        const char* itemType;
        const char* rangeClass;
        bool attacks;
    } const cases[] = {
        {"Melee", "Thrown", true},      // a knife thrown
        {"Rifle", "Hand2Hand", false},  // a rifle's butt
        {"Rifle", "Melee", false},      // a bayonet
        {"Hand2Hand", "Short", true},   // a gauntlet's dart
        {"Pistol", "Short", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.itemType) + " in " + c.rangeClass);
        clearQueue();
        OrderUnit* held = heldBy(first);
        held->itemType = String(c.itemType);
        held->mode.rangeClass = String(c.rangeClass);
        // The return value is not looked at; a refused order shows itself by an empty queue.
        view->orderAttackPoint(*wall, 0);
        EXPECT_EQ(queued().size(), c.attacks ? 1u : 0u);
    }
}

// Runs one order per table row with a single selected unit and compares the whole command, so a
// field that should stay empty is checked as strictly as one that should be filled.
TEST_F(WorldOrderTest, everyOrderFillsItsCommandFields) {
    OrderUnit* car = makeUnit(Vector3(20.0f, 0.0f, 20.0f), 0);
    car->actor = false;
    car->vehicleKind = true;
    OrderUnit* crate = makeUnit(Vector3(11.0f, 0.0f, 11.0f), 0);
    crate->actor = false;
    crate->usable = true;
    // The box ends at 8, 4, 16 in map units, so its middle 4, 2, 8 becomes 1, 0.5, 2 in world
    // units. That is the position the attack on a point must carry.
    std::unique_ptr<MapObjectCore> wall(maptest::newTile(0, {0, 0, 0}, {8, 4, 16}));
    // The skill commands carry the index as their value, so it is looked up by name. A missing
    // skill would give a negative index and a meaningless shift below, hence the two asserts.
    const int sneakIndex = Skills::findIndex(String("sneak"));
    const int lockpickIndex = Skills::findIndex(String("lockpick"));
    ASSERT_GE(sneakIndex, 0);
    ASSERT_GE(lockpickIndex, 0);
    const Vector3 spot(30.0f, 1.0f, 40.0f);

    struct Case {
        const char* what;
        std::function<void()> order;
        // The rows give plain numbers instead of the NetCommand names, so renumbering an opcode
        // fails here even if both sides of the program still agree with each other.
        std::uint8_t opcode;
        // Target and secondary are functions because some rows replace the held item inside their
        // order. The handle has to be read after the order has run, or the row would compare
        // against the old item.
        std::function<EntityHandle()> target;
        std::function<EntityHandle()> secondary;
        Vector3 position;
        // The low three bits are the run, Control and Alt flags and the value starts at bit 3.
        // Sentry mode 2 therefore reads 2 << 3 = 16, and accuracy 40 reads 40 << 3 = 320.
        std::uint32_t flagsValue;
    };
    const auto none = [] { return EntityHandle(); };
    const auto self = [&] { return first->getHandle(); };
    const auto gun = [&] { return first->firstHand; };
    const Case cases[] = {
        {"attack, running, forced", [&] { view->orderAttack(enemy->getHandle(), kRun | kCtrl); }, 2,
         [&] { return enemy->getHandle(); }, none, Vector3(), 0b011},
        {"attack, walking", [&] { view->orderAttack(enemy->getHandle(), 0); }, 2, [&] { return enemy->getHandle(); },
         none, Vector3(), 0},
        {"pick up", [&] { view->orderPickUp(crate->getHandle(), kRun); }, 3, none, [&] { return crate->getHandle(); },
         Vector3(), 0b001},
        {"use", [&] { view->orderUse(crate->getHandle(), 0); }, 4, [&] { return crate->getHandle(); }, none, Vector3(),
         0},
        {"board", [&] { view->orderBoardVehicle(car->getHandle(), kCtrl | kRun); }, 4, [&] { return car->getHandle(); },
         none, Vector3(), 0b001},
        {"use an item on a friend",
         [&] {
             // An item that is usable and needs a target turns the attack order into a use
             // command: the friend becomes the target and the item travels as secondary.
             first->firstHand = item([](OrderUnit& kit) { kit.usable = kit.usedOnTarget = true; })->getHandle();
             view->orderAttack(first->getHandle(), 0);
         },
         4, self, [&] { return first->firstHand; }, Vector3(), 0},
        {"attack a point", [&] { view->orderAttackPoint(*wall, 0); }, 17, none, none, Vector3(1.0f, 0.5f, 2.0f), 0},
        {"reload on an empty gun",
         [&] {
             // With an empty gun the attack order sends a reload, and neither the enemy nor the
             // gun is named in it. The reload through useHand further down does name the gun as
             // secondary.
             heldBy(first)->loaded = false;
             view->orderAttack(enemy->getHandle(), 0);
         },
         18, none, none, Vector3(), 0},
        {"skill", [&] { view->orderUseSkill(enemy->getHandle(), kRun, String("lockpick")); }, 22,
         [&] { return enemy->getHandle(); }, none, Vector3(), (static_cast<std::uint32_t>(lockpickIndex) << 3) | 1},
        {"talk", [&] { view->orderTalk(enemy->getHandle(), 0); }, 23, [&] { return enemy->getHandle(); }, none,
         Vector3(), 0},
        {"disembark",
         [&] {
             // The unit is put into the car directly, since leaving needs a vehicle. The Control
             // bit that accompanies the order is not passed on, so the expected flags are 0.
             first->vehicle = car->getHandle();
             view->orderLeaveVehicle(spot, kCtrl);
         },
         37, none, none, spot, 0},
        {"move with run, Control and Alt", [&] { view->orderGroupMove(spot, kRun | kCtrl | kAlt); }, 0, none, none,
         spot, 0b111},
        {"move with Alt only", [&] { view->orderGroupMove(spot, kAlt); }, 0, none, none, spot, 0b100},
        {"stop", [&] { view->orderStop(); }, 1, none, none, Vector3(), 0},
        {"prone", [&] { view->orderProne(); }, 8, none, none, Vector3(), 0},
        {"crouch", [&] { view->orderCrouch(); }, 9, none, none, Vector3(), 0},
        {"stand", [&] { view->orderStand(); }, 10, none, none, Vector3(), 0},
        {"sentry mode", [&] { view->setSentryMode(2); }, 14, none, none, Vector3(), 2u << 3},
        {"sentry accuracy", [&] { view->setSentryAccuracy(40); }, 15, none, none, Vector3(), 40u << 3},
        {"hand reload", [&] { view->useHand(0); }, 18, none, gun, Vector3(), 0},
        {"sneak toggle", [&] { view->selectSkill(0); }, 22, none, none, Vector3(),
         static_cast<std::uint32_t>(sneakIndex) << 3},
        {"hand use on self",
         [&] {
             // Without needsUseTarget the item needs no second click: useHand sends the use at
             // once, with the holder as the target.
             first->firstHand = item([](OrderUnit& pill) { pill.expendable = pill.usable = true; })->getHandle();
             view->useHand(0);
         },
         4, self, [&] { return first->firstHand; }, Vector3(), 0},
        {"overwatch",
         [&] {
             // Overwatch is ordered with turn mode 1 set. The loop sets the mode back to 0 before
             // the next row.
             world->turnMode = 1;
             view->orderOverwatch();
         },
         32, none, none, Vector3(), 0},
        {"rotate left", [&] { view->rotateUnits(0); }, 35, none, none, Vector3(), 0},
        {"rotate right", [&] { view->rotateUnits(1); }, 35, none, none, Vector3(), 1u << 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearQueue();
        // Rows change the turn mode, the vehicle and the held item, so these three are renewed
        // before each order. Without this the car from the disembark row or the spent gun from the
        // reload row would alter the rows after it.
        world->turnMode = 0;
        first->vehicle = EntityHandle();
        first->firstHand = item([](OrderUnit& fresh) { fresh.weapon = true; })->getHandle();
        c.order();
        // Stops the test if the count is wrong, because the next line reads element 0 of the
        // queue.
        ASSERT_EQ(queued().size(), 1u);
        const NetCommand& command = queued()[0];
        EXPECT_EQ(command.opcode, c.opcode);
        // The command names its actor by the handle's index alone, unlike target and secondary,
        // which are compared as full handles.
        EXPECT_EQ(command.actor, first->getHandle().index);
        EXPECT_EQ(command.target, c.target());
        EXPECT_EQ(command.secondary, c.secondary());
        EXPECT_EQ(command.position, c.position);
        EXPECT_EQ(command.flagsValue, c.flagsValue);
    }
    world->turnMode = 0;
}

// In a group each attacker gets its own command, and value 1 marks the one whose held weapon has
// an aimed shot armed. A single attacker goes down another path: no command is sent until a body
// location has been picked.
TEST_F(WorldOrderTest, aGroupAttackMarksAnArmedAimedShotInTheValue) {
    OrderUnit* second = member(Vector3(11.0f, 0.0f, 10.0f));
    heldBy(second)->aimedShot = true;
    view->orderAttack(enemy->getHandle(), 0);
    ASSERT_EQ(queued().size(), 2u);
    EXPECT_EQ(queued()[0].value(), 0u);
    EXPECT_EQ(queued()[1].value(), 1u);
    EXPECT_EQ(queued()[1].actor, second->getHandle().index);

    // A lone unit with an aimed shot armed asks for the body location first.
    clearQueue();
    // Clearing the mark takes the second unit out of the selection but leaves it in the squad,
    // which makes the first unit the lone attacker.
    second->mapFlags &= static_cast<std::uint8_t>(~MapObject::kMarked);
    heldBy(first)->aimedShot = true;
    view->orderAttack(enemy->getHandle(), 0);
    EXPECT_TRUE(queued().empty());
    // Asserted because the next lines dereference it. The window remembers both attacker and
    // target, so the attack can be sent later for the same pair.
    ASSERT_NE(WTarget::current, nullptr);
    EXPECT_EQ(WTarget::current->attacker, first->getHandle());
    EXPECT_EQ(WTarget::current->target, enemy->getHandle());
}

// Checks one table of run decisions against three ways of giving an order, so a click, a group
// move and a talk order cannot drift apart.
TEST_F(WorldOrderTest, theRunRuleHoldsForClicksGroupMovesAndSkills) {
    struct Case {
        std::int32_t runMode;
        bool shift;
        bool standing;
        bool sneaking;
        bool perk;
        bool runs;
    };
    const Case cases[] = {
        // Walk mode: only Shift runs.
        {0, false, true, false, false, false},
        {0, true, false, true, false, true},
        {0, true, true, false, false, true},
        // Smart mode: a standing unit runs unless it sneaks without the perk.
        {1, false, true, false, false, true},
        {1, false, true, true, false, false},
        {1, false, true, true, true, true},
        {1, false, false, false, false, false},
        {1, false, false, true, true, false},
        {1, true, false, true, false, true},
        {1, true, true, true, false, true},
        // Run mode: Shift walks.
        {2, false, false, true, false, true},
        {2, false, true, false, false, true},
        {2, true, true, false, false, false},
        {2, true, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.runMode << " shift " << c.shift << " standing " << c.standing
                                        << " sneaking " << c.sneaking << " perk " << c.perk);
        Options::instance().runMode = c.runMode;
        first->standing = c.standing;
        first->sneaking = c.sneaking;
        // Perk slot 13 is the one that lets a standing, sneaking unit run in smart mode. It
        // changes nothing for a unit that is not standing.
        first->attributes.perks[13] = c.perk ? 1 : 0;
        const std::uint16_t shift = c.shift ? WGameWorld::kShiftBit : 0;
        clearQueue();
        click(1, shift);
        // The direct orders receive modifiers that have already passed through withRunBit, while
        // the click above gets the raw Shift bit and has to work out the run bit itself.
        view->orderGroupMove(Vector3(30.0f, 1.0f, 30.0f), WGameWorld::withRunBit(shift, false));
        // Talking works here although the enemy has been given no click speech: orderTalk does not
        // ask for one. Whether talking is offered at all is the question canTalkTo answers.
        view->orderTalk(enemy->getHandle(), WGameWorld::withRunBit(shift, false));
        ASSERT_EQ(queued().size(), 3u);
        EXPECT_EQ(queued()[0].opcode, 0) << "the click moves";
        for (const NetCommand& command : queued()) EXPECT_EQ(command.flag(0), c.runs) << int(command.opcode);
    }
}

// Follows the left button through an enemy, a friend and a held Control key, then shows that a
// friend is attacked by the right button with Control.
TEST_F(WorldOrderTest, leftClicksAttackEnemiesOnlyAndControlMoves) {
    OrderUnit* second = member(Vector3(11.0f, 0.0f, 10.0f));
    OrderUnit* third = member(Vector3(12.0f, 0.0f, 10.0f));
    heldBy(third)->loaded = false;
    // Stands in for the frame's hover check and stays set for the rest of the test, so the later
    // clicks on the friend happen under an attack cursor too.
    view->hoverAttack = 1;
    click(1, 0, enemy);
    // Each selected unit decides for itself, so one click gives two attacks and one reload, in the
    // order the members joined the squad.
    ASSERT_EQ(queued().size(), 3u);
    EXPECT_EQ(queued()[0].opcode, NetCommand::Attack);
    EXPECT_EQ(queued()[1].opcode, NetCommand::Attack);
    EXPECT_EQ(queued()[1].actor, second->getHandle().index);
    EXPECT_EQ(queued()[2].opcode, NetCommand::Reload) << "the empty gun reloads";

    // With one unit selected only it attacks.
    second->mapFlags &= static_cast<std::uint8_t>(~MapObject::kMarked);
    third->mapFlags &= static_cast<std::uint8_t>(~MapObject::kMarked);
    clearQueue();
    click(1, 0, enemy);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].target, enemy->getHandle());

    // A friend under a (friendly) attack cursor: a left click never attacks it.
    OrderUnit* friendUnit = makeUnit(Vector3(13.0f, 0.0f, 13.0f), 1);
    clearQueue();
    click(1, 0, friendUnit);
    EXPECT_TRUE(queued().empty());
    // Control held: the left click moves whatever is under the mouse.
    holdControl(true);
    // Both the key state and the modifier bit say Control here. The friend is still hovered, yet
    // the command is a move to the ground below.
    click(1, WGameWorld::kControlBit, friendUnit);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].opcode, NetCommand::MoveTo);
    // Control+right click attacks the friend with the force bit.
    clearQueue();
    click(2, WGameWorld::kControlBit, friendUnit);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].opcode, NetCommand::Attack);
    // Flag 1 is the Control bit, which marks the attack as forced.
    EXPECT_TRUE(queued()[0].flag(1));
    holdControl(false);
}

// Right clicks with a kit that needs a target. A squad mate is treated straight away, an enemy is
// left alone, and Control lifts that restriction.
TEST_F(WorldOrderTest, aFirstAidKitIsUsedOnFriendsAndOnEnemiesOnlyWithControl) {
    first->firstHand = item([](OrderUnit& kit) { kit.usable = kit.usedOnTarget = true; })->getHandle();
    OrderUnit* mate = makeUnit(Vector3(11.0f, 0.0f, 11.0f), 1);
    click(2, 0, mate);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].opcode, NetCommand::UseItemOn);
    EXPECT_EQ(queued()[0].target, mate->getHandle());
    EXPECT_EQ(queued()[0].secondary, first->firstHand);
    clearQueue();
    click(2, 0, enemy);
    EXPECT_TRUE(queued().empty());
    // The queue is still empty from the refused click, so the count of 1 belongs to this click
    // alone.
    click(2, WGameWorld::kControlBit, enemy);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].target, enemy->getHandle());
}

// The first half lets a left click on an armed trap choose its own actor and skill; the second
// half shows that a right click during skill targeting ends the targeting and gives no order.
TEST_F(WorldOrderTest, anArmedTrapIsDisarmedByTheBestTrapperAndRightClicksCancelSkills) {
    OrderUnit* expert = member(Vector3(11.0f, 0.0f, 10.0f));
    const int traps = Skills::findIndex(String("traps"));
    ASSERT_GE(traps, 0);
    // The less skilled unit comes first in the squad, so picking the first member instead of the
    // best one, 60 against 20, would fail the actor check.
    first->attributes.skills.values[static_cast<std::size_t>(traps)] = 20;
    expert->attributes.skills.values[static_cast<std::size_t>(traps)] = 60;
    OrderUnit* mine = makeUnit(Vector3(12.0f, 0.0f, 12.0f), 0);
    mine->actor = false;
    // Both flags are set: the object is a trap and it is live.
    mine->trap = mine->armed = true;
    click(1, 0, mine);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].opcode, NetCommand::UseSkillOn);
    EXPECT_EQ(queued()[0].actor, expert->getHandle().index);
    EXPECT_EQ(queued()[0].value(), static_cast<std::uint32_t>(traps));
    // The disarm order goes out without the view entering skill targeting, so there is no mode
    // left to cancel.
    EXPECT_EQ(view->skillTargeting, 0);

    clearQueue();
    // Skill 1 needs a target and arms the mode, whereas skill 0, sneaking, acts at once.
    view->selectSkill(1);
    ASSERT_EQ(view->skillTargeting, 1);
    click(2, 0, enemy);
    EXPECT_TRUE(queued().empty()) << "the right click only cancels";
    EXPECT_EQ(view->skillTargeting, 0);
}

// One member does the talking. The enemy stands at x 14, so the member at x 13 is one unit away
// and wins over the first member at x 10, four units away.
TEST_F(WorldOrderTest, talkTakesTheNearestMemberWithinReach) {
    OrderUnit* nearer = member(Vector3(13.0f, 0.0f, 10.0f));
    enemy->clickSpeech = String("hello");
    EXPECT_TRUE(view->canTalkTo(enemy->getHandle()));
    view->hoverUsable = 1;
    click(1, 0, enemy);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].opcode, NetCommand::TalkTo);
    EXPECT_EQ(queued()[0].actor, nearer->getHandle().index);

    // Exactly 100 units away is too far.
    clearQueue();
    nearer->mapFlags &= static_cast<std::uint8_t>(~MapObject::kMarked);
    // The enemy is at z 10 and x 14, so the distance is exactly 100 along z. The limit is
    // exclusive, and the order reports false and queues nothing.
    first->setWorldPosition(Vector3(14.0f, 0.0f, 110.0f));
    EXPECT_FALSE(view->orderTalk(enemy->getHandle(), 0));
    EXPECT_TRUE(queued().empty());
    enemy->clickSpeech = String("None");
    EXPECT_FALSE(view->canTalkTo(enemy->getHandle()));
}

// Control with a left click sorts the selection by who is already riding: a click on the car
// concerns those on foot, and a click on the ground concerns the rider.
TEST_F(WorldOrderTest, controlClicksBoardVehiclesOnFootAndLeaveThemOnTheGround) {
    OrderUnit* car = makeUnit(Vector3(20.0f, 0.0f, 20.0f), 0);
    car->actor = false;
    car->vehicleKind = true;
    OrderUnit* rider = member(Vector3(11.0f, 0.0f, 10.0f));
    // The rider stands between the two walkers in squad order, so the test also shows that
    // skipping a member does not end the loop over the selection.
    rider->vehicle = car->getHandle();
    OrderUnit* walker = member(Vector3(12.0f, 0.0f, 10.0f));
    click(1, WGameWorld::kControlBit, car);
    ASSERT_EQ(queued().size(), 2u) << "the two on foot";
    EXPECT_EQ(queued()[0].actor, first->getHandle().index);
    EXPECT_EQ(queued()[1].actor, walker->getHandle().index);
    for (const NetCommand& command : queued()) {
        EXPECT_EQ(command.opcode, NetCommand::UseItemOn);
        EXPECT_EQ(command.target, car->getHandle());
    }
    clearQueue();
    // With nothing hovered and a rider in the selection, the ground click sends the rider's
    // disembark and no move for the two on foot.
    click(1, WGameWorld::kControlBit);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].opcode, NetCommand::Disembark);
    EXPECT_EQ(queued()[0].actor, rider->getHandle().index);
}

// A possess click on an actor without a valid player warns and keeps the mode waiting for another
// click. A click on a valid actor switches the view to that actor's side and selects it.
TEST_F(WorldOrderTest, possessWithoutAValidPlayerStaysPendingAndOtherwiseWatchesThatSide) {
    // A reference to state shared beyond this test, so the assignment at the end resets the shared
    // object itself and the next test starts with no mode pending.
    DeveloperClickModes& developer = developerClickModes();
    developer.possessPending = 1;
    OrderUnit* stray = makeUnit(Vector3(15.0f, 0.0f, 15.0f), 1);
    // Index 9 replaces the valid owner set by makeUnit, which gives an actor whose player cannot
    // be found.
    stray->playerIndex = 9;
    testsupport::WarningCapture warnings;
    click(1, 0, stray);
    EXPECT_EQ(developer.possessPending, 1);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.lines()[0].find("Actor does not have a valid player."), std::string::npos);
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(view->getPlayer(), &world->players[1]);

    click(1, 0, enemy);
    EXPECT_EQ(developer.possessPending, 0);
    EXPECT_EQ(developer.profiledActor, enemy->getHandle());
    EXPECT_EQ(view->getPlayer(), &world->players[2]);
    EXPECT_NE(enemy->mapFlags & MapObject::kMarked, 0) << "the possessed actor is selected";
    EXPECT_TRUE(queued().empty());
    developer = DeveloperClickModes();
}

// A warp moves units directly and sends no command, so a recording could not reproduce it. It is
// refused in multiplayer; in single player it goes ahead and recording stops.
TEST_F(WorldOrderTest, aWarpPlacesTheSelectionOutsideTheCommandsAndEndsTheReplay) {
    DeveloperClickModes& developer = developerClickModes();
    world->multiplayer = 1;
    developer.warpPending = 1;
    const Vector3 start = first->worldPosition();
    click(1, 0);
    // The refused click still uses up the pending warp, so it has to be armed again below.
    EXPECT_EQ(developer.warpPending, 0);
    EXPECT_EQ(first->worldPosition(), start) << "refused in a shared game";
    EXPECT_FALSE(client.recordingStopped);

    world->multiplayer = 0;
    developer.warpPending = 1;
    testsupport::WarningCapture warnings;
    click(1, 0);
    EXPECT_NE(first->worldPosition(), start);
    EXPECT_TRUE(queued().empty());
    // Recording stops on the client and in the world alike, because each keeps its own flag.
    EXPECT_TRUE(client.recordingStopped);
    EXPECT_TRUE(world->recordingStopped);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.lines()[0].find("Replay ended"), std::string::npos);
    developer = DeveloperClickModes();
}

// Selection and speech partner are checked under four mission setups, since triggers can read
// both. In each setup the change waits in the client's pending blocks, the tick state stays
// untouched and recording goes on.
TEST_F(WorldOrderTest, theSelectionAndTheSpeechPartnerTravelInTheFramesWhateverTheMissionReads) {
    // Each entry builds a fresh condition, so every pass gets its own object to hand to a trigger.
    // The null entry stands for a mission without triggers.
    const std::function<TriggerProperty*()> conditions[] = {
        [] { return nullptr; },
        [] { return new ConditionCanSee(); },  // the speech partner is a sight source
        [] {
            auto* check = new ConditionQuantityCheckUnit();
            check->check.type.quantity = String("Selected");
            return check;
        },
        [] { return new ConditionQuantityCheckUnit(); },
    };
    OrderUnit* fallen = makeUnit(Vector3(16.0f, 0.0f, 10.0f), 1);
    fallen->alive = false;
    first->mapFlags &= static_cast<std::uint8_t>(~MapObject::kMarked);
    Player& own = world->players[1];
    for (std::size_t c = 0; c < std::size(conditions); ++c) {
        SCOPED_TRACE(c);
        world->triggers.clear();
        if (TriggerProperty* condition = conditions[c]()) {
            auto* trigger = new Trigger();
            trigger->addProperty(condition);
            world->triggers.add(trigger);
        }
        testsupport::WarningCapture warnings;
        // Gives the comparison a known starting block. The copy below is taken by value, because
        // the pending block changes with the next selection.
        client.queueSelection(Player());  // an empty block: nothing of the squad yet
        const std::vector<std::uint8_t> nothingYet = client.pendingSelection();
        view->selectUnit(fallen->getHandle(), false);  // the dead are not selected: nothing changes
        EXPECT_EQ(client.pendingSelection(), nothingYet);
        view->selectUnit(first->getHandle(), false);
        std::vector<gamemessages::SelectionEntry> pending;
        // The block is parsed back instead of compared byte for byte, so the check looks for the
        // first unit's entry and does not depend on what else the block lists.
        ASSERT_TRUE(gamemessages::parseSelectionBlock(client.pendingSelection().data(),
                                                      client.pendingSelection().size(), pending));
        EXPECT_NE(std::find(pending.begin(), pending.end(), gamemessages::SelectionEntry{first->getHandle(), true}),
                  pending.end());
        EXPECT_FALSE(first->tickSelected) << "the tick sees it only when its frame runs";
        view->selectUnit(first->getHandle(), false);

        view->setSpeechPartner(enemy->getHandle());
        EXPECT_EQ(client.pendingSpeechPartner(), gamemessages::speechPartnerBlock(1, enemy->getHandle()));
        EXPECT_TRUE(own.speechPartner.isNull()) << "the tick sees it only when its frame runs";
        view->clearSpeechPartner();
        // Clearing sends a block with an empty handle. It has to be sent and not just dropped, or
        // the tick would keep the old partner.
        EXPECT_EQ(client.pendingSpeechPartner(), gamemessages::speechPartnerBlock(1, EntityHandle()));
        EXPECT_FALSE(client.recordingStopped) << "both replay from the frames";
        EXPECT_FALSE(world->recordingStopped);
        EXPECT_EQ(warnings.count(), 0u);
    }
    world->triggers.clear();
}

// Goes through a viewer's actions during a replay and then compares the tick's fields and the
// checksum. The view may change its own marks, but nothing the simulation reads may move.
TEST_F(WorldOrderTest, duringAReplayTheViewsSelectionChangesNeitherTheTickNorTheChecksum) {
    OrderUnit* second = member(Vector3(12.0f, 0.0f, 10.0f));
    // A character, whose "Selected" the triggers read.
    Actor* fighter = Actor::createRegistered();
    ASSERT_NE(fighter, nullptr);
    fighter->status.hitPoints = 10;
    fighter->itemType = String("Human");
    fighter->playerIndex = 1;
    fighter->setWorldPosition(Vector3(11.0f, 0.0f, 10.0f));
    world->players[1].squad.push_back(fighter->getHandle());
    // Gives the tick a selection that differs from what the view selects below, so a leak from the
    // view would show as this flag being lost.
    first->tickSelected = true;
    client.replayMode = true;
    // Taken after the units and flags are set up, because adding the fighter or setting
    // tickSelected later could change the sum for reasons that have nothing to do with the view.
    const std::uint32_t before = world->stateChecksum();
    // What a watcher does over a replay: select, store and recall groups, arm
    // and cancel target modes, double-click a unit, pause and talk.
    view->selectUnit(second->getHandle(), true);
    view->selectUnit(fighter->getHandle(), false);
    main->runKeyAction(String("selectAll"));
    main->runKeyAction(String("setGroup1"));
    view->selectUnit(first->getHandle(), true);
    main->runKeyAction(String("recallGroup1"));
    view->selectSkill(3);
    view->cancelTargetModes();
    view->hoveredEntity = first->getHandle();
    view->onMouseDouble(Point(300, 200), 1, 0);
    main->runKeyAction(String("pause"));
    // The second pause undoes the first, which is why pauseCount must be back at 0 afterwards.
    main->runKeyAction(String("pause"));
    view->setSpeechPartner(enemy->getHandle());
    // Quick saves, and the wrist computer opened on each page and closed; its
    // briefings clear the new-objective notice, which only the display reads.
    const testsupport::TempDrive drive;
    for (int save = 0; save < 2; ++save) {
        // The cooldown is stopped before each save, so the second one is not held back by the
        // first.
        controls::stopTimer(main->quickSaveCooldown);
        main->runKeyAction(String("quickSave"));
    }
    world->kavdexPending = 1;
    for (const std::int32_t page :
         {WKavdex::kBriefingsPage, WKavdex::kDialoguePage, WKavdex::kMapPage, WKavdex::kArchivesPage}) {
        // The remembered page decides what the wrist computer shows when it opens, so setting it
        // here visits each page without clicking through them.
        WKavdex::remembered().page = page;
        main->toggleWindow(InGameWindow::kWristComputer);
        EXPECT_EQ(main->currentWindowId(), InGameWindow::kWristComputer);
        // The same call closes the window it opened, so the next pass starts from the game view.
        main->toggleWindow(InGameWindow::kWristComputer);
    }
    WKavdex::resetForTests();
    EXPECT_EQ(world->kavdexPending, 0);
    EXPECT_EQ(world->pauseCount, 0);
    EXPECT_TRUE(client.pendingSelection().empty());
    EXPECT_TRUE(client.pendingSpeechPartner().empty());
    EXPECT_TRUE(world->players[1].speechPartner.isNull());
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(first->tickSelected);
    EXPECT_FALSE(second->tickSelected);
    // The quantity reads the tick's selection and stays 0, although the line below finds the same
    // fighter marked in the view.
    EXPECT_EQ(fighter->getQuantity(QuantityType{"Selected", ""}, world->findZone("Anywhere")), 0);
    EXPECT_NE(fighter->mapFlags & MapObject::kMarked, 0) << "the viewer still sees the change";
    EXPECT_EQ(world->stateChecksum(), before);
    client.replayMode = false;
}

// An order is dropped for two reasons here: a point that is no place in the world, or a replay in
// progress, in which the recorded commands are the ones that count.
TEST_F(WorldOrderTest, invalidPointsAndReplaysQueueNothing) {
    EXPECT_FALSE(view->orderGroupMove(Vector3(-1.0f, -1.0f, -1.0f), 0));
    // NaN needs its own case because every ordered comparison with it is false, so a plain check
    // for being below zero or above a limit would let it through.
    EXPECT_FALSE(view->orderGroupMove(Vector3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f), 0));
    EXPECT_FALSE(view->orderLeaveVehicle(Vector3(std::numeric_limits<float>::infinity(), 0.0f, 0.0f), kCtrl));
    EXPECT_TRUE(queued().empty());
    client.replayMode = true;
    view->orderStop();
    EXPECT_TRUE(queued().empty());
    client.replayMode = false;
}

/// The move commands' targets, in queue order.
std::vector<Vector3> moveTargets(const std::vector<NetCommand>& commands) {
    std::vector<Vector3> targets;
    for (const NetCommand& command : commands) {
        // Uses EXPECT and not ASSERT because the function returns a value. A wrong opcode is
        // reported and the list still keeps its full length.
        EXPECT_EQ(command.opcode, NetCommand::MoveTo);
        targets.push_back(command.position);
    }
    return targets;
}

TEST_F(WorldOrderTest, aGroupMovesBesideThePointOrKeepsItsFormation) {
    // The three stand at x 10, 12 and 14 with their centre at 12. Their offsets -2, 0 and +2 give
    // the sides -1, 0 and +1 around the point, and z stays the same because they share one z.
    OrderUnit* middle = member(Vector3(12.0f, 0.0f, 10.0f));
    OrderUnit* last = member(Vector3(14.0f, 0.0f, 10.0f));
    const Vector3 point(50.0f, 1.0f, 50.0f);
    // Formation off: one unit from the point towards each side; the middle one on it.
    view->orderGroupMove(point, 0);
    EXPECT_EQ(moveTargets(queued()),
              (std::vector<Vector3>{point + Vector3(-1.0f, 0.0f, 0.0f), point, point + Vector3(1.0f, 0.0f, 0.0f)}));
    // A blocked spot beside the point: the unit goes to the point itself.
    clearQueue();
    // Only the first unit lacks room, so its target alone falls back to the point.
    first->roomBeside = false;
    view->orderGroupMove(point, 0);
    EXPECT_EQ(moveTargets(queued())[0], point);
    first->roomBeside = true;

    // Formation on: offsets kept, the far one pulled in to 3.5 (three units).
    last->setWorldPosition(Vector3(20.0f, 0.0f, 10.0f));  // centre 14: offsets -4, -2, +6
    // The limit is applied to each unit and does not shrink the whole formation: -4 becomes -3.5
    // and +6 becomes +3.5, while -2 is within the limit and stays as it is.
    Options::instance().formationMode = 1;
    clearQueue();
    view->orderGroupMove(point, 0);
    EXPECT_EQ(moveTargets(queued()),
              (std::vector<Vector3>{point + Vector3(-3.5f, 0.0f, 0.0f), point + Vector3(-2.0f, 0.0f, 0.0f),
                                    point + Vector3(3.5f, 0.0f, 0.0f)}));
    // The formation key inverts the setting for the order.
    view->formationKeyHeld = 1;
    clearQueue();
    view->orderGroupMove(point, 0);
    // The middle unit now stands at 12 against a centre of 14, so it takes the side at -1. In the
    // first order it stood on the centre and went to the point itself.
    EXPECT_EQ(moveTargets(queued())[1], point + Vector3(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(middle->mapFlags & MapObject::kMarked, MapObject::kMarked);
}

// Sneaking is sent as a toggle, so sending it to a unit that already sneaks would make it stop. In
// a mixed group the command therefore goes to the others, and once everyone sneaks it goes to all.
TEST_F(WorldOrderTest, sneakMakesAMixedGroupSneakAndThenTogglesEveryone) {
    OrderUnit* second = member(Vector3(12.0f, 0.0f, 10.0f));
    first->sneaking = true;
    view->selectSkill(0);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].actor, second->getHandle().index);
    EXPECT_EQ(view->skillTargeting, 0) << "sneaking takes no target";
    // Set by hand, since a queued command does not change the unit until it is carried out.
    second->sneaking = true;
    clearQueue();
    view->selectSkill(0);
    EXPECT_EQ(queued().size(), 2u);

    struct Name {
        std::int32_t index;
        const char* name;
    };
    // Indexes beyond either end are clamped: 12 gives the same name as 7, and -3 gives sneak, the
    // skill at index 0.
    for (const Name& n : {Name{12, "repair"}, Name{-3, "sneak"}, Name{3, "traps"}, Name{7, "repair"}})
        EXPECT_EQ(WGameWorld::activeSkillName(n.index), String(n.name)) << n.index;
}

// Covers slots, stored groups and select-all, then shows that turn mode 1 and an open in-game
// window each hold them back.
TEST_F(WorldOrderTest, selectionKeysGroupsAndTheirTurnModeAndWindowGuards) {
    OrderUnit* second = member(Vector3(12.0f, 0.0f, 10.0f));
    second->mapFlags &= static_cast<std::uint8_t>(~MapObject::kMarked);
    const auto selected = [](Entity* e) { return (e->mapFlags & MapObject::kMarked) != 0; };
    // Slot 1 is the second actor of the squad: the only selected one already, so the view glides to it.
    EXPECT_FALSE(view->isGliding());
    view->selectSquadSlot(1, true);
    EXPECT_TRUE(view->isGliding());
    EXPECT_TRUE(selected(first));
    EXPECT_EQ(world->players[1].currentEntity, first->getHandle());

    view->storeGroup(0);
    view->selectSquadSlot(2, true);
    EXPECT_TRUE(selected(second));
    EXPECT_FALSE(selected(first));
    view->storeGroup(0);  // the second store wins
    // Selects the first unit again, so the recall has a real change to make and cannot pass by
    // leaving things as they are.
    view->selectSquadSlot(1, true);
    view->recallGroup(0);
    EXPECT_TRUE(selected(second));
    EXPECT_FALSE(selected(first));
    // Valid groups run from 0 to kGroupCount - 1. One index past the end and one before the start
    // must both be ignored, or they would reach outside the player's group array.
    view->storeGroup(Player::kGroupCount);  // outside: nothing
    view->recallGroup(-1);

    world->turnMode = 1;
    view->storeGroup(1);
    view->selectAll();
    EXPECT_FALSE(selected(first)) << "select-all waits in turn mode 1";
    view->recallGroup(0);
    EXPECT_FALSE(selected(first));
    world->turnMode = 0;
    // Shows that the store in turn mode 1 was refused as well; had it gone through, group 1 would
    // hold the second unit.
    EXPECT_TRUE(world->players[1].groups[1].members.empty());

    // An in-game window over the view holds the selection.
    main->windowId = InGameWindow::kSquadEquip;
    view->selectAll();
    view->selectSquadSlot(1, false);
    EXPECT_FALSE(selected(first));
    // The units are unchanged since the refused calls, so the selection succeeding now shows that
    // the window was what held it back.
    main->windowId = InGameWindow::kGameView;
    view->selectAll();
    EXPECT_TRUE(selected(first));
    EXPECT_TRUE(selected(second));
    EXPECT_TRUE(queued().empty()) << "selection never leaves as a command";
}

// Compares what useHand makes of three held items. The mine and the trip wire have identical
// flags, so the item type alone decides that one is placed and the other ignored.
TEST_F(WorldOrderTest, theFirstHandPlacesAMineReloadsAGunAndIgnoresOtherTraps) {
    struct Case {
        const char* what;
        std::function<void(OrderUnit&)> held;
        // A signed int and not the command's own byte type, so that -1 is free to mean that
        // nothing is queued.
        int opcode;  // -1: nothing
    };
    const Case cases[] = {
        {"a pressure mine",
         [](OrderUnit& mine) {
             mine.trap = mine.expendable = mine.usable = true;
             mine.itemType = String("Pressure Mine");
         },
         NetCommand::UseItemOn},
        {"a gun", [](OrderUnit& gun) { gun.weapon = true; }, NetCommand::Reload},
        {"a trip wire",
         [](OrderUnit& wire) {
             wire.trap = wire.expendable = wire.usable = true;
             wire.itemType = String("Item Trap");
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearQueue();
        first->firstHand = item(c.held)->getHandle();
        view->useHand(0);
        if (c.opcode < 0) {
            EXPECT_TRUE(queued().empty());
            // Skips the checks below, which read the first command of a queue that is empty in
            // this case.
            continue;
        }
        ASSERT_EQ(queued().size(), 1u);
        EXPECT_EQ(queued()[0].opcode, c.opcode);
        EXPECT_EQ(queued()[0].secondary, first->firstHand);
        if (c.opcode == NetCommand::UseItemOn) {
            // The mine is used on its holder, with the item itself as secondary.
            EXPECT_EQ(queued()[0].target, first->getHandle());
        }
    }
}

// Adds stair and ladder tiles to the order fixture. Their corners are in map units, four to a
// world unit, while clicks and targets are in world units.
class WorldClimbTest : public WorldOrderTest {
protected:
    WorldClimbTest() {
        stairId = world->map.addLoadedTile(String("stair"), maptest::makeTile(8, 8, 8, TileKind::Stair));
        wallId = world->map.addLoadedTile(String("ladder"), maptest::makeTile(1, 8, 4, TileKind::Wall));
    }
    // Places the tile in the map, which is where the search for connected flights looks. An object
    // that is merely drawn would not be found by it.
    MapObjectCore* stair(Integer3 p, Integer3 q) { return maptest::placeTile(world->map, stairId, p, q); }
    MapObjectCore* ladder(Integer3 p, Integer3 q) { return maptest::placeTile(world->map, wallId, p, q, 0x0010); }
    /// The move a left click on the given top-most object queues.
    Vector3 clickedMoveTarget(MapObjectCore* top) {
        // The last object in the list counts as the top-most, so the click lands on the given one
        // and not on the floor beneath it.
        world->map.drawnObjects().assign({floor.get(), top});
        clearQueue();
        click(1, 0);
        EXPECT_EQ(queued().size(), 1u);
        // The fallback avoids reading an empty queue. The point (-1, -1, -1) is refused by the
        // move order, so it cannot be mistaken for a real target.
        return queued().empty() ? Vector3(-1.0f, -1.0f, -1.0f) : queued()[0].position;
    }

    std::uint16_t stairId = 0;
    std::uint16_t wallId = 0;
};

// The unit's height decides the direction. From the ground the click leads to the top of the
// highest flight linked to the clicked one; from above it leads down to the lowest.
TEST_F(WorldClimbTest, aStairClickWalksToTheTopOfTouchingFlightsOrDownBelowTheUnit) {
    // The left flight ends at x 48 and the upper one starts at x 50, so they do not touch. The
    // right flight links them, and the upper one is reached by going from tile to tile.
    MapObjectCore* lowLeft = stair({40, 0, 40}, {48, 8, 48});
    MapObjectCore* lowRight = stair({48, 0, 40}, {56, 8, 48});
    MapObjectCore* upper = stair({50, 8, 40}, {58, 16, 48});
    stair({200, 0, 200}, {208, 8, 208});  // a staircase elsewhere plays no part
    EXPECT_EQ(view->climbDirectionAtCursor(), 0) << "nothing drawn but the floor";
    world->map.drawnObjects().assign({floor.get(), lowLeft});
    EXPECT_EQ(view->climbDirectionAtCursor(), 1);
    // The upper flight spans x 50 to 58, z 40 to 48 and tops out at 16, so its middle and top in
    // world units are 13.5, 4 and 11.
    EXPECT_EQ(clickedMoveTarget(lowLeft), Vector3(13.5f, 4.0f, 11.0f)) << "the upper flight's top";

    // Height 5 is above the upper flight's top at 4, which turns the same stairs into a way down.
    first->setWorldPosition(Vector3(10.0f, 5.0f, 10.0f));
    world->map.drawnObjects().assign({floor.get(), upper});
    EXPECT_EQ(view->climbDirectionAtCursor(), -1);
    // The target is the middle of the left flight, x 40 to 48, at its top of 8 / 4 = 2. The search
    // passes the right flight and goes on to the far end.
    EXPECT_EQ(clickedMoveTarget(upper), Vector3(11.0f, 2.0f, 11.0f)) << "down across the lower flight";
    (void)lowRight;
}

// The tiles are 8 high but start 4 apart, so each overlaps the next instead of sitting on top of
// it. The search must accept that and still reach the last tile, whose top is 20 / 4 = 5.
TEST_F(WorldClimbTest, aStackOfOverlappingTallStairTilesEndsAtTheTopTile) {
    MapObjectCore* bottom = stair({100, 0, 100}, {108, 8, 108});
    stair({100, 4, 100}, {108, 12, 108});
    stair({100, 8, 100}, {108, 16, 108});
    stair({100, 12, 100}, {108, 20, 108});
    Vector3 point(26.0f, 1.0f, 26.0f);
    // The point is both input and output: its height 1 is replaced by 5, while x and z already lie
    // on the middle of the stack.
    view->stairTarget(*bottom, first->getHandle(), point);
    EXPECT_EQ(point, Vector3(26.0f, 5.0f, 26.0f));
}

// A ladder sends the unit to a spot next to the end it is not at. If the tile has no ladder in the
// map to belong to, an error is logged and the point is left alone.
TEST_F(WorldClimbTest, aLadderLeadsBesideItsFarEndAndALoneOneLogsAndKeepsThePoint) {
    MapObjectCore* rungs = ladder({80, 0, 80}, {81, 40, 84});
    Vector3 point(20.0f, 5.0f, 20.0f);
    view->ladderTarget(*rungs, first->getHandle(), point);
    // The ladder is one map unit wide, 0.25 in world units, so three widths move x from 20 to
    // 20.75. Its top at 40 gives height 10.
    EXPECT_EQ(point, Vector3(20.75f, 10.0f, 20.0f)) << "three widths beside the top";
    first->setWorldPosition(Vector3(10.0f, 8.0f, 10.0f));
    // The call above overwrote the point, so the clicked position has to be restored before the
    // second direction is tried.
    point = Vector3(20.0f, 5.0f, 20.0f);
    view->ladderTarget(*rungs, first->getHandle(), point);
    // At height 8 the unit is above the clicked height 5 and goes down: x becomes 20 - 0.75 =
    // 19.25 and the height is that of the foot, 0.
    EXPECT_EQ(point, Vector3(19.25f, 0.0f, 20.0f)) << "going down: the other side of the foot";

    // Created without being placed in the map, so the search for ladder tiles comes back empty
    // even though the object itself can be drawn and clicked.
    std::unique_ptr<MapObjectCore> lonely(maptest::newTile(wallId, {300, 0, 300}, {301, 40, 304}, 0x0010));
    testsupport::WarningCapture warnings;
    point = Vector3(20.0f, 5.0f, 20.0f);
    view->ladderTarget(*lonely, first->getHandle(), point);
    EXPECT_EQ(point, Vector3(20.0f, 5.0f, 20.0f));
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.lines()[0].find("Error: Couldn't find ladder tile"), std::string::npos);
    // The order still goes, to the clicked point itself.
    const Vector3 target = clickedMoveTarget(lonely.get());
    // The tile runs from 0 to 40 in map units, so its middle is 20 / 4 = 5. A ladder end would
    // have given 0 or 10.
    EXPECT_EQ(target.y, 5.0f) << "the middle of the tile, not a ladder end";
}

}  // namespace
