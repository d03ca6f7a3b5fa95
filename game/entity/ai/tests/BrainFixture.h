/*
 * The doubles meet through handles: the brain is attached to one Body, puts its questions to the
 * Boss as its controller, targets a second Body and finds the Gun in the first one's hand. A test
 * writes their public fields, lets the brain decide or runs one operation, then reads the counters
 * and lists the calls left behind. Most orders are only recorded and change nothing else; posture
 * and burrowing are the state that really moves. The AI table is global, so SetUp fills it before
 * the brain is made and TearDown resets it for the next test.
 */
#pragma once
// A brain between test doubles: a character, its target and a commander whose
// every answer the test sets, on a World with two hostile players, and the AI
// table the starter data ships. The brain's own shot estimate is scripted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/map/tests/MapTestScene.h"
#include "game/core/GameData.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/ai/BaseAI.h"
#include "game/net/NetCommand.h"
#include "game/world/Player.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/WarningCapture.h"

namespace braintest {

/// A weapon in a hand: its range is set by the test.
class Gun : public Entity {
public:
    static Gun* create() { return static_cast<Gun*>(Entity::setUpNewEntity(new Gun(), Entity::classType(), true)); }
    bool isWeapon() override { return weapon; }
    // The same range holds for every target, so whether a shot reaches depends only on this field
    // and the distance between the bodies.
    float getRange(EntityHandle) override { return range; }
    bool canFire() override { return true; }
    float range = 20.0f;
    // Set to false, the entity stays in the hand but no longer passes as a weapon.
    bool weapon = true;
};

/// A character whose answers the test sets; its orders are recorded.
class Body : public Entity {
public:
    /// Registered at the position (world units), a 2 x 8 x 2 box centred under it, filed in the map.
    static Body* create(std::int32_t player, const Vector3& at) {
        auto* body = static_cast<Body*>(Entity::setUpNewEntity(new Body(), Entity::classType(), true));
        body->playerIndex = player;
        body->place(at);
        // Equal middling values give every body the same start; a test that depends on a stat
        // writes it into sheet afterwards.
        body->sheet.stats[Stats::Intelligence] = 6;
        body->sheet.stats[Stats::Perception] = 6;
        return body;
    }
    // Can be called again to move a body. For (50, 0, 50) the corner is (49.75, 0, 49.75), which
    // is cell (199, 0, 199), and the far corner is (201, 8, 201). The box is thus half a unit wide
    // around the position. The cells are updated last because they depend on both corners.
    void place(const Vector3& at) {
        setWorldPosition(at);
        drawingOffset = Vector3(-0.25f, 0.0f, -0.25f);
        const Vector3 corner = at + drawingOffset;
        position = Integer3(static_cast<std::int32_t>(corner.x * 4.0f), static_cast<std::int32_t>(corner.y * 4.0f),
                            static_cast<std::int32_t>(corner.z * 4.0f));
        farCorner = position + Integer3(2, 8, 2);
        updateMapCells();
    }
    bool isActor() override { return true; }
    bool isAlive() override { return alive; }
    bool isHidden() override { return hidden; }
    bool lineOfSightTo(EntityHandle) override { return sees; }
    const Attributes& getAttributes() override { return sheet; }
    float getInjuryFraction() override { return injury; }
    // The three posture questions compare one string, so at most one is true. A word other than
    // Stand, Crouch or Prone makes all three false.
    bool isStanding() override { return posture == "Stand"; }
    bool isCrouching() override { return posture == "Crouch"; }
    bool isProne() override { return posture == "Prone"; }
    String getPosture() override { return String(posture.c_str()); }
    // Goes down one step per call, Stand to Crouch to Prone. A prone body stays prone, but the
    // call still counts in lowered.
    void lowerPosture(bool) override {
        ++lowered;
        posture = posture == "Stand" ? "Crouch" : "Prone";
    }
    // The reverse path, Prone to Crouch to Stand. A standing body stays standing and the call is
    // still counted.
    void raisePosture(bool) override {
        ++raised;
        posture = posture == "Prone" ? "Crouch" : "Stand";
    }
    // There is room for every posture at every place, so the map never forbids a change of posture
    // in these tests.
    bool canStandAt(const Vector3&, std::int32_t) override { return true; }
    bool canCrouchAt(const Vector3&, std::int32_t) override { return true; }
    bool canLieAt(const Vector3&, std::int32_t) override { return true; }
    String getRaceType() override { return String("Human"); }
    bool isMoving() override { return moving; }
    bool hasPath() override { return path; }
    bool isIdle() override { return idle; }
    bool canMove() override { return mobile; }
    bool canActInTurn() override { return true; }
    // Only counts. moving and path keep their values, so a test that wants the body at rest
    // afterwards clears them itself.
    void stopMoving(bool) override { ++stops; }
    EntityHandle getActiveHandItem() override { return hand; }
    std::int32_t getCurrentHand() override { return 0; }
    // Separate from the Gun's own canFire, which is always true: clearing fires stops the body
    // from shooting while the weapon still reports itself ready.
    bool canFireActiveWeapon() override { return fires; }
    // The call is counted whatever code it answers, so a failed reload can be told from one that
    // was not tried.
    ActionResult reload() override {
        ++reloads;
        ActionResult r;
        r.code = reloadCode;
        return r;
    }
    // Records the slot but leaves hand as it is; the weapon is still the active item after a
    // successful answer.
    ActionResult unequipHand(std::int32_t slot) override {
        unequipped.push_back(slot);
        ActionResult r;
        r.code = unequipCode;
        return r;
    }
    // Always succeeds, and the active item does not change.
    ActionResult swapHands(std::int32_t) override {
        ++swaps;
        ActionResult r;
        r.code = 0;
        return r;
    }
    float getBestHealing() override { return healing; }
    // Answers the same amount as getBestHealing and leaves injury alone, so a healed body still
    // reports its old wound.
    float useBestHealing() override {
        ++healsUsed;
        return healing;
    }
    float tendWounds() override {
        ++tended;
        return healing;
    }
    bool isBurrowed() override { return burrowed; }
    // Unlike the orders that are only recorded, this one takes effect, and isBurrowed answers the
    // new value at once.
    void setBurrowed(bool in) override { burrowed = in; }
    // Keeps the target in call order and answers the scripted shot. The target is not touched, so
    // it stays alive until a test says otherwise.
    HitChance attackEntity(EntityHandle target, std::int32_t) override {
        attacks.push_back(target);
        return shot;
    }
    // Counts the call without touching any points: getActionPoints goes on answering 10 and the
    // fraction stays 1, and addActionPoints only sums into pointsAdded.
    void refillActionPoints(bool) override { ++pointsCleared; }
    void addActionPoints(float amount) override { pointsAdded += amount; }
    float getActionPoints() override { return 10.0f; }
    float getActionPointFraction() override { return 1.0f; }
    bool isOnOverwatch() override { return overwatch; }
    bool isImmobile(bool) override { return immobile; }
    // One field answers both alarm questions, so the same class can play the alarm and the body
    // that may raise it.
    bool isAlarm() override { return alarm; }
    bool canRaiseAlarm(EntityHandle) override { return alarm; }
    // Only the second handle is kept, as that is the entity being used. The result is useCode,
    // which starts as kNothing, so a test that needs another outcome sets it.
    ActionResult useEntity(EntityHandle, EntityHandle target) override {
        used.push_back(target);
        ActionResult r;
        r.code = useCode;
        return r;
    }
    void executeCommand(const NetCommand& command) override { commands.push_back(command); }
    Vector3 getAttackDirection() override { return attackedFrom; }
    // By default the base class decides; with allowsItems set, every item is accepted with code 0.
    ActionResult checkItemAllowed(EntityHandle item, std::int32_t hand) override {
        if (!allowsItems) return Entity::checkItemAllowed(item, hand);
        ActionResult r;
        r.code = 0;
        return r;
    }

