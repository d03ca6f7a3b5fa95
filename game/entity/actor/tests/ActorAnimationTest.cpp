/*
 * Drives one actor's animation state through its public calls and checks which sequence plays,
 * what action and posture are stored, and what the end of a sequence leads to. The fixture gives
 * the actor a sprite with named, short sequences, a call such as setAction or setPosture starts
 * one, and playOut steps the animation until its end has been handled. Because the sequence that
 * plays depends on what the sprite holds, each test lists its sequences before it acts. The tables
 * run several cases on the same actor, so each case first sets the fields that the case before it
 * may have changed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/map/tests/MapTestScene.h"
#include "game/core/WeaponMode.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/unusable/CombatFX.h"
#include "game/world/MissionFile.h"
#include "game/world/World.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using namespace actornames;
using persisttest::SequenceSpec;

/// An item held in a hand: its "Item Type" and its current firing mode.
class HeldItem : public persisttest::Recorder {
public:
    // Returns null when the World refuses the item, after deleting it, so a caller that needs the
    // item should assert on the result. On success the World holds the item and tests refer to it
    // by handle.
    static HeldItem* make(const char* type, const char* animation, float range = 1.0f) {
        auto* item = new HeldItem();
        item->initDefaults();
        if (!theWorld->registerEntity(item)) {
            delete item;
            return nullptr;
        }
        // The qualifier is needed because Recorder has a function named itemType that hides the
        // field of the same name.
        item->Entity::itemType = String(type);
        item->mode.animationName = String(animation);
        item->mode.maximumRange = range;
        return item;
    }
    HeldItem() : Recorder(Recorder::itemType()) {}
    // Hands out the item's own mode by reference, so whatever make wrote into it is what the actor
    // reads when it builds a sequence name or chooses a death variant.
    WeaponMode& getCurrentWeaponMode() override { return mode; }
    WeaponMode mode;
};

// Supplies a living, standing actor with 10 hit points and 10 of 20 action points. Tests change
// from this state, so a different posture or fewer points here would alter the results they
// expect.
class ActorAnimationTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        actor = Actor::createRegistered();
        actor->status.hitPoints = 10;
        actor->sheet.current.derived[Derived::MaxActionPoints] = 20;
        actor->status.actionPoints = 10.0f;
        actor->posture = kStand;
        actor->displayName = "Tester";
    }

    /// Gives the actor a sprite holding the sequences (and "default").
    void giveSprite(std::vector<SequenceSpec> sequences) {
        PersistTest::giveSprite(*actor, "sprites/actor.spr", std::move(sequences));
    }
    // Copies the name into a std::string, so a later sequence change can't affect a value a test
    // has already taken.
    std::string playing() const { return std::string(actor->sequenceName.c_str()); }
    /// Steps the animation until the current sequence has ended and its end is handled.
    void playOut() {
        // A change of generation marks that the end was handled and another sequence was set or
        // the state moved on. The limit of 64 steps keeps a sequence that never ends from hanging
        // the test; in that case the loop just stops and the expectations after it fail.
        const std::uint32_t generation = actor->sequenceGeneration;
        for (int i = 0; i < 64 && actor->sequenceGeneration == generation; ++i) actor->advanceAnimation();
    }

    Actor* actor = nullptr;
};

// Running is a standing gait: asked to run while crouched or prone, the actor plays the walk of
// that posture, stores Walk and loses its running flag. Standing, it plays StandRun, stores Run
// and keeps the flag.
TEST_F(ActorAnimationTest, runningBelowStandingPlaysAndStoresAWalk) {
    const struct {
        const String& posture;
        const char* sequence;
        const String& stored;
        std::uint8_t running;
    } cases[] = {
        {kCrouch, "CrouchWalk", kWalk, 0},
        {kProne, "ProneWalk", kWalk, 0},
        {kStand, "StandRun", kRun, 1},
    };
    // CrouchRun is in the sprite on purpose. The crouched case must choose CrouchWalk by rule, not
    // because the running sequence is missing.
    giveSprite({{"CrouchWalk", {0, 1}}, {"CrouchRun", {0, 1}}, {"ProneWalk", {0, 1}}, {"StandRun", {0, 1}}});
    for (const auto& c : cases) {
        actor->posture = c.posture;
        // Set again for each case, since a crouched or prone run clears it.
        actor->running = 1;
        actor->setAction(kRun);
        EXPECT_EQ(playing(), c.sequence) << c.sequence;
        EXPECT_EQ(actor->currentAction, c.stored) << c.sequence;
        EXPECT_EQ(actor->running, c.running) << c.sequence;
        EXPECT_EQ(actor->posture, c.posture) << "a move is no posture step";
    }
}

// A sequence name is built as posture, action, item type, firing mode. With a Rifle in Burst mode,
// Attack is tried as StandAttackRifleBurst, StandAttackRifle, StandAttackBurst and StandAttack, in
// that order. If none exists the actor goes to its resting action, which is looked up with the
// item form too: StandRifle wins over Stand. The log gets no line for a fallback among the four
// forms, one when the resting action steps in, and two when that fails as well.
TEST_F(ActorAnimationTest, theSequenceFallsBackThroughFourFormsThenToTheRestingAction) {
    HeldItem* rifle = HeldItem::make("Rifle", "Burst");
    ASSERT_NE(rifle, nullptr);
    // Slot 0 is the hand the item type and mode are read from here; without the rifle the first
    // three forms could not be told apart from the bare one.
    actor->equipment.edit()[0] = rifle->getHandle();
    const struct {
        const char* name;
        std::vector<SequenceSpec> sequences;
        bool turret;
        const char* played;  // empty: nothing could be played
        const String& stored;
        int logLines;
    } cases[] = {
        {"every form",
         {{"StandAttackRifleBurst", {1}}, {"StandAttackRifle", {1}}, {"StandAttackBurst", {1}}, {"StandAttack", {1}}},
         false,
         "StandAttackRifleBurst",
         kAttack,
         0},
        {"no mode form",
         {{"StandAttackRifle", {1}}, {"StandAttackBurst", {1}}, {"StandAttack", {1}}},
         false,
         "StandAttackRifle",
         kAttack,
         0},
        {"no item forms", {{"StandAttackBurst", {1}}, {"StandAttack", {1}}}, false, "StandAttackBurst", kAttack, 0},
        {"the bare form", {{"StandAttack", {1}}, {"StandRifle", {1}}}, false, "StandAttack", kAttack, 0},
        {"resting instead", {{"StandRifle", {1}}, {"Stand", {1}}}, false, "StandRifle", String(), 1},
        {"a live turret arms instead", {{"StandArmed", {1}}, {"Stand", {1}}}, true, "StandArmed", kArmed, 1},
        {"nothing at all", {}, false, "", String(), 2},
    };
    int spriteNumber = 0;
    for (const auto& c : cases) {
        // The turret case differs from the others just in its item type. It rests in Armed
        // instead, and that action is stored.
        actor->itemType = c.turret ? "GunTurret01" : "Human";
        std::vector<SequenceSpec> sequences = c.sequences;
        // Every sprite gets a "default" sequence, which keeps playing when no form could be set.
        // That is why the last case expects "default" where its table entry is blank.
        sequences.push_back({"default", {0}});
        // The map keeps a sprite once loaded: each case has its own file.
        const std::string path = "sprites/fallback" + std::to_string(++spriteNumber) + ".spr";
        writeSprite(path, sequences);
        ASSERT_TRUE(actor->setSprite(String(path.c_str())));
        // Opened after setSprite, so that messages from loading the sprite don't enter the count.
        testsupport::WarningCapture warnings;
        actor->setAction(kAttack);
        EXPECT_EQ(playing(), c.played[0] != 0 ? c.played : "default") << c.name;
        EXPECT_EQ(actor->currentAction, c.stored) << c.name;
        EXPECT_EQ(warnings.count(), static_cast<std::size_t>(c.logLines)) << c.name;
        // The warning names the fullest form that was asked for, not the last one tried, so it
        // reads the same in all three failing cases.
        if (c.logLines > 0) {
            EXPECT_TRUE(warnings.contains("Sequence:StandAttackRifleBurst could not be set for entity:Tester"))
                << c.name;
        }
    }
}

// Once the posture is Death, setAction leaves posture, action, hold time and sequence as they are.
// Asking for Death again is refused too, so a second death can't restart the animation or replace
// the stored variant.
TEST_F(ActorAnimationTest, aDeadActorKeepsEverythingWhateverItIsAskedToDo) {
    // Both a standing and a death sequence for Walk exist, so an action that slipped through would
    // have something to play and would show up.
    giveSprite({{"StandWalk", {0, 1}}, {"DeathWalk", {0, 1}}});
    actor->posture = kDeath;
    actor->currentAction = kExplode;
    actor->actionHoldUntil = 5.0f;
    actor->setSequence(String("default"));
    for (const String* action : {&kWalk, &kStand, &kDeath, &kRun}) {
        actor->setAction(*action, kFire);
        EXPECT_EQ(actor->posture, kDeath);
        EXPECT_EQ(actor->currentAction, kExplode);
        EXPECT_EQ(actor->actionHoldUntil, 5.0f);
        EXPECT_EQ(playing(), "default");
    }
}

// The second argument of setAction is the variant: the posture becomes Death, the variant becomes
// the current action, and the two together name the sequence, here DeathExplode. The actor counts
// as not alive at once, while makeDead and sequenceDone are checked once the animation has run
// out.
TEST_F(ActorAnimationTest, deathStoresTheVariantAndPlaysIt) {
    giveSprite({{"DeathExplode", {0, 1}}});
    actor->setAction(kDeath, kExplode);
    EXPECT_EQ(actor->posture, kDeath);
    EXPECT_EQ(actor->currentAction, kExplode);
    EXPECT_EQ(playing(), "DeathExplode");
    EXPECT_FALSE(actor->isAlive());
    playOut();
    EXPECT_EQ(actor->makeDead, 1);
    EXPECT_EQ(actor->sequenceDone, 1);
    EXPECT_EQ(actor->nextEngineThink, 0.0f) << "a finished death thinks no more";
}

TEST_F(ActorAnimationTest, aDeathLeavesABloodPoolInAGameGoneOnFromASaveButNotWhileOneLoads) {
    // saveGameMode stays set for the whole of a game loaded from a save; only
    // the load itself keeps the saved pool instead of making another.
    giveSprite({{"DeathWalk", {0, 1}}});
    // Declared inside the test, so the World's pointer to it has to be cleared again before the
    // test returns.
    worldtest::RecordingHandler handler;
    world->handler = &handler;
    world->gameSettings.violenceLevel = 2;
    const struct {
        const char* name;
        bool savedGame;
        bool loading;
        int pools;
    } cases[] = {
        {"a game never saved", false, false, 1},
        {"a game loaded from a save", true, false, 1},
        {"while the save loads", true, true, 0},
    };
    for (const auto& c : cases) {
        // Each case needs a new body, because a dead actor ignores further actions and the
        // fixture's actor could die just once.
        Actor* body = Actor::createRegistered();
        PersistTest::giveSprite(*body, "sprites/actor.spr", {{"DeathWalk", {0, 1}}});
        body->status.hitPoints = 10;
        body->posture = kStand;
        const entityfiles::FlagScope mode(saveGameMode, c.savedGame);
        // The optional lets the read scope open in one case and stay open through the whole death.
        // The pool is made when the sequence ends, so a scope closed right after setAction would
        // not cover that moment.
        std::optional<WorldStateReadScope> reading;
        if (c.loading) reading.emplace();
        body->setAction(kDeath, String());
        // The same stepping as playOut, written out because playOut works on the fixture's actor
        // and not on this body.
        const std::uint32_t generation = body->sequenceGeneration;
        for (int i = 0; i < 64 && body->sequenceGeneration == generation; ++i) body->advanceAnimation();
        ASSERT_EQ(body->sequenceDone, 1) << c.name;
        int pools = 0;
        for (std::size_t slot = 1; slot < world->table().size(); ++slot) {
            Entity* entity = world->lookup(world->handleOfSlot(slot));
            // Without its sprite the pool goes again at once: made is what counts.
            if (dynamic_cast<CombatFX*>(entity) == nullptr) continue;
            ++pools;
            // Pools of this case are taken out and flushed, otherwise the next case would count
            // them again.
            if (!entity->deleted) entity->remove();
        }
        world->flushDeletedEntities();
        EXPECT_EQ(pools, c.pools) << c.name;
    }
    world->handler = nullptr;
}

// Shows where each death variant starts. Without a violent killer 19 damage gives none and 20
// gives Bighole, while a violent killer needs just 1. Four rounds turn Bighole into Riddled and
// Melt into Cutinhalf. At violence level 1 a human gets no variant and a robot does, though not in
// multiplayer; at level 2 multiplayer makes no difference to the Bighole case.
TEST_F(ActorAnimationTest, violentDeathVariantsFollowTheViolenceLevelAndTheGame) {
    constexpr int kHuman = 0;
    constexpr int kRobot = 20;
    // The two ranges sit on either side of the limit for energy weapons: 5.0 melts the victim and
    // 4.9 cuts it in half.
    HeldItem* longGun = HeldItem::make("Laser", "Single", 5.0f);
    HeldItem* shortGun = HeldItem::make("Torch", "Single", 4.9f);
    const struct {
        const char* name;
        int violence;
        bool multiplayer;
        int race;
        int rounds;
        int damage;
        const char* type;
        bool violent;
        HeldItem* weapon;
        const char* variant;
    } cases[] = {
        {"violent killer, 1 damage, one round", 2, false, kHuman, 1, 1, "normal", true, nullptr, "Bighole"},
        {"not violent, little damage", 2, false, kHuman, 1, 19, "normal", false, nullptr, ""},
        {"20 damage", 2, false, kHuman, 1, 20, "normal", false, nullptr, "Bighole"},
        {"4 rounds", 3, false, kHuman, 4, 1, "normal", false, nullptr, "Riddled"},
        {"violence 1, human", 1, false, kHuman, 5, 50, "normal", true, nullptr, ""},
        {"violence 1, robot", 1, false, kRobot, 5, 50, "normal", true, nullptr, "Riddled"},
        {"violence 1, robot, multiplayer", 1, true, kRobot, 5, 50, "normal", true, nullptr, ""},
        {"violence 2, multiplayer", 2, true, kHuman, 1, 50, "normal", false, nullptr, "Bighole"},
        {"explode", 2, false, kHuman, 1, 50, "explode", false, nullptr, "Explode"},
        {"electrical", 2, false, kHuman, 1, 50, "electrical", false, nullptr, "Electrify"},
        {"fire", 2, false, kHuman, 1, 50, "fire", false, nullptr, "Fire"},
        {"energy, long range", 2, false, kHuman, 3, 50, "energy", false, longGun, "Melt"},
        {"energy, long range, 4 rounds", 2, false, kHuman, 4, 50, "energy", false, longGun, "Cutinhalf"},
        {"energy, short range", 2, false, kHuman, 1, 50, "energy", false, shortGun, "Cutinhalf"},
    };
    for (const auto& c : cases) {
        world->gameSettings.violenceLevel = c.violence;
        world->multiplayer = c.multiplayer ? 1 : 0;
        actor->sheet.current.traits[Traits::Race] = c.race;
        // The weapon is not an argument of selectDeathType; it is taken from the last hit, so it
        // must be in place before the call. Rows without a weapon write a null handle to drop the
        // one from an earlier row.
        actor->lastHit.weapon = c.weapon != nullptr ? c.weapon->getHandle() : EntityHandle();
        EXPECT_EQ(actor->selectDeathType(c.rounds, c.damage, String(c.type), c.violent), String(c.variant)) << c.name;
    }
    world->multiplayer = 0;
}

// When a fall ends, the actor gets up for 2 action points, so 10 become 8. With 1 point it can't
// pay, keeps the point and goes on lying in the matching Fallen action. Lying actors try again at
// the end of their own sequence, but an unconsciousTime of -1 keeps them down even with 10 points.
TEST_F(ActorAnimationTest, aFallenActorGetsUpWhenItCanPayForIt) {
    const struct {
        const char* name;
        const String& ended;
        float points;
        float unconsciousTime;
        const String& then;
        float pointsAfter;
    } cases[] = {
        {"fallen back, paid", kFallback, 10.0f, 0.0f, kGetupback, 8.0f},
        {"fallen forward, paid", kFallforward, 10.0f, 0.0f, kGetupforward, 8.0f},
        {"fallen back, too tired", kFallback, 1.0f, 0.0f, kFallenback, 1.0f},
        {"lying, paid", kFallenforward, 10.0f, 0.0f, kGetupforward, 8.0f},
        {"lying until woken", kFallenback, 10.0f, -1.0f, kFallenback, 10.0f},
    };
    giveSprite({{"StandFallback", {0, 1}},
                {"StandFallforward", {0, 1}},
                {"StandFallenback", {0, 1}},
                {"StandFallenforward", {0, 1}},
                {"StandGetupback", {0, 1}},
                {"StandGetupforward", {0, 1}}});
    world->turnMode = 1;  // points are paid in turn-based play
    for (const auto& c : cases) {
        actor->setAction(c.ended);
        // Points and unconscious time are written after setAction, so the end of the sequence
        // works from exactly these values, whatever the start of the action did.
        actor->status.actionPoints = c.points;
        actor->unconsciousTime = c.unconsciousTime;
        playOut();
        EXPECT_EQ(actor->currentAction, c.then) << c.name;
        EXPECT_FLOAT_EQ(actor->status.actionPoints, c.pointsAfter) << c.name;
        EXPECT_EQ(actor->unconsciousTime, c.unconsciousTime) << c.name;
    }
    world->turnMode = 0;
}

// A tippable actor gets its own sprite whichever path is passed, and the call still answers
// success. Callers can't tell from the result that another sprite was set; spritePath shows it.
TEST_F(ActorAnimationTest, aTippableActorAlwaysGetsTheTippableSprite) {
    writeSprite("sprites/critters/HolloxTippable.spr", {{"default", {0}}});
    writeSprite("sprites/other.spr", {{"default", {0}}});
    actor->isTippable = 1;
    EXPECT_TRUE(actor->setSprite(String()));
    EXPECT_EQ(actor->spritePath, "sprites/critters/HolloxTippable.spr");
    EXPECT_TRUE(actor->setSprite("sprites/other.spr"));
    EXPECT_EQ(actor->spritePath, "sprites/critters/HolloxTippable.spr");
    EXPECT_EQ(actor->standHeight, 12) << "the height of the sprite's box";
}

// A sprite that can't be loaded is no failure for the caller: setSprite answers true, the earlier
// sprite stays in use, and the requested path is noted in debugText. Code that must know has to
// compare spritePath.
TEST_F(ActorAnimationTest, aMissingSpriteKeepsThePreviousOneAndSaysSo) {
    giveSprite({});
    EXPECT_TRUE(actor->setSprite("sprites/missing.spr"));
    EXPECT_EQ(actor->spritePath, "sprites/actor.spr");
    EXPECT_NE(std::string(actor->debugText.c_str()).find("not set by race: sprites/missing.spr"), std::string::npos);
}

// Standing to prone passes through crouching. Posture and action change when a transition starts,
// not when it ends, so the actor is already crouched while StandCrouch plays. The end of each
// transition starts the next step, and the last one leads to the resting action.
TEST_F(ActorAnimationTest, aPostureChangeAcrossTwoStepsPlaysBothTransitionsThenRests) {
    giveSprite({{"StandCrouch", {0, 1}}, {"CrouchProne", {0, 1}}, {"ProneBreathe", {0, 1}}});
    actor->setPosture(kProne);
    EXPECT_EQ(playing(), "StandCrouch");
    EXPECT_EQ(actor->posture, kCrouch);
    EXPECT_EQ(actor->currentAction, kCrouch);
    playOut();
    EXPECT_EQ(playing(), "CrouchProne");
    EXPECT_EQ(actor->posture, kProne);
    playOut();
    EXPECT_EQ(playing(), "ProneBreathe");
    EXPECT_EQ(actor->currentAction, kBreathe);
    EXPECT_TRUE(actor->isIdle());
}

TEST_F(ActorAnimationTest, aSecondStepWithoutRoomLeavesTheActorRestingNotStuck) {
    giveSprite({{"ProneCrouch", {0, 1}}, {"CrouchStand", {0, 1}}, {"CrouchBreathe", {0, 1}}});
    // One world unit is four map units, so (50, 1, 50) lies at (200, 4, 200) and the corners
    // enclose that point. With a height of 9 the standing box covers y from 4 to 13, and the tile
    // placed at y 10 to 11 cuts into it.
    actor->setWorldPosition(Vector3(50.0f, 1.0f, 50.0f));
    actor->position = Integer3(199, 4, 199);
    actor->farCorner = Integer3(201, 13, 201);
    actor->standHeight = 9;
    actor->forcePosture(kProne);
    // Room to crouch, none to stand.
    ASSERT_NE(maptest::placeTile(world->map, 1, {199, 10, 199}, {200, 11, 200}), nullptr);
    actor->setPosture(kStand);
    ASSERT_EQ(playing(), "ProneCrouch");
    // The second step is tried when the first transition ends, and there it finds no room. The
    // actor must then rest in the posture it reached; if it kept waiting for a CrouchStand that
    // never starts, it would count as busy from then on.
    playOut();
    EXPECT_EQ(actor->posture, kCrouch);
    EXPECT_EQ(playing(), "CrouchBreathe");
    EXPECT_TRUE(actor->isIdle());
    // A next think time above zero means the actor goes on thinking, unlike a finished death,
    // which sets it to 0.
    EXPECT_GT(actor->nextEngineThink, 0.0f);
}

// A selected stance of 1 is crouching. When an idle action ends and the posture differs from the
// selected stance, the transition starts directly, without putting a command in the queue.
TEST_F(ActorAnimationTest, anIdleActorReturnsToItsSelectedStance) {
    giveSprite({{"StandCrouch", {0, 1}}, {"StandFidget", {0, 1}}});
    actor->selectedStance = 1;
    actor->setAction(kFidget);
    playOut();
    EXPECT_EQ(playing(), "StandCrouch");
    EXPECT_EQ(actor->posture, kCrouch);
    EXPECT_TRUE(actor->actionQueue.empty());
}

// A standing actor reaches high or low depending on the target's height: 5 map units give
// Magichigh, 4 give Magiclow, and no target counts as high. A crouched actor has a single form.
// The suffix is for the sequence name alone; the stored action stays Magic, which code comparing
// actions relies on.
TEST_F(ActorAnimationTest, aManipulationIsPlayedHighOrLowAndStoredPlain) {
    giveSprite({{"StandMagichigh", {0, 1}}, {"StandMagiclow", {0, 1}}, {"CrouchMagic", {0, 1}}});
    persisttest::Recorder* crate = persisttest::Recorder::make();
    crate->position = Integer3(0, 0, 0);
    const struct {
        const char* name;
        const String& posture;
        int targetHeight;  // 0: no target
        const char* played;
    } cases[] = {
        {"no target", kStand, 0, "StandMagichigh"},
        {"a tall target", kStand, 5, "StandMagichigh"},
        {"a low target", kStand, 4, "StandMagiclow"},
        {"crouched", kCrouch, 4, "CrouchMagic"},
    };
    for (const auto& c : cases) {
        actor->posture = c.posture;
        // The crate's near corner is at 0, so the far corner's y is its height.
        crate->farCorner = Integer3(2, c.targetHeight, 2);
        // setAction looks the target up in pendingUseTarget, so the handle must be written first,
        // and cleared for the case without a target.
        actor->pendingUseTarget = c.targetHeight > 0 ? crate->getHandle() : EntityHandle();
        actor->setAction(kMagic);
        EXPECT_EQ(playing(), c.played) << c.name;
        EXPECT_EQ(actor->currentAction, kMagic) << c.name;
    }
}

// A sequence without frames ends as soon as it is set, and handling that end sets a resting
// sequence that ends at once too. The chain has to be cut off, with the depth counter back at 0
// and a later think scheduled; otherwise the calls would nest until the stack ran out.
TEST_F(ActorAnimationTest, sequencesThatEndAtOnceDoNotChainWithoutEnd) {
    // Content whose resting sequences have no frames at all.
    giveSprite({{"Stand", {}}, {"StandBreathe", {}}});
    actor->setAction(String());
    EXPECT_EQ(actor->sequenceEndDepth, 0);
    EXPECT_GT(actor->nextEngineThink, 0.0f) << "it tries again at a later think";
}

// The classes are not exclusive. Climbup is both moving and climbing while Climb is climbing
// alone, and getting up still counts as knocked down. Ready covers idle, moving and climbing, so
// Attack, Crouch and Magic belong to no class and block a new action.
TEST_F(ActorAnimationTest, actionClassesAnswerFromTheStoredAction) {
    const struct {
        const char* action;
        bool idle, moving, climbing, down, ready;
    } cases[] = {
        {"", true, false, false, false, true},
        {"Fidget", true, false, false, false, true},
        {"Burrowed", true, false, false, false, true},
        {"Walk", false, true, false, false, true},
        {"Climbup", false, true, true, false, true},
        {"Climb", false, false, true, false, true},
        {"Attack", false, false, false, false, false},
        {"Fallback", false, false, false, true, false},
        {"Fallenback", false, false, false, true, false},
        {"Getupforward", false, false, false, true, false},
        {"Crouch", false, false, false, false, false},
        {"Magic", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        // Writing the field is enough: the answers follow the stored action, and no sequence has
        // to be playing.
        actor->currentAction = String(c.action);
        EXPECT_EQ(actor->isIdle(), c.idle) << c.action;
        EXPECT_EQ(actor->isMoving(), c.moving) << c.action;
        EXPECT_EQ(actor->isClimbing(), c.climbing) << c.action;
        EXPECT_EQ(actor->isKnockedDown(), c.down) << c.action;
        EXPECT_EQ(actor->isReadyForAction(), c.ready) << c.action;
    }
}

}  // namespace
