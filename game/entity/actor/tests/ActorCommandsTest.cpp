// The action queue, pick-up and skill completion, and the command executor:
// what each order queues or starts, and which orders from a peer change
// nothing because they name what the acting player does not own.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "game/core/Appearance.h"
#include "game/core/GameData.h"
#include "game/core/Tables.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/actor/tests/ActorItemsFixture.h"
#include "game/entity/usable/Inventory.h"
#include "game/viewer/WorldHandler.h"

namespace {

using itemtest::ActorItemsTest;
using itemtest::LimbActor;
using itemtest::TestItem;
using namespace actornames;

/// A door or a trap: takes every skill and records what was applied to it.
class SkillTarget : public Entity {
public:
    // A class type of its own lets the world's class registry know these entities by name; the
    // fixture registers it in SetUp.
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override { return setUpNewEntity(new SkillTarget(), *this, registered); }
        String getClassName() override { return String("SkillTarget"); }
        std::int32_t getClassFlags() override { return 0; }
    };
    // The registry is given this object's address, so it has to outlive the single test. A
    // function-local static is made on first use and lasts until the program ends.
    static Type& type() {
        static Type t;
        return t;
    }
    // The cast is sound because create() above makes nothing but SkillTarget objects.
    static SkillTarget* make() { return static_cast<SkillTarget*>(type().create(true)); }
    ClassType& getClassType() override { return type(); }
    // Stealing is refused whatever accepts says, as the target is not a character; any other skill
    // depends on the flag.
    bool canUseSkillOn(const String& skill) override { return accepts && !(skill == "steal"); }
    bool isTrap() override { return trap; }
    // Reports success without any effect of its own. The size of applied tells a test how often a
    // skill came through, and its contents tell which one. The option number carries the tool as a
    // packed handle.
    ActionResult applySkill(EntityHandle user, const String& skill, std::int32_t option) override {
        applied.push_back(std::string(skill.c_str()));
        lastUser = user;
        lastTool = Entity::optionHandle(option);
        ActionResult result;
        result.code = 0;
        return result;
    }
    // Shares its field with applySkill, so a test can read either the last skill user or what a
    // cancelled targeting left behind.
    void setLastUser(EntityHandle user) override { lastUser = user; }
    bool accepts = true;
    bool trap = false;
    std::vector<std::string> applied;
    EntityHandle lastUser;
    EntityHandle lastTool;
};

/// A lock-pick: a tool for one skill.
class SkillTool : public TestItem {
public:
    static SkillTool* make(const char* skill) {
        // Made under TestItem's class type, so no further type needs registering; the skill is
        // filled in afterwards.
        auto* tool = Entity::createOfClass<SkillTool>(TestItem::type(), true);
        tool->skill = skill;
        return tool;
    }
    // Compares the whole name, so a pick for one skill is no tool for any other.
    bool isSkillItemFor(const String& name) override { return name == skill.c_str(); }
    std::string skill;
};

// Stands in for the user interface: a request to open a screen is stored instead of shown. Barter
// and gamble share one list, which lets a test see both which screen came first and that no second
// one followed.
class RecordingHandler : public WorldHandler {
public:
    void requestItemQuantity(EntityHandle actor, EntityHandle item) override { quantityAsked.push_back({actor, item}); }
    void openSteal(EntityHandle actor, EntityHandle target) override { stealOpened.push_back({actor, target}); }
    void openBarter(EntityHandle, EntityHandle trader) override { trades.push_back({"barter", trader}); }
    void openGamble(EntityHandle, EntityHandle trader) override { trades.push_back({"gamble", trader}); }
    std::vector<std::pair<EntityHandle, EntityHandle>> quantityAsked;
    std::vector<std::pair<std::string, EntityHandle>> trades;
    std::vector<std::pair<EntityHandle, EntityHandle>> stealOpened;
};

// Builds an order as a peer could send it. The value means something different for each opcode: a
// skill index for UseSkillOn, an amount for TakeItem, a hand for EquipItem, a frequency for
// SetTrapCounter. It is packed together with the run flag by setFlagsValue.
NetCommand order(std::uint8_t opcode, EntityHandle target = EntityHandle(), EntityHandle second = EntityHandle(),
                 std::uint32_t value = 0, bool run = false) {
    NetCommand command;
    command.opcode = opcode;
    command.target = target;
    command.secondary = second;
    command.setFlagsValue(value, run);
    return command;
}

// Reduces the queue to its opcodes in order of execution, as ints, so that a failed comparison
// prints numbers.
std::vector<int> opcodes(const Actor& actor) {
    std::vector<int> out;
    for (const QueuedCommand& entry : actor.actionQueue) out.push_back(entry.command.opcode);
    return out;
}

class ActorCommandsTest : public ActorItemsTest {
protected:
    void SetUp() override {
        ActorItemsTest::SetUp();
        // The class registry lives longer than one test, so the type is registered only if an
        // earlier test has not done it.
        if (findEntityClassIndex(String("SkillTarget")) < 0) registerEntityClass(&SkillTarget::type());
        world->players.resize(3);
        world->handler = &handler;
        world->turnMode = 0;
        // Skill use and pick-up are animated actions, so the sprite has to hold their sequences
        // for setAction to take hold. These carry plain frames and no event of their own.
        writeSprite("sprites/actor.spr", {{"StandMagichigh", {0, 1}},
                                          {"StandMagiclow", {0, 1}},
                                          {"StandPickup", {0, 1}},
                                          {"StandBreathe", {0, 1}},
                                          {"default", {0}}});
    }
    void TearDown() override {
        // The handler is a member of this fixture, so the world has to let go of it before the
        // base class tears the rest down.
        world->handler = nullptr;
        world->turnMode = 0;
        ActorItemsTest::TearDown();
    }
    /// Without a brain, so the reaction delay alone decides when a queued order starts.
    LimbActor* playerActorAt(const Vector3& at, std::int32_t player = 1, float points = 10.0f) {
        LimbActor* actor = actorAt(at, player, points);
        actor->attached = EntityHandle();
        return actor;
    }
    LimbActor* actorAt(const Vector3& at, std::int32_t player = 1, float points = 10.0f) {
        LimbActor* actor = LimbActor::make();
        place(actor, at);
        actor->updateMapCells();
        actor->playerIndex = player;
        actor->posture = kStand;
        actor->sheet.current.derived[Derived::MaxActionPoints] = 10;
        actor->status.actionPoints = points;
        // A fatal assertion cannot be used in a function that returns a value, so a sprite that
        // fails to load is reported here while the test goes on.
        EXPECT_TRUE(actor->setSprite("sprites/actor.spr"));
        return actor;
    }
    /// Holders of the item: the map, any slot, any inventory.
    static int holders(EntityHandle item, const std::vector<Actor*>& actors) {
        // A footprint that is not zero means the item lies on the map and counts as one holder.
        // Hands and packs are added to that, so 1 is the sound result, 0 means the item was lost,
        // and 2 means it exists twice, for example in the pack and still on the ground.
        int count = item.resolve()->footprint.isZero() ? 0 : 1;
        for (Actor* a : actors) {
            count += static_cast<int>(std::count(a->equipment.begin(), a->equipment.end(), item));
            // The cast gives null for an actor whose inventory was taken away, and such an actor
            // adds nothing from a pack.
            if (auto* inventory = dynamic_cast<Inventory*>(a->inventory.edit().resolve())) {
                count += static_cast<int>(std::count(inventory->items.begin(), inventory->items.end(), item));
            }
        }
        return count;
    }
    RecordingHandler handler;
};