    Attributes sheet;
    bool alive = true;
    bool hidden = false;
    bool sees = true;
    float injury = 0.0f;
    std::string posture = "Stand";
    bool moving = false;
    bool path = false;
    bool idle = true;
    bool mobile = true;
    bool fires = true;
    std::int32_t reloadCode = 0;
    std::int32_t unequipCode = 0;
    float healing = 0.0f;
    bool burrowed = false;
    bool overwatch = false;
    bool immobile = false;
    bool allowsItems = false;
    /// An alarm a brain may raise; using anything answers the code.
    bool alarm = false;
    std::int32_t useCode = ActionResult::kNothing;
    Vector3 attackedFrom;
    EntityHandle hand;
    // What an attack reports back. It is separate from ScriptedBrain's estimate, which the brain
    // sees before firing, though both start at 60 with no failures, so a test can make forecast
    // and result differ.
    HitChance shot = [] {
        HitChance h;
        h.failures = 0;
        h.chance = 60;
        return h;
    }();
    std::vector<EntityHandle> attacks;
    std::vector<std::int32_t> unequipped;
    std::vector<EntityHandle> used;
    std::vector<NetCommand> commands;
    int lowered = 0;
    int raised = 0;
    int stops = 0;
    int reloads = 0;
    int swaps = 0;
    int healsUsed = 0;
    int tended = 0;
    int pointsCleared = 0;
    float pointsAdded = 0.0f;
};

/// The brain's commander: every question the brain asks it is a field.
class Boss : public Entity {
public:
    static Boss* create() { return static_cast<Boss*>(Entity::setUpNewEntity(new Boss(), Entity::classType(), true)); }
    std::int32_t getAggression() override { return aggression; }
    // The answer is built from moveType on each call, so a test can change the type between two
    // decisions.
    String getControllerType() override { return String(moveType.c_str()); }
    std::int32_t getMoveTypePriority() override { return priority; }
    // Both reaction questions share one field, so they can never disagree.
    bool checkReactions() override { return reacting; }
    bool holdsLiveReaction() override { return reacting; }
    std::int64_t getTimeSinceDamaged(EntityHandle) override { return sinceDamaged; }
    bool isPositionAllowed(EntityHandle, const Vector3&, bool) override { return allowed; }
    // The point is written even when the wish is 0, so a caller has to judge by the returned value
    // and not by the point. chooseMoveTarget works the same way.
    float findFleePoint(EntityHandle, Vector3& point) override {
        point = fleePoint;
        return fleeWish;
    }
    void sayTaunt(EntityHandle, std::int32_t kind) override { taunts.push_back(kind); }
    // Any asker gets the same threat, whatever its position or side.
    EntityHandle findNearestThreat(EntityHandle, bool) override { return threat; }
    float getThreatLevel(EntityHandle) override { return 0.1f; }
    float chooseMoveTarget(EntityHandle, Vector3& target) override {
        target = moveTarget;
        return moveWish;
    }
    float getPauseTime(EntityHandle) override { return 2.0f; }
    // The text argument is ignored: the corpse set by the test is the answer for every request.
    EntityHandle findNearestCorpse(EntityHandle, const String&) override { return corpse; }

