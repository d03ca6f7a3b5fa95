/*
 * Exercises what a brain notices and how it turns that into targets, aimed shots, moves and
 * sneaking. A scripted creature stands in for characters, weapons, vehicles and traps and answers
 * the brain's questions from plain fields. The fixture joins one such creature, a brain and a
 * computer player's controller, so a sighting can travel from the scan through the visible list to
 * the target choice and the controller's event record. Several cases compare the random
 * generator's seed, because the number of draws is part of the behaviour they pin down.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/math/Random.h"
#include "game/core/GameData.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/ai/GameEvent.h"
#include "game/entity/ai/tests/BrainFixture.h"
#include "game/net/NetCommand.h"
#include "game/world/Player.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

/// A character or item that answers the brain's questions as the test sets them.
class Creature : public Entity {
public:
    // Player 0 serves for things without a side, such as weapons, cars and traps, so these join no
    // squad. Creatures of a higher player index are added to that player's squad, which therefore
    // has to exist already.
    static Creature* create(std::int32_t player, Vector3 at) {
        auto* c = static_cast<Creature*>(Entity::setUpNewEntity(new Creature(), Entity::classType(), true));
        c->playerIndex = player;
        c->setWorldPosition(at);
        // Marks it as on the map for the squad queries; the map never linked it.
        c->footprint = MapFootprint{0, 0, 1, 1};
        if (player > 0) theWorld->players[static_cast<std::size_t>(player)].squad.push_back(c->getHandle());
        return c;
    }
    // The footprint was set by hand and the map holds no link to this creature, so it is cleared
    // before the base class removes the entity. The destructor does the same for a creature
    // destroyed without this call.
    void remove() override {
        footprint = MapFootprint();
        Entity::remove();
    }
    ~Creature() override { footprint = MapFootprint(); }
    bool isAlive() override { return alive; }
    bool isHidden() override { return hidden; }
    // Counts each question, so that a case can prove sight was asked about once. The field unseen
    // hides a single target while the others stay visible; setting sees to false hides them all.
    bool lineOfSightTo(EntityHandle target) override {
        ++sightQuestions;
        return sees && !(target == unseen);
    }
    std::int32_t getWaypointIndex() override { return node; }
    void setWaypointIndex(std::int32_t index) override { node = index; }
    const Attributes& getAttributes() override { return sheet; }
    bool rollStat(const String&, std::int32_t) override { return passesRoll; }
    EntityHandle getActiveHandItem() override { return hand; }
    float getActionPoints() override { return points; }
    std::int32_t getHitPoints() override { return hitPoints; }
    bool isStanding() override { return standing; }
    bool canActInTurn() override { return true; }
    bool setTargeted(bool on) override { return on; }
    std::int32_t getActionCost(EntityHandle) override { return 4; }
    std::int32_t getAverageDamage() override { return damage; }
    float getRange(EntityHandle) override { return range; }
    String getSizeClass() override { return size; }
    std::int32_t getCurrentHand() override { return handIndex; }
    bool isIdle() override { return idle; }
    // Ten points count as full, so the default of 10 gives a fraction of 1.
    float getActionPointFraction() override { return points / 10.0f; }
    bool isSneaking() override { return sneaking; }
    float getInjuryFraction() override { return injury; }
    // Records each command and acts on one kind only: the sneak skill used on the creature itself.
    // Hiding then succeeds or fails as sneakWorks says, which lets a case test a noticed attempt.
    void executeCommand(const NetCommand& command) override {
        commands.push_back(command);
        if (command.opcode == NetCommand::UseSkillOn && command.target == getHandle() &&
            static_cast<int>(command.value()) == Skills::findIndex(String("sneak"))) {
            hidden = sneakWorks;
        }
    }
    std::vector<NetCommand> commands;
    std::int32_t sightQuestions = 0;
    bool sneakWorks = true;
    bool sneaking = false;
    bool alive = true;
    bool idle = true;
    bool hidden = false;
    bool sees = true;
    EntityHandle unseen;
    std::int32_t node = -1;
    bool passesRoll = false;
    bool standing = true;
    Attributes sheet;
    EntityHandle hand;
    float points = 10.0f;
    std::int32_t hitPoints = 30;
    float injury = 0.0f;
    std::int32_t damage = 0;
    float range = 0.0f;
    String size{"medium"};
    std::int32_t handIndex = 0;
};

// Player 1 is the computer side with the actor, the brain and the controller; player 2 is the
// hostile side. The raw pointers are not deleted here, since the entities belong to the scoped
// world.
class BaseAISensingTest : public ::testing::Test {
protected:
    void SetUp() override {
        gameData().resetForTests();
        gameData().events = {String("seeTarget"), String("seeCorpse")};
        if (world->players.size() < 3) world->players.resize(3);
        for (std::int32_t i = 0; i < 3; ++i) world->players[static_cast<std::size_t>(i)].index = i;
        world->players[1].setControlType(Player::Computer);
        world->players[2].info.team = 2;
        // Hostility is set in both directions, because each call names one player's attitude to
        // the other.
        world->setRelation(-10, 1, 2);
        world->setRelation(-10, 2, 1);
        // Looked up after player 1 was made a computer player, the step that gives the player its
        // controller entity.
        controller = static_cast<Controller*>(world->lookup(world->players[1].controller));
        actor = Creature::create(1, Vector3(50, 0, 50));
        actor->sheet.stats[Stats::Perception] = 6;
        brain = BaseAI::createRegistered();
        // Brain and actor must point at each other: the brain asks its questions through attached,
        // and the actor finds its brain the same way.
        brain->attached = actor->getHandle();
        actor->attached = brain->getHandle();
        brain->controller = controller->getHandle();
        // Left set, this flag would make the target choice take a random draw, which would disturb
        // the cases that count draws.
        brain->needsNewPosition = false;
        world->getRandom().seed = 99;
    }
    // The game data is global and outlives a single case, so events and tables put in by one must
    // not reach the next.
    void TearDown() override { gameData().resetForTests(); }

    // Members are built in this order and destroyed in reverse, so the world exists before the
    // warning capture and outlives it.
    worldtest::ScopedWorld world;
    testsupport::WarningCapture warnings;
    Controller* controller = nullptr;
    Creature* actor = nullptr;
    BaseAI* brain = nullptr;
};

// Every demeanour that reacts to a sighting draws, so the random sequence
// is kept; whether the source is a target in sight is asked once.
TEST_F(BaseAISensingTest, aSightingDrawsForEachReactingDemeanourAndAsksForSightOnce) {
    braintest::setStarterAiTable();
    brain->nature = String("Aggressive");
    ASSERT_TRUE(brain->buildDemeanourTable());
    Creature* foe = Creature::create(2, Vector3(53, 0, 50));
    GameEvent seen(String("seeTarget"), actor->getHandle(), foe->getHandle(), foe->worldPosition(), 1.0f);
    ASSERT_GE(seen.eventIndex, 0);
    int reacting = 0;
    for (std::size_t i = 0; i < brain->demeanours.size(); ++i) {
        // Counts the demeanours whose table entry for the sighting is above zero; each of them is
        // expected to cost one draw.
        if (gameData().demeanourVersusEvent(static_cast<int>(i), seen.eventIndex) > 0) ++reacting;
    }
    ASSERT_GT(reacting, 1) << "the case needs several reacting demeanours";
    // The copy is taken after the table is built and before the event is handled, so it starts
    // where the brain starts. Advanced by one draw for each reacting demeanour, it must end on the
    // same seed.
    Random reference = world->getRandom();
    for (int i = 0; i < reacting; ++i) reference.unit();
    actor->sightQuestions = 0;
    brain->onGameEvent(seen);
    EXPECT_EQ(world->getRandom().seed, reference.seed);
    EXPECT_EQ(actor->sightQuestions, 1);
    EXPECT_EQ(brain->visList, EntityHandleList{foe->getHandle()});
}

TEST_F(BaseAISensingTest, aSleeperHearsOnlyThreeUnitsAroundIt) {
    // The actor stands at (50, 0, 50), so the first foe is 2.5 away and the second 4. With a
    // sleeper's reach of 3 only the first is heard, and waking it adds the second without any
    // change of position.
    Creature* near = Creature::create(2, Vector3(52.5f, 0, 50));
    Creature* far = Creature::create(2, Vector3(50, 0, 54));
    brain->sleeping = true;
    brain->scanSurroundings();
    EXPECT_EQ(brain->visList, EntityHandleList{near->getHandle()});
    EXPECT_EQ(brain->currentTarget, near->getHandle());
    EXPECT_EQ(controller->lastEventName, "seeTarget");
    brain->sleeping = false;
    brain->scanSurroundings();
    EXPECT_EQ(brain->visList, (EntityHandleList{near->getHandle(), far->getHandle()}))
        << "awake: 17 units, centred ahead";
}

TEST_F(BaseAISensingTest, theNearestHostilesGapPushesTheNextPass) {
    Creature* foe = Creature::create(2, Vector3());
    // The two radii are 0.125 each.
    const struct {
        float gap;
        float delay;
    } cases[] = {{30.0f, 0.0f}, {50.0f, 4.0f}, {80.0f, 6.0f}, {120.0f, 10.0f}};
    for (const auto& c : cases) {
        // The extra 0.25 makes up for the two radii, so the gap between the bodies is exactly the
        // row's value. For a gap of 50 the foe stands at x 100.25, and the next pass moves to 100
        // + 4 = 104.
        foe->setWorldPosition(Vector3(50.0f + c.gap + 0.25f, 0.0f, 50.0f));
        world->nextTickTime = 100.0f;
        // Reset to 1 in each row, so that a hostile at 30 can be seen to leave the time untouched.
        brain->nextPerceptionTime = 1.0f;
        brain->scanSurroundings();
        EXPECT_FLOAT_EQ(brain->nextPerceptionTime, c.delay == 0.0f ? 1.0f : 100.0f + c.delay) << c.gap;
    }
}

TEST_F(BaseAISensingTest, aHiddenTargetRatesNothingAndIsNeitherListedNorReported) {
    Creature* foe = Creature::create(2, Vector3(52, 0, 50));
    foe->hidden = true;
    EXPECT_EQ(brain->rateTarget(foe->getHandle()), 0.0f);
    brain->scanSurroundings();
    EXPECT_TRUE(brain->visList.empty());
    EXPECT_EQ(controller->eventsReceived, 0);
    EXPECT_TRUE(brain->currentTarget.isNull());

    foe->hidden = false;
    // 0.5 + 0.5 + 0.5 x (1 - 2 / 30) + 0.1 / 3.
    EXPECT_FLOAT_EQ(brain->rateTarget(foe->getHandle()), 0.5f + 0.5f + 0.5f * (1.0f - 2.0f / 30.0f) + 0.1f / 3.0f);
    foe->tagName = String("boss");
    controller->priorityTargetTag = String("boss");
    EXPECT_GT(brain->rateTarget(foe->getHandle()), 10.0f);
}

TEST_F(BaseAISensingTest, targetChoiceKeepsTheEarlierOfEqualsAndQuartersTheUnseen) {
    Creature* first = Creature::create(2, Vector3(52, 0, 50));
    // It stands as far to the left of the actor as the first does to the right, so both get the
    // same rating and their order in the list decides.
    Creature* twin = Creature::create(2, Vector3(48, 0, 50));
    Creature* unseen = Creature::create(2, Vector3(50, 0, 50.5f));
    brain->visList = {first->getHandle(), twin->getHandle()};
    EXPECT_TRUE(brain->chooseTarget());
    EXPECT_EQ(brain->currentTarget, first->getHandle()) << "a tie keeps the first";

    // Seen it would win; unseen its quarter loses to the first.
    actor->unseen = unseen->getHandle();
    // The rating itself takes no account of the blocked line of sight, so the nearer foe still
    // scores higher here. The quarter is applied later, inside chooseTarget, and that is what
    // makes it lose.
    EXPECT_GT(brain->rateTarget(unseen->getHandle()), brain->rateTarget(first->getHandle()));
    brain->visList = {first->getHandle(), unseen->getHandle()};
    brain->currentTarget = EntityHandle();
    EXPECT_TRUE(brain->chooseTarget());
    EXPECT_EQ(brain->currentTarget, first->getHandle());
    EXPECT_FLOAT_EQ(brain->targetRating, brain->rateTarget(first->getHandle()));
    brain->visList = {unseen->getHandle()};
    // The old target is dropped so that the unseen foe is judged as the sole candidate. It is
    // still chosen, but the stored rating is the reduced one.
    brain->currentTarget = EntityHandle();
    EXPECT_TRUE(brain->chooseTarget());
    EXPECT_FLOAT_EQ(brain->targetRating, brain->rateTarget(unseen->getHandle()) * 0.25f);
}

TEST_F(BaseAISensingTest, anOccupantIsTargetedThroughItsVehicle) {
    Creature* driver = Creature::create(2, Vector3(52, 0, 50));
    Creature* car = Creature::create(0, Vector3(52, 0, 50));
    driver->vehicle = car->getHandle();
    // The list names only the driver, so a target equal to the car proves that the choice replaced
    // the occupant by its vehicle.
    brain->visList = {driver->getHandle()};
    EXPECT_TRUE(brain->chooseTarget());
    EXPECT_EQ(brain->currentTarget, car->getHandle());
}

TEST_F(BaseAISensingTest, aBrainThatNeedsANewPositionMayDropItsTargetOnOneDraw) {
    Creature* foe = Creature::create(2, Vector3(52, 0, 50));
    brain->visList = {foe->getHandle()};
    brain->needsNewPosition = true;
    // The latest combat event is too old to react to.
    GameEvent old(String("seeTarget"), actor->getHandle(), foe->getHandle(), Vector3(), 1.0f);
    // With the clock near zero this stamp lies 100 seconds back. A live foe's event that has gone
    // stale makes checkReactions answer false, and that opens the way to the draw tested below.
    old.timeStamp = -100000;
    controller->recentEvents.push_back(old);
    ASSERT_FALSE(controller->checkReactions());
    // Find a seed whose first draw is at least 0.5.
    std::uint32_t seed = 1;
    while (Random(seed).next() < 16384) ++seed;
    world->getRandom().seed = seed;
    // One draw from the same seed gives the state expected afterwards, so giving up the target
    // must cost exactly one draw.
    Random reference(seed);
    reference.next();
    EXPECT_FALSE(brain->chooseTarget());
    EXPECT_TRUE(brain->currentTarget.isNull());
    EXPECT_EQ(world->getRandom().seed, reference.seed);

    while (Random(seed).next() >= 16384) ++seed;
    world->getRandom().seed = seed;
    EXPECT_TRUE(brain->chooseTarget()) << "a low draw keeps choosing";
    brain->needsNewPosition = false;
    // With the flag cleared, the same call has to leave the generator untouched.
    const std::uint32_t before = world->getRandom().seed;
    brain->chooseTarget();
    EXPECT_EQ(world->getRandom().seed, before) << "no draw without the need";
}

// Hurt by a trap, with no living foe ever reported: the target search stays
// whole and the unit stays alert a while, but nothing holds Attack up, so
// it goes back to its rounds.
TEST_F(BaseAISensingTest, aUnitHurtOnlyByATrapLeavesAttackAndIdles) {
    braintest::setStarterAiTable();
    brain->nature = String("Aggressive");
    ASSERT_TRUE(brain->buildDemeanourTable());
    Creature* trap = Creature::create(0, Vector3(51, 0, 50));
    // A dead source of no player's side is not a living foe, so its damage can raise Attack once
    // but cannot hold it up afterwards.
    trap->alive = false;
    actor->injury = 0.4f;
    world->gameClock = 1000;
    GameEvent hurt(String("tookDamage"), actor->getHandle(), trap->getHandle(), Vector3(51, 0, 50), 1.0f);
    controller->onGameEvent(hurt);
    Demeanour* attack = brain->findDemeanour(String("Attack"));
    ASSERT_GT(attack->desire, 0.65f) << "the hurt raised Attack";
    EXPECT_TRUE(controller->checkReactions()) << "no live event keeps the target search whole";
    EXPECT_FALSE(controller->holdsLiveReaction());

    // Half-minute decisions for ten minutes.
    std::vector<std::string> chosen;
    for (int decision = 0; decision < 20; ++decision) {
        // Clock and relaxation advance together: 30000 milliseconds go with 30 seconds of
        // relaxing. Twenty rounds make 600 seconds, enough for Attack to sink below 0.5 and for
        // wandering to win.
        world->gameClock += 30000;
        brain->relaxDesires(30.0f);
        brain->chooseDemeanour();
        chosen.emplace_back(brain->currentDemeanour.c_str());
    }
    EXPECT_EQ(chosen.front(), "Attack") << "alert at first";
    EXPECT_EQ(chosen.back(), "MoveWander");
    EXPECT_LT(attack->desire, 0.5f);

    // A live foe's shot does hold it, for the reaction window.
    Creature* foe = Creature::create(2, Vector3(60, 0, 50));
    GameEvent shot(String("tookDamage"), actor->getHandle(), foe->getHandle(), Vector3(60, 0, 50), 1.0f);
    controller->onGameEvent(shot);
    EXPECT_TRUE(controller->holdsLiveReaction());
    // Set just under the floor to show that a live reaction lifts it: relaxing from 0.6 ends at
    // 0.65 instead of lower.
    attack->desire = 0.6f;
    attack->relax(0.1f, controller->getHandle(), 1.0f);
    EXPECT_FLOAT_EQ(attack->desire, 0.65f);
    // The shot was stamped with the current clock, so 31 seconds later it is one second outside
    // the window.
    world->gameClock += 31000;
    EXPECT_FALSE(controller->holdsLiveReaction()) << "the window is 30 s";
}

TEST_F(BaseAISensingTest, aimedShotsNeedWitsAndAChanceAndTheLegRuleWins) {
    Creature* foe = Creature::create(2, Vector3(50, 0, 70));
    Creature* gun = Creature::create(0, Vector3());
    Creature* foeGun = Creature::create(0, Vector3());
    actor->hand = gun->getHandle();
    foe->hand = foeGun->getHandle();
    brain->currentTarget = foe->getHandle();
    // The next three checks each fail one condition alone: a chance of 49 with enough
    // intelligence, intelligence 4 with a chance of 90, and then a passed roll with both
    // sufficient.
    actor->sheet.stats[Stats::Intelligence] = 9;
    EXPECT_EQ(brain->chooseAimedLocation(49), "");
    actor->sheet.stats[Stats::Intelligence] = 4;
    EXPECT_EQ(brain->chooseAimedLocation(90), "");
    actor->sheet.stats[Stats::Intelligence] = 9;
    actor->passesRoll = true;
    EXPECT_EQ(brain->chooseAimedLocation(90), "") << "a passed check aims at nothing";
    actor->passesRoll = false;

    // Arm (far, outranged), eyes-or-head (clever, sure) and leg (the foe hits harder than we last) all apply.
    foeGun->range = 30.0f;
    foeGun->damage = 40;
    // The side of the leg may vary between calls, so the choice is repeated and either leg is
    // accepted, but no other location.
    for (int i = 0; i < 20; ++i) {
        const String location = brain->chooseAimedLocation(90);
        EXPECT_TRUE(location == "Left Leg" || location == "Right Leg") << location.c_str();
    }
    // Without the foe's damage the leg rule no longer applies. The foe also comes closer, to a
    // distance of 10, and the actor's intelligence drops to 6, yet some location must still be
    // named.
    foeGun->damage = 0;
    foe->setWorldPosition(Vector3(50, 0, 60));
    actor->sheet.stats[Stats::Intelligence] = 6;
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(brain->chooseAimedLocation(90).empty()) << "otherwise any of the eight";
    }
}

TEST_F(BaseAISensingTest, aRepeatedMoveOrderIsNotPassedOn) {
    const Vector3 there(60, 0, 50);
    EXPECT_TRUE(brain->orderMove(there, false, 0.0f, 1.0f));
    EXPECT_FALSE(brain->orderMove(there, false, 0.0f, 1.0f));
    EXPECT_EQ(brain->repeatedMoves, 1);
    // Outside combat this order pushes the first one out of memory, which is why going back to the
    // first place is accepted on the next line.
    EXPECT_TRUE(brain->orderMove(Vector3(61, 0, 50), false, 0.0f, 1.0f));
    EXPECT_TRUE(brain->orderMove(there, false, 0.0f, 1.0f)) << "outside combat one order is remembered";
    EXPECT_EQ(brain->recentMoves.size(), 2u) << "the one kept and the new one";
    brain->highestDesire = 0.9f;
    brain->orderMove(Vector3(62, 0, 50), false, 0.0f, 1.0f);
    // The same pattern as before, one other order in between, is now refused because the longer
    // combat memory still holds the earlier place.
    EXPECT_FALSE(brain->orderMove(there, false, 0.0f, 1.0f)) << "in combat four are remembered";
}

TEST_F(BaseAISensingTest, waypointActionsWithoutADoorLogOnceAndUnknownActionsAreNamed) {
    class Post : public Entity {
    public:
        String getWaypointAction() override { return action; }
        String action;
    };
    auto* post = static_cast<Post*>(Entity::setUpNewEntity(new Post(), Entity::classType(), true));
    // This becomes node 0 and names the post as its entity, which is where the brain reads the
    // action from.
    controller->nodes.push_back(WaypointNode{Vector3(), Vector3(), {-1}, post->getHandle()});
    const struct {
        const char* action;
        const char* warning;
    } cases[] = {{"Open Door", "AI Couldnt find door to open"},
                 {"Close Door", "AI Couldnt find door to close"},
                 {"Dance", "Could not find AI Action: Dance"}};
    for (const auto& c : cases) {
        post->action = String(c.action);
        actor->setWaypointIndex(0);
        // A fresh capture for each action keeps the count at one, so a warning from an earlier row
        // cannot be taken for this one.
        testsupport::WarningCapture local;
        brain->performWaypointAction(true);
        EXPECT_EQ(local.count(), 1u) << c.action;
        EXPECT_TRUE(local.contains(c.warning)) << c.action;
    }
    // The post still holds the unknown action from the last row, so the brain would log a warning
    // here if it did not stop at the busy character first.
    actor->idle = false;
    testsupport::WarningCapture busy;
    brain->performWaypointAction(true);
    EXPECT_EQ(busy.count(), 0u) << "a busy character does nothing";
}

TEST_F(BaseAISensingTest, standingUpBeforeAMoveAndRunningWhileSneaking) {
    Creature* foe = Creature::create(2, Vector3(50, 0, 70.25f));
    Creature* gun = Creature::create(0, Vector3());
    gun->range = 20.0f;
    actor->hand = gun->getHandle();
    const struct {
        const char* name;
        bool standing, suppressed, targetAlive, seen;
        float targetAt, points, range, distance;
        bool expected;
    } cases[] = {
        {"already standing", true, false, true, true, 20, 5, 20, 6, false},
        {"suppressed", false, true, true, true, 20, 5, 20, 6, false},
        {"no live target", false, false, false, true, 20, 5, 20, 4, true},
        {"target within 5", false, false, true, true, 4.5f, 5, 20, 4, true},
        {"fresh and close-range", false, false, true, true, 20, 8, 3, 4, true},
        {"a long move", false, false, true, true, 20, 5, 20, 6, true},
        {"a short move", false, false, true, true, 20, 5, 20, 4, false},
        {"no move, target seen", false, false, true, true, 20, 10, 20, 0, false},
        {"no move, unseen, full points", false, false, true, false, 20, 10, 20, 0, true},
        {"no move, unseen, spent", false, false, true, false, 20, 9, 20, 0, false},
    };
    // Some rows form pairs that differ in one value: a move of 6 against 4 decides whether
    // standing up pays, and 10 points against 9 decides it for a brain that neither moves nor sees
    // its target.
    for (const auto& c : cases) {
        actor->standing = c.standing;
        brain->suppressed = c.suppressed;
        foe->alive = c.targetAlive;
        // The 0.25 covers the two radii: a targetAt of 4.5 puts the foe at z 54.75, which leaves a
        // gap of 4.5 and so falls within 5.
        foe->setWorldPosition(Vector3(50, 0, 50 + c.targetAt + 0.25f));
        actor->unseen = c.seen ? EntityHandle() : foe->getHandle();
        actor->points = c.points;
        gun->range = c.range;
        brain->currentTarget = foe->getHandle();
        EXPECT_EQ(brain->standUpIfNeeded(c.distance), c.expected) << c.name;
    }

    EXPECT_TRUE(brain->canRun());
    actor->sneaking = true;
    EXPECT_FALSE(brain->canRun());
    // The actor is still sneaking, so the perk alone turns the answer around.
    actor->sheet.perks[13] = 1;
    EXPECT_TRUE(brain->canRun()) << "the sneak-running perk";
}

TEST_F(BaseAISensingTest, sneakingUsesTheSkillOnTheCharacterItself) {
    EXPECT_FALSE(brain->trySneak()) << "a brain that may not sneak";
    EXPECT_TRUE(actor->commands.empty());
    brain->useSneak = true;
    actor->sneakWorks = false;
    EXPECT_FALSE(brain->trySneak()) << "noticed";
    // A failed attempt still sends its command, while the refusal before it sent none.
    ASSERT_EQ(actor->commands.size(), 1u);
    EXPECT_EQ(actor->commands[0].opcode, NetCommand::UseSkillOn);
    actor->sneakWorks = true;
    EXPECT_TRUE(brain->trySneak());
    EXPECT_TRUE(brain->trySneak()) << "already hidden";
    // Three tries were allowed but two commands were sent: the last found the actor already hidden
    // and returned true without using the skill again.
    EXPECT_EQ(actor->commands.size(), 2u);
}

TEST_F(BaseAISensingTest, vehiclesAreIgnoredByDummiesAndLargeCreatures) {
    Creature* car = Creature::create(2, Vector3(40, 0, 50));
    const struct {
        const char* nature;
        const char* size;
        bool standing;
    } cases[] = {{"Dummy", "medium", true}, {"Default", "large", true}};
    for (const auto& c : cases) {
        brain->nature = String(c.nature);
        actor->size = String(c.size);
        const std::uint32_t before = world->getRandom().seed;
        brain->onVehicleApproach(car->getHandle());
        // An unchanged seed shows that the brain turned away before drawing for a dodge, not
        // merely that the draw came out against moving.
        EXPECT_EQ(world->getRandom().seed, before) << c.nature << " " << c.size;
        EXPECT_TRUE(brain->recentMoves.empty());
    }
    brain->nature = String("Default");
    actor->size = String("medium");
    brain->onVehicleApproach(car->getHandle());
    // Comparing with the fixture's seed of 99 works because the two ignored approaches above made
    // no draws.
    EXPECT_NE(world->getRandom().seed, 99u) << "a medium creature draws its dodge";
}

}  // namespace