// ---- The queue --------------------------------------------------------------------

TEST_F(ActorCommandsTest, aRunOrderQueuesTheStanceChangesOnlyInRealTime) {
    // In real time a crouching actor that is told to run stands up first and crouches again on
    // arrival, because crouching is its selected stance. In either turn mode the same order queues
    // the bare move.
    const struct {
        std::int32_t turnMode;
        bool run;
        std::vector<int> queued;
    } cases[] = {
        {0, true, {NetCommand::Stand, NetCommand::MoveTo, NetCommand::Crouch}},
        {1, true, {NetCommand::MoveTo}},
        {2, true, {NetCommand::MoveTo}},
        // A crouching walk keeps the chosen stance: nothing to change.
        {0, false, {NetCommand::MoveTo}},
    };
    for (const auto& c : cases) {
        // A new actor for each case brings an empty queue, so nothing is left over from the case
        // before.
        LimbActor* actor = actorAt(Vector3(10.0f, 0.0f, 10.0f));
        actor->posture = kCrouch;
        // 1 is the crouching stance; it has to agree with the posture, since the last queued step
        // goes back to the selected stance.
        actor->selectedStance = 1;
        world->turnMode = c.turnMode;
        NetCommand move = order(NetCommand::MoveTo, EntityHandle(), EntityHandle(), 0, c.run);
        move.position = Vector3(20.0f, 0.0f, 20.0f);
        actor->queueMove(move);
        EXPECT_EQ(opcodes(*actor), c.queued) << "turn mode " << c.turnMode << " run " << c.run;
    }
}

TEST_F(ActorCommandsTest, aUseOrderOutOfReachWalksUpToTheBoxesApproachDistance) {
    LimbActor* actor = actorAt(Vector3(10.0f, 0.0f, 10.0f));
    TestItem* crate = TestItem::make();
    lay(crate, Vector3(20.0f, 0.0f, 10.0f));
    // The item to use travels in the second handle of the order and the target stays empty.
    actor->queueUse(order(NetCommand::UseEntity, EntityHandle(), crate->getHandle()));
    ASSERT_EQ(opcodes(*actor), (std::vector<int>{NetCommand::MoveTo, NetCommand::UseEntity}));
    // Both boxes' width + depth in map units, / 16, + 1.
    const auto span = [](const Entity& e) {
        return static_cast<float>(e.farCorner.x - e.position.x + e.farCorner.z - e.position.z);
    };
    EXPECT_EQ(span(*crate), 2.0f);
    // For an actor whose span is also 2 the distance would be (2 + 2) / 16 + 1 = 1.25; larger
    // boxes stop farther away, so that they do not have to overlap.
    EXPECT_FLOAT_EQ(actor->actionQueue[0].approach, (span(*actor) + 2.0f) / 16.0f + 1.0f);
    EXPECT_EQ(actor->actionQueue[0].command.position, crate->worldPosition());
    // The walking is left to the entry in front, so the use itself has no approach distance.
    EXPECT_EQ(actor->actionQueue[1].approach, 0.0f);

    // Within reach and in sight the use is queued alone.
    lay(crate, Vector3(10.3f, 0.0f, 10.0f));
    // Empties the queue, so that the next comparison shows what the second order alone has added.
    actor->clearActions(true);
    actor->queueUse(order(NetCommand::UseEntity, EntityHandle(), crate->getHandle()));
    EXPECT_EQ(opcodes(*actor), std::vector<int>{NetCommand::UseEntity});
}

// The enemy is 10 units away in each case. Only the weapon with a range of 1.5 walks up to it; the
// one with 30 fires from where the actor stands, and the one with 0.5 is too short to be treated
// as a close combat weapon.
TEST_F(ActorCommandsTest, aCloseCombatWeaponApproachesItsTargetAndARifleNever) {
    const struct {
        float range;
        std::vector<int> queued;
    } cases[] = {
        {1.5f, {NetCommand::MoveTo, NetCommand::Attack}},
        {30.0f, {NetCommand::Attack}},
        {0.5f, {NetCommand::Attack}},
    };
    for (const auto& c : cases) {
        LimbActor* actor = actorAt(Vector3(10.0f, 0.0f, 10.0f));
        LimbActor* enemy = actorAt(Vector3(20.0f, 0.0f, 10.0f), 2);
        TestItem* weapon = TestItem::make();
        weapon->weapon = true;
        weapon->mode.maximumRange = c.range;
        actor->equipment.edit()[0] = weapon->getHandle();
        // The attack is only queued, not started, so the queue shows the decision without any shot
        // being fired.
        actor->queueAttack(order(NetCommand::Attack, enemy->getHandle()));
        EXPECT_EQ(opcodes(*actor), c.queued) << "range " << c.range;
    }
}

TEST_F(ActorCommandsTest, talkingToACharacterAtTheActorsOwnPositionDoesNotTurn) {
    LimbActor* actor = actorAt(Vector3(10.0f, 0.0f, 10.0f));
    LimbActor* other = actorAt(Vector3(10.0f, 0.0f, 10.0f), 2);
    const auto before = actor->orientation;
    // Both stand on the same point, so the direction between them has no length and gives nothing
    // to look along. The old orientation has to survive unchanged.
    actor->doTalk(order(NetCommand::TalkTo, other->getHandle()));
    EXPECT_TRUE(actor->orientation == before);

    // One step aside, the actor turns to it.
    place(other, Vector3(11.0f, 0.0f, 10.0f));
    // place moves the character, but the map still holds it in its old cells until this call.
    other->updateMapCells();
    actor->doTalk(order(NetCommand::TalkTo, other->getHandle()));
    EXPECT_FALSE(actor->orientation == before);
}

TEST_F(ActorCommandsTest, talkingToATraderWithoutAClickSpeechOpensItsTradeDirectly) {
    struct TalkCase {
        const char* label;
        bool barters;
        bool gambles;
        const char* clickSpeech;
        std::vector<std::string> opened;
    };
    const std::vector<TalkCase> cases = {
        {"a trader", true, false, "", {"barter"}},
        {"a gambler", false, true, "", {"gamble"}},
        {"both: barter first", true, true, "", {"barter"}},
        {"a speech of \"None\" is none", true, false, "None", {"barter"}},
        {"a click speech speaks instead", true, true, "greeting", {}},
    };
    for (const TalkCase& c : cases) {
        LimbActor* actor = actorAt(Vector3(10.0f, 0.0f, 10.0f));
        LimbActor* trader = actorAt(Vector3(11.0f, 0.0f, 10.0f), 2);
        trader->barterRole = c.barters ? 1 : 0;
        trader->gambleRole = c.gambles ? 1 : 0;
        trader->clickSpeech = c.clickSpeech;
        // The handler is shared by all the cases, so the screens of the case before have to be
        // forgotten first.
        handler.trades.clear();
        actor->doTalk(order(NetCommand::TalkTo, trader->getHandle()));
        std::vector<std::string> opened;
        for (const auto& [screen, with] : handler.trades) {
            opened.push_back(screen);
            EXPECT_EQ(with, trader->getHandle()) << c.label;
        }
        // Comparing the whole list also catches a second screen: a trader with both roles must
        // open barter and nothing after it.
        EXPECT_EQ(opened, c.opened) << c.label;
    }
}