    std::int32_t aggression = 5;
    std::string moveType = "Stationary";
    std::int32_t priority = 5;
    bool reacting = false;
    std::int64_t sinceDamaged = -1;
    bool allowed = true;
    Vector3 fleePoint;
    float fleeWish = 0.0f;
    std::vector<std::int32_t> taunts;
    EntityHandle threat;
    Vector3 moveTarget;
    float moveWish = 0.0f;
    EntityHandle corpse;
};

/// A brain whose shot estimate the test writes.
class ScriptedBrain : public BaseAI {
public:
    static ScriptedBrain* create() { return Entity::createOfClass<ScriptedBrain>(BaseAI::classType(), true); }
    // Replaces the calculation from distance, sight and skill, so a decision can be tested at an
    // exact chance without arranging the scene for it.
    HitChance estimateShot() override { return estimate; }
    /// One of the demeanour operations the table bound, called as a decision calls it.
    float run(Demeanour::Operation operation) { return (this->*operation)(1.0f); }
    HitChance estimate = [] {
        HitChance h;
        h.failures = 0;
        h.chance = 60;
        return h;
    }();
};

/// A hit estimate: chance, problem byte (failure bits 0 to 7) and flag byte (bits 8 to 15).
inline HitChance estimateOf(std::uint8_t chance, std::uint8_t problems, std::uint8_t flags) {
    HitChance h;
    h.chance = chance;
    // The flag byte is widened to int before the shift, so no bit is lost: problems 0x04 with
    // flags 0x01 gives 0x0104.
    h.failures = static_cast<std::uint16_t>(problems | (flags << 8));
    return h;
}

/// The starter data's AI table: six natures, eleven events, ten demeanours.
inline void setStarterAiTable() {
    GameData& data = gameData();
    // Clears what an earlier test may have left before the lists are filled.
    data.resetForTests();
    data.natures = {String("Aggressive"), String("Guard"),  String("Coward"),
                    String("Wanderer"),   String("Animal"), String("RepairBot")};
    data.events = {String("seeTarget"), String("hearCombat"), String("tookDamage"),  String("allyHurt"),
                   String("allyDied"),  String("seeCorpse"),  String("alarm"),       String("caughtThief"),
                   String("lowHealth"), String("seeTrap"),    String("overrideFlee")};
    data.demeanours = {String("Attack"),         String("MoveFlee"),       String("MoveCover"),
                       String("MoveWander"),     String("MiscAssistHeal"), String("MiscEatCorpse"),
                       String("MiscLayTrap"),    String("MiscDisarmTrap"), String("MiscTriggerAlarm"),
                       String("MiscInvestigate")};
    // Ten numbers, one per demeanour in the order of the list above, so MoveWander has 3 and
    // MoveFlee 0.
    data.startingDemeanours = {2, 0, 1, 3, 0, 0, 0, 0, 0, 1};
    // One row per event and one column per demeanour, both in list order. The ninth row is
    // lowHealth, and its second column gives MoveFlee 9. A name added to either list needs its row
    // or column here too.
    data.demeanoursVersusEvents = {
        {8, 1, 3, 0, 0, 0, 0, 0, 4, 2}, {2, 0, 1, 0, 0, 0, 0, 0, 1, 8}, {7, 4, 6, 0, 0, 0, 0, 0, 2, 1},
        {6, 1, 3, 0, 8, 0, 0, 0, 2, 2}, {5, 5, 4, 0, 0, 2, 0, 0, 3, 1}, {1, 2, 1, 0, 0, 6, 0, 0, 2, 6},
        {4, 2, 3, 0, 0, 0, 0, 0, 0, 7}, {6, 0, 0, 0, 0, 0, 0, 0, 5, 3}, {0, 9, 6, 0, 3, 0, 0, 0, 0, 0},
        {0, 1, 1, 0, 0, 0, 0, 7, 0, 2}, {0, 10, 3, 0, 0, 0, 0, 0, 0, 0}};
    // Rows are natures and columns demeanours: the last row is RepairBot, whose fifth value, 10,
    // belongs to MiscAssistHeal.
    data.demeanoursVersusNatures = {{9, 1, 3, 2, 1, 0, 2, 1, 2, 4}, {6, 2, 6, 0, 3, 0, 1, 2, 8, 6},
                                    {1, 9, 7, 3, 1, 0, 0, 0, 4, 2}, {3, 3, 2, 9, 1, 0, 0, 0, 1, 3},
                                    {7, 4, 1, 6, 0, 8, 0, 0, 0, 5}, {1, 5, 3, 2, 10, 0, 0, 3, 1, 2}};
}

class BrainTest : public ::testing::Test {
protected:
    void SetUp() override {
        setStarterAiTable();
        world->players.resize(3);
        // Resizing leaves the players without their numbers, so each is given the index of its own
        // slot.
        for (std::int32_t i = 0; i < 3; ++i) world->players[static_cast<std::size_t>(i)].index = i;
        world->players[1].setControlType(Player::Computer);
        world->players[2].info.team = 2;
        // The hostility is entered once for each direction, so each side regards the other as an
        // enemy.
        world->setRelation(-10, 1, 2);
        world->setRelation(-10, 2, 1);
        boss = Boss::create();
        actor = Body::create(1, Vector3(50.0f, 0.0f, 50.0f));
        // The target stands 20 units along z, exactly the Gun's default range, and the actor is
        // turned towards it below. A test that wants it out of reach moves it or shortens the
        // range.
        target = Body::create(2, Vector3(50.0f, 0.0f, 70.0f));
        gun = Gun::create();
        actor->hand = gun->getHandle();
        actor->orientation.setLookAlong(Vector3(0.0f, 0.0f, 1.0f));
        brain = ScriptedBrain::create();
        // Brain and body must point at each other, as each looks up the other through its own
        // attached handle.
        brain->attached = actor->getHandle();
        actor->attached = brain->getHandle();
        brain->controller = boss->getHandle();
        brain->nature = String("Aggressive");
        brain->needsNewPosition = false;
        // The commander names the same entity the brain already targets, so a test starts without
        // a reason to switch.
        boss->threat = target->getHandle();
        brain->currentTarget = target->getHandle();
        brain->targetRating = 1.0f;
        // A fixed seed makes decisions that draw random numbers come out the same on every run.
        world->getRandom().seed = 7;
    }
    void TearDown() override { gameData().resetForTests(); }

    /// The destination of the brain's last move order; (0, 0, 0) without one.
    Vector3 lastOrder() const { return brain->recentMoves.empty() ? Vector3() : brain->recentMoves.back().to; }

    // The world outlives TearDown, as members are destroyed after it. The pointers below are plain
    // references that the fixture does not delete.
    worldtest::ScopedWorld world;
    testsupport::WarningCapture warnings;
    Boss* boss = nullptr;
    Body* actor = nullptr;
    Body* target = nullptr;
    Gun* gun = nullptr;
    ScriptedBrain* brain = nullptr;
};

}  // namespace braintest