TEST_F(ActorCommandsTest, usingALockPickOnADoorBecomesASkillUse) {
    LimbActor* actor = actorAt(Vector3(10.0f, 0.0f, 10.0f));
    SkillTool* pick = SkillTool::make("lockpick");
    // The pick has to be in the actor's own pack, as an order may use only what the actor holds.
    ASSERT_EQ(actor->addToInventory(pick->getHandle(), 1, 1).code, 0);
    SkillTarget* door = SkillTarget::make();
    lay(door, Vector3(10.3f, 0.0f, 10.0f));
    actor->queueUseItemOn(order(NetCommand::UseItemOn, door->getHandle(), pick->getHandle()));
    actor->startNextAction();
    // The pick-up fields serve skills too: the target is the door, the item is the tool, and the
    // amount holds the skill's index instead of a number of pieces. Code that touches one use has
    // to keep the other in mind.
    EXPECT_EQ(actor->pendingPickUpTarget, door->getHandle());
    EXPECT_EQ(actor->pendingPickUpItem, pick->getHandle());
    EXPECT_EQ(actor->pendingPickUpAmount, static_cast<std::int32_t>(Skills::Lockpick));
    EXPECT_TRUE(actor->pendingUseTarget.isNull()) << "not an item use";
    EXPECT_EQ(actor->currentAction, kMagic);
}

TEST_F(ActorCommandsTest, theSneakSkillEndsSneakingForFreeOrCostsSneakToStart) {
    LimbActor* actor = actorAt(Vector3(10.0f, 0.0f, 10.0f));
    actor->sheet.current.skills[Skills::Sneak] = 50;
    // Sneaking is a skill used on oneself, so the actor is its own target.
    const NetCommand sneak = order(NetCommand::UseSkillOn, actor->getHandle(), EntityHandle(), Skills::Sneak);
    actor->setSneaking(true);
    ASSERT_TRUE(actor->sneakLinkLive());
    EXPECT_EQ(actor->doSkill(sneak).code, 0);
    EXPECT_FALSE(actor->sneakLinkLive());
    EXPECT_EQ(actor->status.actionPoints, 10.0f) << "ending is free";

    // Without the points nothing starts.
    actor->status.actionPoints = 0.0f;
    // Code 8 is the answer when the action points do not suffice, and it must come before any
    // change of state.
    EXPECT_EQ(actor->doSkill(sneak).code, 8);
    EXPECT_FALSE(actor->sneakLinkLive());

    // With no one around the check passes and sneaking starts.
    actor->status.actionPoints = 10.0f;
    const ActionResult started = actor->doSkill(sneak);
    EXPECT_EQ(started.code, 0);
    EXPECT_TRUE(actor->sneakLinkLive());
    // Starting to sneak has to mark the actor as changed, which shows in its stamp being equal to
    // the one the world hands out.
    EXPECT_EQ(actor->changeStamp, world->nextChangeStamp());

    // An actor without the skill cannot sneak.
    actor->setSneaking(false);
    actor->sheet.current.skills[Skills::Sneak] = 0;
    const ActionResult refused = actor->doSkill(sneak);
    EXPECT_EQ(refused.reason, "cannotSneak");
    EXPECT_FALSE(actor->sneakLinkLive());
}

// ---- Pick-up and skill completion --------------------------------------------------

TEST_F(ActorCommandsTest, pickingUpASingleItemTakesOneAndAStackAsksAfterPaying) {
    // Read from the table, so the expectation below follows the data when the cost changes.
    const float pickupCost = static_cast<float>(Tables::getActionCost(String("pickup"), EntityHandle()));
    LimbActor* actor = actorAt(Vector3(10.0f, 0.0f, 10.0f), 1, 10.0f);
    TestItem* single = TestItem::make(1);
    lay(single, Vector3(10.3f, 0.0f, 10.0f));
    // An amount of 0 leaves the number open: a single item settles it as 1, a stack has to ask the
    // player.
    EXPECT_EQ(actor->pickUp(single->getHandle(), 0).code, 0);
    EXPECT_EQ(actor->pendingPickUpItem, single->getHandle());
    EXPECT_EQ(actor->pendingPickUpAmount, 1);
    EXPECT_EQ(actor->currentAction, kPickup);
    EXPECT_TRUE(handler.quantityAsked.empty());
    // pickUp only notes the item and starts the animation; the item changes hands here, in the
    // step that the animation would trigger.
    actor->completePickUp();
    EXPECT_TRUE(actor->inventoryHas(single->getHandle()));

    LimbActor* other = actorAt(Vector3(30.0f, 0.0f, 30.0f), 1, 10.0f);
    TestItem* stack = TestItem::make(5, 3);
    lay(stack, Vector3(30.3f, 0.0f, 30.0f));
    EXPECT_EQ(other->pickUp(stack->getHandle(), 0).code, 0);
    ASSERT_EQ(handler.quantityAsked.size(), 1u);
    EXPECT_EQ(handler.quantityAsked[0].first, other->getHandle());
    EXPECT_EQ(handler.quantityAsked[0].second, stack->getHandle());
    EXPECT_FLOAT_EQ(other->status.actionPoints, 10.0f - pickupCost);
    // -1 marks that nothing is pending, so a completion arriving before the answer has nothing to
    // take.
    EXPECT_EQ(other->pendingPickUpAmount, -1) << "nothing pending until the player answers";

    // Without the points: code 8 and nothing asked.
    other->status.actionPoints = 0.0f;
    // The points are checked before the question is put, so the number of requests stays at one.
    EXPECT_EQ(other->pickUp(stack->getHandle(), 0).code, 8);
    EXPECT_EQ(handler.quantityAsked.size(), 1u);
}

TEST_F(ActorCommandsTest, theCompletionOfAPickUpTakesNothingButALooseItem) {
    LimbActor* actor = actorAt(Vector3(10.0f, 0.0f, 10.0f));
    LimbActor* bystander = actorAt(Vector3(10.3f, 0.0f, 10.0f), 2);
    SkillTarget* door = SkillTarget::make();
    lay(door, Vector3(9.7f, 0.0f, 10.0f));
    for (EntityHandle target : {bystander->getHandle(), door->getHandle()}) {
        // Filling the pending fields by hand goes round the checks of pickUp, so that
        // completePickUp has to turn down characters and fixtures by itself.
        actor->pendingPickUpItem = target;
        actor->pendingPickUpAmount = 1;
        actor->completePickUp();
        EXPECT_FALSE(actor->inventoryHas(target));
        EXPECT_FALSE(target.resolve()->footprint.isZero()) << "still on the map";
    }
}

// An order to pick up, given as a click gives it, ends with the item in the
// pack on every body of the starter data, and on a sprite whose pick-up
// sequence holds no pick-up event the item is taken as the sequence ends.
TEST_F(ActorCommandsTest, aMemberOrderedToPickUpAnItemEndsWithItInItsPackOnEveryStarterBody) {
    // The test's own folder comes first and the starter data second, so the generated actor sprite
    // and the shipped ones are both found through one path.
    fileManager().setSearchPath(String((folder.path().string() + ";" + QEL_STARTER_DATA).c_str()));
    // The generated sprite heads the list because its pick-up sequence has plain frames only, the
    // case in which the item is taken at the end of the sequence.
    std::vector<std::string> sprites = {"sprites/actor.spr"};
    const std::filesystem::path starter(QEL_STARTER_DATA);
    for (const char* kind : {"sprites/characters", "sprites/critters", "sprites/robots"}) {
        for (const auto& file : std::filesystem::directory_iterator(starter / kind))
            sprites.push_back(std::string(kind) + "/" + file.path().filename().string());
    }
    // Guards against a loop that passes because the directories were empty.
    ASSERT_GE(sprites.size(), 10u);
    float x = 10.0f;
    for (const std::string& sprite : sprites) {
        SCOPED_TRACE(sprite);
        // Ten units between the actors keep each one out of reach of its neighbour's item.
        x += 10.0f;
        LimbActor* actor = playerActorAt(Vector3(x, 0.0f, 10.0f));
        ASSERT_TRUE(actor->setSprite(String(sprite.c_str())));
        TestItem* item = TestItem::make(1);
        // Lies 0.3 units away, close enough to be taken without a walk.
        lay(item, Vector3(x + 0.3f, 0.0f, 10.0f));
        actor->executeCommand(order(NetCommand::UseEntity, EntityHandle(), item->getHandle(), 1));
        // Gives the reaction delay and the animation up to 200 ticks to finish, and stops as soon
        // as the item is in the pack.
        for (int i = 0; i < 200 && !actor->inventoryHas(item->getHandle()); ++i) {
            // The clock is moved on by hand before each tick; the actor's delay and think times
            // are measured against it.
            world->nextTickTime += world->tickLength;
            world->tick();
        }
        EXPECT_TRUE(actor->inventoryHas(item->getHandle()));
        EXPECT_TRUE(item->footprint.isZero()) << "gone from the ground";
    }
}

// END SQUAD TURN turns the unspent points into armour for the others' turns;
// it is gone when the member's next turn starts, when combat ends, and in
// real time for a character saved with it.
TEST_F(ActorCommandsTest, theArmourOfATurnsUnspentPointsLastsOnlyUntilTheNextTurnOrTheEndOfCombat) {
    enum class Then { NextTurn, EndCombat, RealTime };
    const struct {
        const char* name;
        Then then;
    } cases[] = {{"the member's next turn", Then::NextTurn},
                 {"the end of combat", Then::EndCombat},
                 {"a game saved with the bonus, in real time", Then::RealTime}};
    float x = 10.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        x += 20.0f;
        LimbActor* member = playerActorAt(Vector3(x, 0.0f, 10.0f), 1);
        LimbActor* enemy = playerActorAt(Vector3(x + 5.0f, 0.0f, 10.0f), 2);
        world->players[1].addMember(member->getHandle());
        world->players[2].addMember(enemy->getHandle());
        // Settles the derived values before the armour is read, so that the figure taken as the
        // base holds no bonus.
        member->sheet.recalculateCurrent();
        const std::int32_t armour = member->sheet.current.derived[Derived::ArmorClass];
        world->gameSettings.turnBasedSingle = 2;
        world->beginTurnBasedCombat(member->getHandle(), true);
        ASSERT_NE(world->turnMode, 0);
        // Which side starts is not assumed: group turns are ended, four at most, until the member
        // may act.
        for (int i = 0; i < 4 && !world->canActNow(member->getHandle()); ++i) world->endGroupTurn();
        ASSERT_TRUE(world->canActNow(member->getHandle()));
        // Six unspent points must appear as six more armour, which the comparison after the order
        // checks.
        member->status.actionPoints = 6.0f;
        member->executeCommand(order(NetCommand::EndSquadTurn));
        EXPECT_EQ(member->sheet.current.derived[Derived::ArmorClass], armour + 6) << "during the others' turns";

        switch (c.then) {
            case Then::NextTurn:
                // Ending the squad's turn handed the turn on, so the same loop now leads round to
                // the member's next one.
                for (int i = 0; i < 4 && !world->canActNow(member->getHandle()); ++i) world->endGroupTurn();
                ASSERT_TRUE(world->canActNow(member->getHandle()));
                break;
            case Then::EndCombat:
                ASSERT_TRUE(world->endTurnBasedCombat(member->getHandle()));
                break;
            case Then::RealTime:
                // The turn state is thrown away without endTurnBasedCombat, as if a game had been
                // loaded in real time. The bonus is therefore still there and only the tick that
                // follows removes it.
                world->turnGroups.clear();
                world->turnMode = 0;
                EXPECT_EQ(member->sheet.current.derived[Derived::ArmorClass], armour + 6);
                world->nextTickTime += world->tickLength;
                world->tick();
                break;
        }
        EXPECT_EQ(member->sheet.current.derived[Derived::ArmorClass], armour);
        world->turnGroups.clear();
        world->turnMode = 0;
        // Takes both characters out of their squads, so that the next case starts its combat
        // without them.
        world->players[1].removeMember(member->getHandle());
        world->players[2].removeMember(enemy->getHandle());
    }
}

// A stack in a hand dropped on a mate gives one: the rest stays in the hand.
TEST_F(ActorCommandsTest, givingPartOfAStackFromAHandLeavesTheRestInTheHand) {
    LimbActor* giver = playerActorAt(Vector3(10.0f, 0.0f, 10.0f));
    LimbActor* mate = playerActorAt(Vector3(10.5f, 0.0f, 10.0f));
    TestItem* stack = TestItem::make(5, 3);
    ASSERT_EQ(giver->equipItem(stack->getHandle(), 0, 0).code, 0);
    // The amount of 1 splits the stack of 5: four stay with the original entity in the hand.
    giver->executeCommand(order(NetCommand::GiveItem, mate->getHandle(), stack->getHandle(), 1));
    EXPECT_EQ(giver->getHandItem(0), stack->getHandle()) << "the rest stays in the hand";
    EXPECT_EQ(stack->getCount(), 4);
    EXPECT_FALSE(giver->inventoryHas(stack->getHandle()));
    std::int32_t given = 0;
    // The original handle stays with the giver, so the piece handed over has to be another entity.
    // Its handle is unknown here, and the mate's items are added up instead.
    for (EntityHandle held : mate->getInventory(false))
        if (Entity* item = liveEntity(held)) given += item->getCount();
    EXPECT_EQ(given, 1) << "one to the mate";

    // The whole stack leaves the hand.
    giver->executeCommand(order(NetCommand::GiveItem, mate->getHandle(), stack->getHandle(), 4));
    EXPECT_EQ(giver->getHandItem(0), EntityHandle());
}

TEST_F(ActorCommandsTest, aSkillUseAppliesWhenPaidReplaysWhileOwingAndIsDroppedOutOfReach) {
    LimbActor* actor = actorAt(Vector3(10.0f, 0.0f, 10.0f));
    SkillTarget* door = SkillTarget::make();
    lay(door, Vector3(10.3f, 0.0f, 10.0f));
    // A fixed clock makes the next think time predictable: it has to be 100 plus a share for the
    // points held.
    world->nextTickTime = 100.0f;
    // Puts the actor into the state that a started skill leaves behind, with a chosen amount still
    // owed. The fatal assertion leaves only this lambda, not the whole test.
    const auto pend = [&](float cost) {
        actor->pendingPickUpTarget = door->getHandle();
        actor->pendingPickUpAmount = Skills::Lockpick;
        actor->pendingSkillCost = cost;
        actor->setAction(kMagic);
        ASSERT_EQ(actor->currentAction, kMagic);
    };

    // Paid off: applies at any points, even below zero.
    pend(0.0f);
    // Below zero on purpose: when nothing is owed, the points must not be looked at.
    actor->status.actionPoints = -2.0f;
    EXPECT_EQ(actor->completeSkillUse().code, 0);
    ASSERT_EQ(door->applied, std::vector<std::string>{"lockpick"});
    EXPECT_EQ(door->lastUser, actor->getHandle());
    EXPECT_EQ(actor->lastSkillTarget, door->getHandle());
    EXPECT_EQ(actor->pendingPickUpAmount, -1);

    // 3.5 points for a cost of 4 in reach: the manipulation plays again, nothing charged.
    pend(4.0f);
    // Half a point short, so the cost of 4 cannot be met and the use must neither charge a part
    // nor forget its target.
    actor->status.actionPoints = 3.5f;
    EXPECT_EQ(actor->completeSkillUse().code, 0);
    EXPECT_EQ(door->applied.size(), 1u);
    EXPECT_EQ(actor->currentAction, kMagic);
    EXPECT_EQ(actor->pendingSkillCost, 4.0f);
    EXPECT_EQ(actor->pendingPickUpTarget, door->getHandle());
    EXPECT_EQ(actor->status.actionPoints, 3.5f);

    // The same out of reach: dropped, nothing charged, the actor rests.
    lay(door, Vector3(30.0f, 0.0f, 10.0f));
    // Runs on what the step before left pending; only the door has moved. The points that could
    // not pay in reach are the reason it is dropped now.
    EXPECT_EQ(actor->completeSkillUse().code, 0);
    EXPECT_EQ(door->applied.size(), 1u);
    EXPECT_TRUE(actor->pendingPickUpTarget.isNull());
    EXPECT_EQ(actor->pendingSkillCost, 0.0f);
    EXPECT_EQ(actor->status.actionPoints, 3.5f);
    EXPECT_NE(actor->currentAction, kMagic);
    // 3.5 points at 0.2 seconds each put the next think at 100.7.
    EXPECT_FLOAT_EQ(actor->nextEngineThink, 100.0f + 3.5f * 0.2f);

    // Enough points: charged, and the next think 0.2 s per point held before the charge.
    lay(door, Vector3(10.3f, 0.0f, 10.0f));
    pend(2.0f);
    actor->status.actionPoints = 6.0f;
    EXPECT_EQ(actor->completeSkillUse().code, 0);
    EXPECT_EQ(door->applied.size(), 2u);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 4.0f);
    // Counts the 6 points held before the charge, which gives 101.2. The 4 points left afterwards
    // would give 100.8, so the order of the two steps shows in this value.
    EXPECT_FLOAT_EQ(actor->nextEngineThink, 100.0f + 6.0f * 0.2f);
}

TEST_F(ActorCommandsTest, theTrapsSkillOnATrappedDoorActsOnTheTrap) {
    LimbActor* actor = actorAt(Vector3(10.0f, 0.0f, 10.0f));
    SkillTarget* door = SkillTarget::make();
    SkillTarget* trap = SkillTarget::make();
    trap->trap = true;
    lay(door, Vector3(10.3f, 0.0f, 10.0f));
    // The door would accept the skill itself, so the link alone has to divert it to the trap.
    door->trapLink = trap->getHandle();
    actor->pendingPickUpTarget = door->getHandle();
    actor->pendingPickUpAmount = Skills::Traps;
    actor->pendingSkillCost = 0.0f;
    actor->completeSkillUse();
    EXPECT_TRUE(door->applied.empty());
    EXPECT_EQ(trap->applied, std::vector<std::string>{"traps"});
    // The trap, not the door that was clicked, is remembered as the last target.
    EXPECT_EQ(actor->lastSkillTarget, trap->getHandle());
}

TEST_F(ActorCommandsTest, stealingOpensTheStealScreenOnlyOnAnActor) {
    LimbActor* actor = actorAt(Vector3(10.0f, 0.0f, 10.0f));
    LimbActor* mark = actorAt(Vector3(10.3f, 0.0f, 10.0f), 2);
    SkillTarget* door = SkillTarget::make();
    lay(door, Vector3(9.7f, 0.0f, 10.0f));
    actor->pendingPickUpTarget = mark->getHandle();
    actor->pendingPickUpAmount = Skills::Steal;
    EXPECT_EQ(actor->completeSkillUse().code, 0);
    // The completion applies nothing itself; it only asks the handler for the screen, where the
    // items are then chosen.
    ASSERT_EQ(handler.stealOpened.size(), 1u);
    EXPECT_EQ(handler.stealOpened[0].second, mark->getHandle());
    actor->pendingPickUpTarget = door->getHandle();
    actor->pendingPickUpAmount = Skills::Steal;
    // The door gets a refusal, and the unchanged count below shows that no screen was opened for
    // it.
    EXPECT_EQ(actor->completeSkillUse().code, 64);
    EXPECT_EQ(handler.stealOpened.size(), 1u);
}

TEST_F(ActorCommandsTest, aSkillIsChargedOnlyWhatItStillOwesAtCompletion) {
    LimbActor* actor = actorAt(Vector3(10.0f, 0.0f, 10.0f));
    SkillTarget* patient = SkillTarget::make();
    lay(patient, Vector3(10.3f, 0.0f, 10.0f));
    const String skill("firstAid");
    ASSERT_TRUE(Tables::isSkillAction(skill));
    // Taken from the table for this very actor, so the figures below stay right when the cost is
    // changed.
    const float cost = static_cast<float>(Tables::getActionCost(skill, actor->getHandle()));
    const NetCommand use = order(NetCommand::UseSkillOn, patient->getHandle(), EntityHandle(), Skills::FirstAid);

    // Paid in full when it starts: nothing more at the end.
    actor->status.actionPoints = cost + 2.0f;
    ASSERT_EQ(actor->doSkill(use).code, 0);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 2.0f);
    actor->completeSkillUse();
    EXPECT_EQ(patient->applied.size(), 1u);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 2.0f);

    // Paid in part: the rest is owed, and the manipulation waits for it.
    actor->status.actionPoints = 4.0f;
    ASSERT_EQ(actor->doSkill(use).code, 0);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 0.0f);
    EXPECT_FLOAT_EQ(actor->pendingSkillCost, cost - 4.0f);
    actor->completeSkillUse();
    // The count is still that of the first use, so the unpaid skill has not been applied.
    EXPECT_EQ(patient->applied.size(), 1u);
    EXPECT_EQ(actor->currentAction, kMagic);
}

// ---- The executor ------------------------------------------------------------------

TEST_F(ActorCommandsTest, aCommandOutOfTurnChangesNothingNotEvenTheQueue) {
    LimbActor* actor = actorAt(Vector3(10.0f, 0.0f, 10.0f));
    world->turnMode = 1;
    actor->setHavingTurn(false);
    ASSERT_FALSE(actor->canActInTurn());
    // The queue is filled beforehand with orders that differ from the refused one, so that
    // clearing it, replacing it or adding to it would each be noticed.
    actor->actionQueue.assign(2, order(NetCommand::Crouch));
    actor->executeCommand(order(NetCommand::Stand));
    EXPECT_EQ(opcodes(*actor), (std::vector<int>{NetCommand::Crouch, NetCommand::Crouch}));
    // The stance is checked as well, because a Stand or Crouch order can change it before anything
    // is queued.
    EXPECT_EQ(actor->selectedStance, 0);
}

TEST_F(ActorCommandsTest, cancelTargetingClearsTheLastUserOfEveryMemberOfTheActorsOwnPlayer) {
    // Player 1's squad holds the ordered actor and a member that remembers a user.
    struct Case {
        std::int32_t orderedBy;
        bool cleared;
    };
    // Players 7 and -1 lie outside the three that exist, so the order has to check the index
    // before it looks for a squad.
    for (const Case& c : {Case{1, true}, Case{2, false}, Case{7, false}, Case{-1, false}}) {
        LimbActor* actor = playerActorAt(Vector3(10.0f, 0.0f, 10.0f), c.orderedBy);
        // Serves as a squad member because it records setLastUser; its memory of the actor must be
        // cleared by player 1 and kept in the other cases.
        SkillTarget* member = SkillTarget::make();
        member->lastUser = actor->getHandle();
        world->players[1].squad.clear();
        world->players[1].squad.push_back(actor->getHandle());
        world->players[1].squad.push_back(member->getHandle());
        actor->executeCommand(order(NetCommand::CancelTargeting));
        EXPECT_EQ(member->lastUser.isNull(), c.cleared) << "ordered by player " << c.orderedBy;
        // The squad still names entities of this case and is emptied before the next one fills it.
        world->players[1].squad.clear();
    }
}

TEST_F(ActorCommandsTest, aPostureOrderTheRaceCannotTakeChangesNothing) {
    LimbActor* actor = playerActorAt(Vector3(10.0f, 0.0f, 10.0f));
    actor->itemType = String(GameData::raceTable[17].name);
    // Stops the test at once if row 17 of the table should ever become a race that can lie down.
    ASSERT_FALSE(appearanceSupportsPosture(actor->itemType, kProne));
    // An action time far ahead keeps an accepted order in the queue, where it can be seen, instead
    // of letting it start at once.
    actor->nextActionTime = 50.0f;
    actor->executeCommand(order(NetCommand::GoProne));
    EXPECT_EQ(actor->selectedStance, 0);
    EXPECT_TRUE(actor->actionQueue.empty());
    actor->itemType = String("Human");
    actor->executeCommand(order(NetCommand::GoProne));
    // 2 is the prone stance. The same actor and order succeed now, so the race was the one thing
    // in the way.
    EXPECT_EQ(actor->selectedStance, 2);
    EXPECT_EQ(opcodes(*actor), std::vector<int>{NetCommand::GoProne});
}

TEST_F(ActorCommandsTest, overwatchNeedsTheFullPointsOfTheTurn) {
    // One point short of the maximum of 10 is already too few.
    LimbActor* actor = actorAt(Vector3(10.0f, 0.0f, 10.0f), 1, 9.0f);
    actor->executeCommand(order(NetCommand::Overwatch));
    EXPECT_FALSE(actor->isOnOverwatch());
    actor->status.actionPoints = 10.0f;
    actor->executeCommand(order(NetCommand::Overwatch));
    EXPECT_TRUE(actor->isOnOverwatch());
}

TEST_F(ActorCommandsTest, theReactionDelayIsDrawnFromTheWorldsGenerator) {
    const struct {
        std::int32_t maxPoints;
        // The longest delay is (15 - points) * 0.04 + 0.1 seconds: 0.1 for 15 points, 0.3 for 10
        // and 0.5 for 5.
        float longest;
    } cases[] = {{15, 0.1f}, {10, 0.3f}, {5, 0.5f}};
    for (const auto& c : cases) {
        LimbActor* actor = playerActorAt(Vector3(10.0f, 0.0f, 10.0f));
        actor->sheet.current.derived[Derived::MaxActionPoints] = c.maxPoints;
        world->nextTickTime = 10.0f;
        int startedNow = 0;
        for (int i = 0; i < 60; ++i) {
            // Forgets the delay of the round before, so that each order draws a new one.
            actor->nextActionTime = 0.0f;
            // A copy of the generator foretells the draw without using it up. This holds only
            // while the delay is the first number the order takes from the world's generator.
            Random expected = world->getRandom();
            const float delay = expected.range(0.0f, (15.0f - static_cast<float>(c.maxPoints)) * 0.04f + 0.1f);
            actor->executeCommand(order(NetCommand::Stand));
            ASSERT_LE(delay, c.longest + 1e-6f);
            // A delay that fits into the current tick starts the order during execution. A longer
            // one is added to the tick time of 10, and the order waits in the queue as its sole
            // entry, having replaced what an earlier round left.
            if (delay <= world->tickLength) {
                ++startedNow;
                EXPECT_TRUE(actor->actionQueue.empty()) << "started within the execution";
            } else {
                EXPECT_FLOAT_EQ(actor->nextActionTime, 10.0f + delay);
                EXPECT_EQ(actor->actionQueue.size(), 1u);
            }
        }
        EXPECT_GT(startedNow, 0) << c.maxPoints;
        // With fewer than 15 points some of the 60 delays have to outlast a tick. At 15 points the
        // longest is 0.1 seconds, so no waiting is demanded there.
        if (c.maxPoints < 15) {
            EXPECT_LT(startedNow, 60) << c.maxPoints;
        }
    }
}

// Only orders that do something a watcher could notice run the sneak check:
// turning, switching hands, stopping or weapon and sentry settings do not.
TEST_F(ActorCommandsTest, onlyOrdersThatActRevealASneakingActor) {
    const struct {
        NetCommand command;
        bool staysSneaking;
    } cases[] = {
        {order(NetCommand::UseSkillOn, EntityHandle(), EntityHandle(), Skills::Sneak), true},
        {order(NetCommand::Stand), false},
        {order(NetCommand::Crouch), false},
        {order(NetCommand::Rotate, EntityHandle(), EntityHandle(), 1), true},
        {order(NetCommand::SetActiveHand, EntityHandle(), EntityHandle(), 1), true},
        {order(NetCommand::Stop), true},
        {order(NetCommand::SetSentryMode, EntityHandle(), EntityHandle(), 1), true},
        {order(NetCommand::Overwatch), true},
        {order(NetCommand::EndCharacterTurn), true},
    };
    for (const auto& c : cases) {
        LimbActor* actor = playerActorAt(Vector3(10.0f, 0.0f, 10.0f));
        NetCommand command = c.command;
        // The table is built before any actor exists, so the sneak order gets its target here.
        if (command.opcode == NetCommand::UseSkillOn) command.target = actor->getHandle();
        // Switched on before the skill is taken away, so that the actor starts out hidden in each
        // case.
        actor->setSneaking(true);
        // No sneak skill: any check the actor meets fails ("cannotSneak").
        actor->sheet.current.skills[Skills::Sneak] = 0;
        // Keeps the orders from being started, so that what is seen is the effect of giving them.
        actor->nextActionTime = 50.0f;
        actor->executeCommand(command);
        EXPECT_EQ(actor->sneakLinkLive(), c.staysSneaking) << int(command.opcode);
    }
}

TEST_F(ActorCommandsTest, ammunitionDroppedOnAWeaponHandReloads) {
    // Records the rounds it is offered and reports success, which is enough to tell a reload from
    // an exchange of items.
    class Gun : public TestItem {
    public:
        std::int32_t getMagazineCapacity() override { return 6; }
        ActionResult loadAmmo(EntityHandle ammo, EntityHandle) override {
            loaded.push_back(ammo);
            ActionResult result;
            result.code = 0;
            return result;
        }
        std::vector<EntityHandle> loaded;
    };
    class Ammo : public TestItem {
    public:
        bool isAmmo() override { return true; }
    };
    LimbActor* actor = actorAt(Vector3(10.0f, 0.0f, 10.0f));
    auto* gun = Entity::createOfClass<Gun>(TestItem::type(), true);
    gun->weapon = true;
    auto* ammo = Entity::createOfClass<Ammo>(TestItem::type(), true);
    // Written into the slot directly, without the checks and costs of equipping.
    actor->equipment.edit()[0] = gun->getHandle();
    ASSERT_EQ(actor->addToInventory(ammo->getHandle(), 1, 1).code, 0);
    // The value 0 names the hand that already holds the gun, which is what turns the equip order
    // into a reload.
    actor->executeCommand(order(NetCommand::EquipItem, EntityHandle(), ammo->getHandle(), 0));
    EXPECT_EQ(gun->loaded, std::vector<EntityHandle>{ammo->getHandle()});
    EXPECT_EQ(actor->equipment[0], gun->getHandle()) << "reloaded, not swapped";
}

TEST_F(ActorCommandsTest, aTakeThatCannotBeAddedGoesBackToTheSource) {
    LimbActor* actor = actorAt(Vector3(10.0f, 0.0f, 10.0f));
    LimbActor* corpse = actorAt(Vector3(10.3f, 0.0f, 10.0f));
    TestItem* ration = TestItem::make();
    ASSERT_EQ(corpse->addToInventory(ration->getHandle(), 1, 1).code, 0);
    // Set only after the ration is in its pack; the source has to be dead for its belongings to be
    // open to a take order.
    corpse->status.hitPoints = 0;
    // An actor without an inventory refuses every item.
    Entity* pack = actor->inventory.edit().resolve();
    // The entity is kept in the local variable, so the pack can be put back afterwards. The second
    // order is the same as the first and shows that the lack of a pack was the only obstacle.
    actor->inventory = EntityHandle();
    actor->executeCommand(order(NetCommand::TakeItem, corpse->getHandle(), ration->getHandle(), 1));
    EXPECT_TRUE(corpse->inventoryHas(ration->getHandle()));
    actor->inventory = pack->getHandle();
    actor->executeCommand(order(NetCommand::TakeItem, corpse->getHandle(), ration->getHandle(), 1));
    EXPECT_TRUE(actor->inventoryHas(ration->getHandle()));
    EXPECT_FALSE(corpse->inventoryHas(ration->getHandle()));
}

/// A working vehicle of another side, ridden by whom the test names.
class RiddenVehicle : public LimbActor {
public:
    bool isVehicle() override { return true; }
    // A vehicle without a rider answers no even for a null handle, which would otherwise equal the
    // unset field.
    bool isOccupant(EntityHandle handle) override { return !rider.isNull() && handle == rider; }
    EntityHandle rider;
};

TEST_F(ActorCommandsTest, theLoadOfAWorkingVehicleIsTakenOnlyByItsOwnCrew) {
    struct Case {
        const char* name;
        bool rides;
        bool taken;
    };
    const Case cases[] = {
        {"the driver takes from the vehicle it rides", true, true},
        {"a character beside it, not riding, takes nothing", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LimbActor* driver = playerActorAt(Vector3(10.0f, 0.0f, 10.0f), 1);
        // Put together by hand, since the fixture's helper makes a plain LimbActor. It has hit
        // points and belongs to player 2, so neither being a wreck nor being on the same side can
        // open its load.
        auto* vehicle = Entity::createOfClass<RiddenVehicle>(Actor::classType(), true);
        vehicle->createChildren();
        vehicle->status.hitPoints = 10;
        place(vehicle, Vector3(10.3f, 0.0f, 10.0f));
        vehicle->playerIndex = 2;
        if (c.rides) vehicle->rider = driver->getHandle();
        TestItem* fuel = TestItem::make();
        // A second item is left for the TakeAll order, because the first order may already have
        // taken the fuel.
        TestItem* spare = TestItem::make();
        ASSERT_EQ(vehicle->addToInventory(fuel->getHandle(), 1, 1).code, 0);
        ASSERT_EQ(vehicle->addToInventory(spare->getHandle(), 1, 1).code, 0);

        driver->executeCommand(order(NetCommand::TakeItem, vehicle->getHandle(), fuel->getHandle(), 1));
        EXPECT_EQ(driver->inventoryHas(fuel->getHandle()), c.taken);
        // The two answers have to differ: whoever ends up with the fuel, the other must not have
        // it too.
        EXPECT_NE(vehicle->inventoryHas(fuel->getHandle()), c.taken) << "held by exactly one";
        // Clears the waiting time of the first order, so that the second is not held back by it.
        driver->nextActionTime = 0.0f;
        driver->executeCommand(order(NetCommand::TakeAll, vehicle->getHandle()));
        EXPECT_EQ(driver->inventoryHas(spare->getHandle()), c.taken);
        EXPECT_NE(vehicle->inventoryHas(spare->getHandle()), c.taken);
    }
}

TEST_F(ActorCommandsTest, theStealOrderTakesFromASquadMateAndThePlantOrderGivesBack) {
    // The own side always succeeds, so the order's outcome does not hang on the roll.
    LimbActor* actor = playerActorAt(Vector3(10.0f, 0.0f, 10.0f), 1);
    LimbActor* mate = playerActorAt(Vector3(10.3f, 0.0f, 10.0f), 1);
    TestItem* item = TestItem::make();
    ASSERT_EQ(mate->addToInventory(item->getHandle(), 1, 1).code, 0);
    actor->executeCommand(order(NetCommand::StealItem, mate->getHandle(), item->getHandle(), 1));
    EXPECT_TRUE(actor->inventoryHas(item->getHandle()));
    EXPECT_FALSE(mate->inventoryHas(item->getHandle()));
    // The steal order has set a new waiting time; without this line the order to give back could
    // stay in the queue.
    actor->nextActionTime = 0.0f;
    actor->executeCommand(order(NetCommand::TransferItem, mate->getHandle(), item->getHandle(), 1));
    EXPECT_TRUE(mate->inventoryHas(item->getHandle()));
    EXPECT_FALSE(actor->inventoryHas(item->getHandle()));
}

TEST_F(ActorCommandsTest, ordersNamingWhatThePlayerDoesNotOwnChangeNothing) {
    LimbActor* actor = playerActorAt(Vector3(10.0f, 0.0f, 10.0f), 1);
    LimbActor* enemy = actorAt(Vector3(10.3f, 0.0f, 10.0f), 2);
    TestItem* enemyItem = TestItem::make();
    TestItem* enemyGun = TestItem::make();
    ASSERT_EQ(enemy->addToInventory(enemyItem->getHandle(), 1, 1).code, 0);
    enemy->equipment.edit()[0] = enemyGun->getHandle();
    const std::vector<Actor*> everyone{actor, enemy};

    // Equipping another's item, from its pack or its hand.
    for (TestItem* item : {enemyItem, enemyGun}) {
        // Hand 1 is free, so only the question of ownership can stop the item from being equipped.
        actor->executeCommand(order(NetCommand::EquipItem, EntityHandle(), item->getHandle(), 1));
        // One holder in total shows that the refused order has neither copied the item nor dropped
        // it.
        EXPECT_EQ(holders(item->getHandle(), everyone), 1);
        EXPECT_TRUE(enemy->hasItem(item->getHandle()));
        EXPECT_TRUE(actor->equipment[1].isNull());
        // Calling the inner step directly gives its answer: 4 for an item the actor cannot get at,
        // though the enemy stands within arm's length.
        EXPECT_EQ(actor->equipFromOutside(item->getHandle(), 1).code, 4);
    }
    // Taking from a living enemy: only stealing, with its roll, does that.
    actor->executeCommand(order(NetCommand::TakeItem, enemy->getHandle(), enemyItem->getHandle(), 1));
    actor->executeCommand(order(NetCommand::TakeAll, enemy->getHandle()));
    EXPECT_TRUE(enemy->inventoryHas(enemyItem->getHandle()));
    EXPECT_FALSE(actor->inventoryHas(enemyItem->getHandle()));

    // Cycling a weapon mode on an actor would execute the same order again:
    // on itself or another actor it is not forwarded (this returns at all).
    actor->executeCommand(order(NetCommand::CycleWeaponMode, EntityHandle(), actor->getHandle()));
    actor->executeCommand(order(NetCommand::SetTargetedShot, EntityHandle(), enemy->getHandle()));

    // A skill index outside the table is not stored as the pending skill.
    actor->nextActionTime = 0.0f;
    // kCount is one past the last valid index, the smallest value that has to be refused.
    actor->executeCommand(order(NetCommand::UseSkillOn, enemy->getHandle(), EntityHandle(), Skills::kCount));
    EXPECT_TRUE(actor->actionQueue.empty());
    EXPECT_EQ(actor->pendingPickUpAmount, -1);
}

TEST_F(ActorCommandsTest, aMapItemWithinReachIsEquippedFromTheGround) {
    LimbActor* actor = actorAt(Vector3(10.0f, 0.0f, 10.0f));
    TestItem* knife = TestItem::make();
    lay(knife, Vector3(10.3f, 0.0f, 10.0f));
    TestItem* far = TestItem::make();
    lay(far, Vector3(30.0f, 0.0f, 10.0f));
    // Twenty units away is out of reach; the item must stay on the ground, as the next line
    // checks.
    EXPECT_EQ(actor->equipFromOutside(far->getHandle(), 0).code, 4);
    EXPECT_FALSE(far->footprint.isZero());
    EXPECT_EQ(actor->equipFromOutside(knife->getHandle(), 0).code, 0);
    EXPECT_EQ(actor->equipment[0], knife->getHandle());
    // One holder means that the knife has left the map on its way into the hand.
    EXPECT_EQ(holders(knife->getHandle(), {actor}), 1);
}

TEST_F(ActorCommandsTest, positionsThatAreNotFiniteOrOffTheMapAreDropped) {
    LimbActor* actor = playerActorAt(Vector3(10.0f, 0.0f, 10.0f));
    // The grid spans 256 map units, which at four to a world unit is 64. The point at 20 lies
    // inside, while 1000 and -5 lie outside.
    world->map.createGrid(Box3(0, 0, 0, 256, 64, 256));
    // Each ordered comparison with a NaN is false, so a test such as x < 0 lets it through; it
    // needs a check for finite values of its own.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Vector3& at : {Vector3(nan, 0.0f, 1.0f), Vector3(1.0f, inf, 1.0f), Vector3(-5.0f, 0.0f, 5.0f),
                              Vector3(5.0f, 0.0f, 1000.0f)}) {
        // Set in each round, so that an order accepted by mistake would stay visible in the queue.
        actor->nextActionTime = 50.0f;
        NetCommand move = order(NetCommand::MoveTo);
        move.position = at;
        actor->executeCommand(move);
        EXPECT_TRUE(actor->actionQueue.empty());
    }
    actor->nextActionTime = 50.0f;
    NetCommand move = order(NetCommand::MoveTo);
    move.position = Vector3(20.0f, 0.0f, 20.0f);
    actor->executeCommand(move);
    EXPECT_EQ(opcodes(*actor), std::vector<int>{NetCommand::MoveTo});

    // A dropped order leaves what the actor was about to do as it was.
    Entity* loot = world->getNullEntity();
    // Any recognisable handles will do here: they only have to be found unchanged after the
    // refused orders.
    actor->pendingPickUpTarget = actor->getHandle();
    actor->pendingPickUpItem = loot->getHandle();
    // All three orders carry a position. The move accepted above is still queued, so the position
    // has to be checked before the queue or the pending fields are cleared.
    for (std::uint8_t opcode : {NetCommand::MoveTo, NetCommand::AttackPosition, NetCommand::Disembark}) {
        NetCommand bad = order(opcode);
        bad.position = Vector3(nan, 0.0f, 1.0f);
        actor->executeCommand(bad);
        EXPECT_EQ(opcodes(*actor), std::vector<int>{NetCommand::MoveTo}) << int(opcode);
        EXPECT_EQ(actor->pendingPickUpTarget, actor->getHandle()) << int(opcode);
    }
}

TEST_F(ActorCommandsTest, aFrequencyOrderTunesTheHeldTriggerAndIsRememberedForThePlayer) {
    /// A remote trigger: no trap, but it takes a frequency.
    class Trigger : public TestItem {
    public:
        bool isTriggerTrap() override { return true; }
        // Stores just the value, so an empty list means that the trigger was not touched.
        void setTrapCounter(std::int32_t, std::int32_t value) override { tuned.push_back(value); }
        std::vector<std::int32_t> tuned;
    };
    LimbActor* actor = playerActorAt(Vector3(10.0f, 0.0f, 10.0f), 1);
    auto* held = Entity::createOfClass<Trigger>(TestItem::type(), true);
    // Exists in the world but is in no one's pack, which makes it the item not held.
    auto* lying = Entity::createOfClass<Trigger>(TestItem::type(), true);
    ASSERT_EQ(actor->addToInventory(held->getHandle(), 1, 1).code, 0);
    // Different values for the two players show whose frequency an order has changed.
    world->players[1].frequency = 5;
    world->players[2].frequency = 6;

    actor->executeCommand(order(NetCommand::SetTrapCounter, EntityHandle(), lying->getHandle(), 300));
    EXPECT_TRUE(lying->tuned.empty()) << "an item not held is not tuned";
    EXPECT_EQ(world->players[1].frequency, 5) << "nor remembered";

    // 513 does not fit into one byte, where it would shrink to 1, so the frequency has to pass
    // through the order, the trigger and the player at full width.
    actor->executeCommand(order(NetCommand::SetTrapCounter, EntityHandle(), held->getHandle(), 513));
    EXPECT_EQ(held->tuned, std::vector<std::int32_t>{513});
    EXPECT_EQ(world->players[1].frequency, 513);
    EXPECT_EQ(world->players[2].frequency, 6) << "only the acting player's";
}

}  // namespace
