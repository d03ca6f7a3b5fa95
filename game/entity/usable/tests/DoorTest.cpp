// Usable objects and doors: the stored flag, uses and their answers, keys,
// switches and lock picks, closing over a doorway, sensor, auto-close, trap
// and laser doors, explosions, sounds and the binary form.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/map/tests/MapTestScene.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/actor/ActorSounds.h"
#include "game/entity/actor/tests/ActorItemsFixture.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/combat/Messages.h"
#include "game/entity/unusable/Breakable.h"
#include "game/entity/unusable/Physics.h"
#include "game/entity/usable/Door.h"
#include "game/entity/usable/Usable.h"
#include "game/entity/usable/tests/UseOrder.h"
#include "game/entity/usable/tests/UsingCharacter.h"
#include "game/world/MissionTally.h"
#include "game/world/Player.h"
#include "game/world/tests/UnitFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using persisttest::Recorder;
using usabletest::useOrder;

/// A character whose brain the test decides.
class DoorUser : public Actor {
public:
    static DoorUser* make() { return usabletest::makeUser<DoorUser>(); }
    bool hasBrain() override { return brain; }
    bool lineOfSightTo(EntityHandle) override { return true; }
    // Stays false unless a test sets it. A true value takes the path for computer characters,
    // which may close a door over an occupied doorway where a character without a brain is
    // refused.
    bool brain = false;
};

/// A switch or a key with a tag: what a use may name as its second entity.
class Tool : public Entity {
public:
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override { return setUpNewEntity(new Tool(), *this, registered); }
        String getClassName() override { return String("DoorTestTool"); }
        std::int32_t getClassFlags() override { return 0; }
    };
    // Built on the first call and kept for the whole run. SetUp registers this same object and
    // getClassType returns it, so every Tool shares one class type however many tests run.
    static Type& type() {
        static Type t;
        return t;
    }
    // Creates the tool registered, because a use passes its second entity by handle. The tag is
    // what the door compares with its own: a key tagged "gate" fits a door tagged "gate", one
    // tagged "cellar" does not.
    static Tool* make(bool isSwitchTool, const char* tag = "") {
        auto* tool = static_cast<Tool*>(type().create(true));
        tool->switchTool = isSwitchTool;
        tool->setTagName(String(tag));
        return tool;
    }
    ClassType& getClassType() override { return type(); }
    bool isSwitch() override { return switchTool; }
    // The opposite of isSwitch, so a tool is exactly one of the two, and changing switchTool flips
    // both answers together.
    bool isKey() override { return !switchTool; }
    // A key is an item a character can carry.
    bool isCollectable() override { return !switchTool; }
    bool isUnique() override { return true; }
    std::int32_t getCount() override { return 1; }
    bool switchTool = false;
};

// Records sounds instead of playing them. An entry pairs the owner key with the file name, a space
// and the preset, for example (0, "sound/game/lockRattle.wav 6"). Position and the bool argument
// are dropped, so no test can check them.
class DoorSoundLog : public ActorSoundOutput {
public:
    void play3D(std::int32_t owner, const String& name, const Vector3&, bool, std::int32_t preset) override {
        played.emplace_back(owner, std::string(name.c_str()) + " " + std::to_string(preset));
    }
    std::vector<std::pair<std::int32_t, std::string>> played;
};

class DoorTest : public itemtest::ActorItemsTest {
protected:
    // The base fixture goes first because the players are made in its world. The class lookup
    // keeps Tool from being registered again by every later test in the same run. The former sound
    // output is kept so that TearDown can put it back.
    void SetUp() override {
        ActorItemsTest::SetUp();
        if (findEntityClassIndex(String("DoorTestTool")) < 0) registerEntityClass(&Tool::type());
        worldtest::makePlayers(*world, 3, {1});
        previous = setActorSoundOutput(&sounds);
    }
    // The log is a member of the fixture and dies with it, so the former output has to be restored
    // here or the global pointer would dangle into the next test.
    void TearDown() override {
        setActorSoundOutput(previous);
        ActorItemsTest::TearDown();
    }
    /// A closed door 2 x 3 world units wide, half a unit deep, its corner at the position.
    Door* door(const Vector3& at = Vector3(10.0f, 0.0f, 10.0f)) {
        Door* d = Door::createRegistered();
        d->setWorldPosition(at);
        // The box is counted in quarter units: a door at (10, 0, 10) gets the corner (40, 0, 40)
        // and the far corner (48, 12, 42). The cast cuts off fractions, so positions should be
        // multiples of 0.25. The box must be complete before updateMapCells enters it in the map,
        // and start comes last, once the door is in place.
        d->position = Integer3(static_cast<std::int32_t>(at.x * 4), static_cast<std::int32_t>(at.y * 4),
                               static_cast<std::int32_t>(at.z * 4));
        d->farCorner = d->position + Integer3(8, 12, 2);
        d->updateMapCells();
        d->start();
        return d;
    }
    // The player must be one of those SetUp made, since the number indexes the player list
    // unchecked. The character is also added to that player's squad, so its index and the squad
    // agree.
    DoorUser* user(const Vector3& at, std::int32_t player = 1) {
        DoorUser* u = DoorUser::make();
        place(u, at);
        u->updateMapCells();
        u->playerIndex = player;
        world->players[static_cast<std::size_t>(player)].squad.push_back(u->getHandle());
        return u;
    }
    /// In the doorway of door().
    DoorUser* userInDoorway() { return user(Vector3(10.5f, 0.0f, 10.1f)); }
    // Without a second entity the door names itself as the second one, which is how these tests
    // express a use by bare hand.
    static ActionResult use(Door& d, Entity& by, Entity* second = nullptr) {
        return d.getDefaultAction(by.getHandle(),
                                  Entity::handleOption(second != nullptr ? second->getHandle() : d.getHandle()));
    }
    /// Rolls until the lock pick's outcome is the one wanted (a failure changes nothing but a sound).
    static ActionResult pickUntil(Door& d, Entity& by, bool success) {
        // Success here means that the kRefused bit is clear, so an answer such as kNotApplicable
        // also ends a wait for success. After 200 rolls the last result is returned whether it
        // fits or not, which is why callers still check the reason or code.
        ActionResult result;
        for (int i = 0; i < 200; ++i) {
            result = d.applySkill(by.getHandle(), String("lockpick"), 0);
            if (((result.code & Usable::kRefused) == 0) == success) break;
        }
        return result;
    }
    // Bit 0 of the flags means passable, so a door blocks while the bit is clear.
    bool blocks(const Door& d) const { return (d.flags & 1) == 0; }
    // Sets just the output half of the pair. Entities have one serialise method for both
    // directions, and the stream that is present decides whether it writes or, as in serialiseIn,
    // reads.
    static void serialiseOut(Entity& e, BOStream& out) {
        EntityBinaryStream pair;
        pair.output = &out;
        e.serialise(pair);
    }
    /// True when the stream stayed sound.
    static bool serialiseIn(Entity& e, const std::string& bytes) {
        BIStream in = persisttest::over(bytes);
        EntityBinaryStream pair;
        pair.input = &in;
        e.serialise(pair);
        return !in.failed();
    }

    DoorSoundLog sounds;
    ActorSoundOutput* previous = nullptr;
};

// ---- The usable base ------------------------------------------------------------------------

TEST_F(DoorTest, theReusableFlagRoundTripsAndATemplateWithoutItReadsTrue) {
    Usable* usable = Usable::createRegistered();
    // False is the telling value to store, because true is what a reader falls back to when the
    // flag is missing.
    usable->isReuseable = false;
    const std::string bytes = persisttest::written([&](BOStream& out) { serialiseOut(*usable, out); });
    Usable* copy = Usable::createRegistered();
    EXPECT_TRUE(serialiseIn(*copy, bytes));
    EXPECT_FALSE(copy->isReuseable);

    // A block written by a plain entity has no such key.
    Recorder* plain = Recorder::make();
    // The copy still holds false from the first half of the test. Reading true afterwards proves
    // that a missing key resets the flag instead of leaving the old value.
    const std::string block = persisttest::written([&](BOStream& out) { plain->writeStreamBlock(out); });
    BIStream in = persisttest::over(block);
    ASSERT_TRUE(copy->readStream(in, true));
    EXPECT_TRUE(copy->isReuseable);
    EXPECT_EQ(Usable::classType().getClassFlags(), 0) << "a bare usable object is never placed";
    EXPECT_EQ(Door::classType().getClassFlags(), Entity::ClassType::kPlaceable);
}

// The check for a character comes before any look at the lock, the state or the kind of door. Even
// a switch whose tag fits, which would otherwise work the door, gets the same answer and changes
// nothing.
TEST_F(DoorTest, aUserThatIsNoCharacterGets128WhateverTheState) {
    Recorder* thing = Recorder::make();
    Tool* button = Tool::make(true, "gate");
    const struct {
        const char* name;
        void (*set)(Door&);
    } cases[] = {
        {"closed", [](Door&) {}},
        {"locked",
         [](Door& d) {
             // Has to precede setLocked, which ignores a request to lock a door that is not
             // lockable. In the other order this case would silently test an unlocked door.
             d.lockable = true;
             d.setLocked(true);
         }},
        {"opened", [](Door& d) { d.setActive(true); }},
        {"laser", [](Door& d) { d.laserDoor = true; }},
        {"trap", [](Door& d) { d.trapDoor = true; }},
    };
    for (const auto& c : cases) {
        Door* d = door();
        d->setTagName(String("gate"));
        c.set(*d);
        // Taken after the case has been set up, since the "opened" case itself changes the state.
        const String before = d->stateName;
        EXPECT_EQ(use(*d, *thing).code, Usable::kNotACharacter) << c.name;
        EXPECT_EQ(use(*d, *thing, button).code, Usable::kNotACharacter) << c.name;
        EXPECT_EQ(d->stateName, before) << c.name;
    }
}

// ---- Use ------------------------------------------------------------------------------------

TEST_F(DoorTest, aUseOpensAndClosesAtOnceAndAClosedDoorBlocks) {
    Door* d = door();
    DoorUser* u = user(Vector3(10.0f, 0.0f, 9.5f));
    EXPECT_EQ(d->stateName, "Closed");
    EXPECT_TRUE(blocks(*d));
    EXPECT_TRUE(d->isUsable());
    EXPECT_TRUE(d->isDoor());

    ActionResult r = use(*d, *u);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.subject, d->getHandle());
    // Without a sprite the move ends at once.
    EXPECT_EQ(d->stateName, "Opened");
    EXPECT_TRUE(d->isOpen());
    EXPECT_TRUE(d->isActive());
    EXPECT_FALSE(blocks(*d));

    EXPECT_EQ(use(*d, *u).code, 0);
    EXPECT_EQ(d->stateName, "Closed");
    EXPECT_TRUE(d->isClosed());
    EXPECT_TRUE(blocks(*d));

    // About 28 units from the door, so distance alone is the reason for the refusal: the door is
    // closed and unlocked and would have opened for someone near.
    DoorUser* far = user(Vector3(30.0f, 0.0f, 30.0f));
    r = use(*d, *far);
    EXPECT_EQ(r.code, Usable::kRefused);
    EXPECT_EQ(r.reason, "badReachRange");
}

// The two directions differ. Locking depends on lockable and never sets it, while unlocking clears
// the lock and leaves lockable as it was, so the door can be locked again.
TEST_F(DoorTest, aScriptLocksOnlyALockableDoorAndAlwaysUnlocks) {
    Door* plain = door();
    ASSERT_FALSE(plain->lockable);
    plain->setLocked(true);
    EXPECT_FALSE(plain->isLocked());
    EXPECT_FALSE(plain->lockable) << "locking does not make it lockable";
    Door* lockable = door(Vector3(20.0f, 0.0f, 10.0f));
    lockable->lockable = true;
    lockable->setLocked(true);
    EXPECT_TRUE(lockable->isLocked());
    lockable->setLocked(false);
    EXPECT_FALSE(lockable->isLocked());
    EXPECT_TRUE(lockable->lockable);
}

TEST_F(DoorTest, aLockedDoorWithoutATagOpensOnlyByPickOrScript) {
    Door* d = door();
    d->lockable = true;
    d->setLocked(true);
    d->chanceToUnlock = 20;
    DoorUser* u = user(Vector3(10.0f, 0.0f, 9.5f));
    Tool* button = Tool::make(true);
    Tool* key = Tool::make(false);
    // Bare hand, switch and key all meet the same refusal on a door that was given no tag. The
    // state is checked after each try, so that one attempt cannot prepare the way for the next.
    for (Entity* second : {static_cast<Entity*>(nullptr), static_cast<Entity*>(button), static_cast<Entity*>(key)}) {
        const ActionResult r = use(*d, *u, second);
        EXPECT_EQ(r.code, Usable::kRefused);
        EXPECT_EQ(r.reason, "isLocked");
        EXPECT_TRUE(d->isLocked());
        EXPECT_EQ(d->stateName, "Closed");
    }
    // The chance is the skill less the door's difficulty, here 220 - 20 = 200. The highest rolls
    // fail even so, hence the repeated tries.
    u->sheet.current.skills[Skills::Lockpick] = 220;
    const ActionResult picked = pickUntil(*d, *u, true);
    EXPECT_EQ(picked.reason, "lockpickUnlocked");
    EXPECT_FALSE(d->isLocked());
    EXPECT_EQ(d->stateName, "Closed") << "picking opens the lock, not the door";

    // A script opens a locked door as it stands.
    Door* scripted = door(Vector3(20.0f, 0.0f, 10.0f));
    scripted->lockable = true;
    scripted->setLocked(true);
    // setActive does not ask about the lock. A script that wants a locked door to hold has to
    // check that itself.
    scripted->setActive(true);
    EXPECT_EQ(scripted->stateName, "Opened");
}

// A switch does in one use what a carried key needs two for: it unlocks and opens together, and it
// skips the reach check. The answer still gives "nowUnlocked" as its reason, though the door has
// opened as well.
TEST_F(DoorTest, aSwitchUnlocksAndOpensATaggedDoorInOneUseAndWorksALaserDoor) {
    Door* d = door();
    d->setTagName(String("gate"));
    d->lockable = true;
    d->setLocked(true);
    DoorUser* far = user(Vector3(30.0f, 0.0f, 30.0f));
    Tool* button = Tool::make(true, "gate");
    ActionResult r = use(*d, *far, button);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.reason, "nowUnlocked");
    EXPECT_FALSE(d->isLocked());
    EXPECT_EQ(d->stateName, "Opened") << "no reach needed from a switch";

    Door* laser = door(Vector3(20.0f, 0.0f, 10.0f));
    laser->laserDoor = true;
    // Opened first, so that a use by hand would have something to close if it had any effect. It
    // answers 0 with no reason and leaves the door open.
    laser->setActive(true);
    DoorUser* near = user(Vector3(20.0f, 0.0f, 9.5f));
    // The door's box spans x 20 to 22 and z 10 to 10.5. This character stands within it, while the
    // near one at z 9.5 is just in front, which is why only one of them dies when the door closes.
    DoorUser* inside = user(Vector3(20.5f, 0.0f, 10.1f));
    r = use(*laser, *near);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.reason.empty());
    EXPECT_EQ(laser->stateName, "Opened") << "by hand a laser door does nothing";
    EXPECT_FALSE(laser->canUseSkillOn(String("lockpick")));
    // The switch is tagged "gate" and this door was given no tag, yet the use works: a laser door
    // does not ask for a matching tag. Nor does it answer "doorBlocked" for the character in the
    // doorway, but closes over it.
    r = use(*laser, *far, button);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(laser->stateName, "Closed");
    EXPECT_FALSE(inside->isAlive()) << "cut through";
    EXPECT_TRUE(near->isAlive());
}

// What a key does depends on the tag and the state. A fitting key locks a closed, unlocked door
// and makes it lockable on the way, unlike setLocked. A key that does not fit counts as a plain
// use, so it opens an unlocked door.
TEST_F(DoorTest, aMatchingKeyLocksAClosedDoorAndAnotherKeyOpensIt) {
    Door* d = door();
    d->setTagName(String("gate"));
    DoorUser* u = user(Vector3(10.0f, 0.0f, 9.5f));
    Tool* match = Tool::make(false, "gate");
    Tool* other = Tool::make(false, "cellar");
    ActionResult r = use(*d, *u, match);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.reason, "nowLocked");
    EXPECT_TRUE(d->isLocked());
    EXPECT_TRUE(d->lockable);
    EXPECT_EQ(sounds.played.back(), std::make_pair(0, std::string("sound/game/lockRattle.wav 6")));

    d->setLocked(false);
    r = use(*d, *u, other);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(d->stateName, "Opened");

    // The key carried unlocks; unlocking by hand is a use of its own.
    d->setActive(false);
    d->lockable = true;
    d->setLocked(true);
    Tool* carried = Tool::make(false, "gate");
    // Carrying the key is enough: the use that follows names no second entity, and the door finds
    // the fitting key in the inventory.
    ASSERT_EQ(u->addToInventory(carried->getHandle(), 1, 0).code, 0);
    r = use(*d, *u);
    EXPECT_EQ(r.reason, "nowUnlocked");
    EXPECT_EQ(d->stateName, "Closed");
    EXPECT_EQ(sounds.played.back(), std::make_pair(0, std::string("sound/game/lockUnlocked.wav 6")));
}

// The user does not count as an obstacle to itself. The character in the doorway stays there for
// the rest of the test, so it is what blocks the outside user, and what the door closes over once
// that user has a brain.
TEST_F(DoorTest, closingOverTheDoorwayIsBlockedOnlyByOthersAndNeverForABrain) {
    Door* d = door();
    d->setActive(true);
    DoorUser* inDoorway = userInDoorway();
    EXPECT_EQ(use(*d, *inDoorway).code, 0) << "alone in the doorway";
    EXPECT_EQ(d->stateName, "Closed");

    d->setActive(true);
    DoorUser* outside = user(Vector3(10.0f, 0.0f, 9.5f));
    ActionResult r = use(*d, *outside);
    EXPECT_EQ(r.code, Usable::kRefused);
    EXPECT_EQ(r.reason, "doorBlocked");
    EXPECT_EQ(d->stateName, "Opened");

    outside->brain = true;
    EXPECT_EQ(use(*d, *outside).code, 0);
    EXPECT_EQ(d->stateName, "Closed");
}

TEST_F(DoorTest, aTrapDoorIsNotUsableAndDropsWhatStandsOnIt) {
    Door* d = door();
    d->trapDoor = true;
    EXPECT_FALSE(d->isUsable());
    EXPECT_TRUE(d->isTrapDoor());
    // The door is 12 quarter units high, so y 3 is exactly its top face: the character stands on
    // the door, not in it.
    DoorUser* onTop = user(Vector3(10.5f, 3.0f, 10.1f));
    // Gathers the live physics objects from the world's entity table. Removed ones can still have
    // a slot there and must be skipped, or the count would include them.
    const auto carriers = [&] {
        std::vector<Physics*> found;
        for (const auto& slot : world->table()) {
            if (auto* p = dynamic_cast<Physics*>(slot.entity); p != nullptr && !p->deleted) found.push_back(p);
        }
        return found;
    };
    d->setActive(true);
    EXPECT_EQ(d->stateName, "Opened");
    EXPECT_EQ(onTop->unconscious, 1);
    // Dropped when the opening starts and again when it ends.
    const std::vector<Physics*> made = carriers();
    // The door has no sprite, so the opening starts and ends inside the one setActive call. Both
    // drops have therefore happened by now, and each has made a carrier of its own.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->attached, onTop->getHandle());
    EXPECT_EQ(made[0]->physicsFlags,
              Physics::kCollide | Physics::kGravity | Physics::kCallerBit3 | Physics::kCallerBit4)
        << "it falls until it lands";
    EXPECT_EQ(made[0]->velocity, Vector3());
    EXPECT_TRUE(onTop->currentAction == "Fallback" || onTop->currentAction == "Fallforward" ||
                onTop->currentAction.empty());
    for (Physics* p : made) p->remove();
    EXPECT_TRUE(liveEntity(onTop->getHandle()) != nullptr) << "the fallen one is not the physics object's to remove";
}

// ---- Lock picking -----------------------------------------------------------------------------

TEST_F(DoorTest, aFailedPickNamesTheChanceAndAnUnpickableDoorRollsNothing) {
    DoorUser* u = user(Vector3(10.0f, 0.0f, 9.5f));
    // The skill is set to the difficulty plus the wanted chance, 39 or 40 against 30. This pins
    // the limit: a chance of 9 is hopeless and is named as such, 10 is the lowest that counts as a
    // real try.
    for (const auto& [chance, reason] : {std::pair<int, const char*>{9, "lockpickImpossible"}, {10, "lockpickFail"}}) {
        Door* d = door();
        d->lockable = true;
        d->setLocked(true);
        d->chanceToUnlock = 30;
        u->sheet.current.skills[Skills::Lockpick] = 30 + chance;
        ActionResult r;
        for (int i = 0; i < 200 && (r.code & Usable::kRefused) == 0; ++i) {
            // A lucky roll would open the lock: it is locked again for the next try.
            d->lockable = true;
            d->setLocked(true);
            // A successful pick replaces the difficulty with the margin of its roll, so it has to
            // be set back too. Otherwise later tries would no longer run at the chance under test.
            d->chanceToUnlock = 30;
            r = d->applySkill(u->getHandle(), String("lockpick"), 0);
        }
        EXPECT_EQ(r.code, Usable::kRefused) << chance;
        EXPECT_EQ(r.reason, reason) << chance;
        EXPECT_TRUE(d->isLocked());
    }
    Door* unpickable = door();
    unpickable->lockable = true;
    unpickable->setLocked(true);
    sounds.played.clear();
    // The seed moves with each roll, so an unchanged seed afterwards shows that neither the pick
    // nor the wrong skill drew a random number. The pick on the door without a difficulty still
    // plays one sound, the other skill none.
    const std::uint32_t seed = world->getRandom().seed;
    EXPECT_EQ(unpickable->applySkill(u->getHandle(), String("lockpick"), 0).code, Usable::kNothingToDo);
    EXPECT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(unpickable->applySkill(u->getHandle(), String("science"), 0).code, Usable::kNothingToDo);
    EXPECT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(world->getRandom().seed, seed) << "nothing rolled";

    // Tests the opposite gap: the difficulty is set but lockable is not. A good roll then gets
    // kNotApplicable and does not lock the door. A bad roll may come first, so the pick is
    // repeated.
    Door* notLockable = door();
    notLockable->chanceToUnlock = 20;
    u->sheet.current.skills[Skills::Lockpick] = 220;
    const ActionResult r = pickUntil(*notLockable, *u, true);
    EXPECT_EQ(r.code, Usable::kNotApplicable);
    EXPECT_FALSE(notLockable->isLocked());
}

TEST_F(DoorTest, theFirstSuccessfulPickGrantsNothingAndSetsTheFlagTheNextGrants) {
    Door* d = door();
    d->lockable = true;
    d->setLocked(true);
    d->chanceToUnlock = 30;
    DoorUser* u = user(Vector3(10.0f, 0.0f, 9.5f));
    // Gives a chance of 230 - 30 = 200, so nearly every roll succeeds and the test is about the
    // reward, not the luck.
    u->sheet.current.skills[Skills::Lockpick] = 230;
    ASSERT_FALSE(d->xpflag);
    ActionResult r = pickUntil(*d, *u, true);
    EXPECT_EQ(r.reason, "lockpickUnlocked");
    EXPECT_EQ(r.value, 0);
    EXPECT_TRUE(d->xpflag);
    EXPECT_EQ(sounds.played.back(), std::make_pair(0, std::string("sound/game/lockPick.wav 6")));

    r = pickUntil(*d, *u, true);
    EXPECT_EQ(r.reason, "lockpickLocked");
    EXPECT_EQ(r.value, 15);
    EXPECT_TRUE(d->isLocked());
    EXPECT_GE(d->chanceToUnlock, 10) << "the margin of the roll, at least 10";

    // Read before the pick, because the reward is measured by the difficulty the door had going
    // in. It is held between 15 and 150: a difficulty of 12 pays 15, 40 pays 40 and 180 pays 150.
    const std::int32_t difficulty = d->chanceToUnlock;
    r = pickUntil(*d, *u, true);
    EXPECT_EQ(r.reason, "lockpickUnlocked");
    EXPECT_EQ(r.value, std::max(15, std::min(difficulty, 150)));
}

// Guards the subtraction of difficulty from skill. 60 less the lowest 32-bit value is 2147483708,
// past the highest value of 2147483647. Wrapped around, it would turn negative and the easiest
// lock would be called impossible.
TEST_F(DoorTest, aLockDifficultyFarBelowZeroFromAFileMakesAnEasyPickNotAnImpossibleOne) {
    DoorUser* u = user(Vector3(10.0f, 0.0f, 9.5f));
    u->sheet.current.skills[Skills::Lockpick] = 60;
    int picked = 0;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        // A fixed seed for each try makes the twenty outcomes the same on every run. About one in
        // twenty rolls is expected to fail, so the limit of 15 leaves ample room.
        world->getRandom().seed = seed;
        Door* d = door();
        d->lockable = true;
        d->setLocked(true);
        d->chanceToUnlock = std::numeric_limits<std::int32_t>::min();
        const ActionResult r = d->applySkill(u->getHandle(), String("lockpick"), 0);
        EXPECT_NE(r.reason, "lockpickImpossible") << seed;
        if (r.reason == "lockpickUnlocked") ++picked;
    }
    EXPECT_GE(picked, 15) << "only a roll of 96 to 100 fails";
}

// ---- By themselves ------------------------------------------------------------------------------

TEST_F(DoorTest, anAutoCloseDoorStaysOpenWhenItsDoorwayIsTakenAndClosesOtherwise) {
    Door* d = door();
    d->autoClose = true;
    d->timeOpen = 2;
    // Must be set before the door opens, since the closing time is worked out at that moment: 1000
    // ms plus 2 seconds gives 3000.
    world->gameClock = 1000;
    d->setActive(true);
    EXPECT_EQ(static_cast<std::int64_t>(d->nextGameThink), 3000);
    DoorUser* inDoorway = userInDoorway();
    world->gameClock = 3000;
    d->update();
    EXPECT_EQ(d->stateName, "Opened");
    EXPECT_EQ(static_cast<std::int64_t>(d->nextGameThink), 0) << "cleared: it stays open";

    // World position, cell box and map cells are separate and must be moved together. The box is
    // again the position times four, 30 becoming 120. With the old cells kept, the character could
    // still be found in the doorway.
    inDoorway->setWorldPosition(Vector3(30.0f, 0.0f, 30.0f));
    inDoorway->position = Integer3(120, 0, 120);
    inDoorway->farCorner = Integer3(122, 8, 122);
    inDoorway->updateMapCells();
    // A blocked door gives up its closing time and does not try again by itself. Closing and
    // reopening starts a new wait, from 3000 to 5000.
    d->setActive(false);
    d->setActive(true);
    world->gameClock = 5000;
    d->update();
    EXPECT_EQ(d->stateName, "Closed");
}

TEST_F(DoorTest, aSensorDoorOpensForPassersByAndALockedOneLooksAgainEvery2_5Seconds) {
    Door* d = door();
    d->sensorOpen = true;
    // Sets the world's time in seconds and calls think directly, so no other entity acts and the
    // test can jump from one moment to another.
    const auto thinkAt = [&](float seconds) {
        world->nextTickTime = seconds;
        d->think();
    };
    DoorUser* passer = user(Vector3(30.0f, 0.0f, 30.0f));
    thinkAt(1.0f);
    EXPECT_EQ(d->stateName, "Closed");
    EXPECT_GT(d->sensorNextCheck, 1.5f) << "far away: the next look waits longer";
    // Changes the world position alone, leaving the box and map cells where they were. That the
    // door opens shows that the sensor measures from world positions.
    passer->setWorldPosition(Vector3(11.0f, 0.0f, 9.0f));
    thinkAt(10.0f);
    EXPECT_EQ(d->stateName, "Opened");
    passer->setWorldPosition(Vector3(30.0f, 0.0f, 30.0f));
    thinkAt(20.0f);
    EXPECT_EQ(d->stateName, "Closed");

    passer->setWorldPosition(Vector3(11.0f, 0.0f, 9.0f));
    // The passer is near again, so the lock is all that keeps the door shut. The look at 30 sets
    // the next to 32.5, a think at 31 is too early and changes nothing, and one at exactly 32.5
    // counts as due and sets 35.
    d->lockable = true;
    d->setLocked(true);
    thinkAt(30.0f);
    EXPECT_EQ(d->stateName, "Closed");
    EXPECT_FLOAT_EQ(d->sensorNextCheck, 32.5f);
    thinkAt(31.0f);
    EXPECT_FLOAT_EQ(d->sensorNextCheck, 32.5f);
    thinkAt(32.5f);
    EXPECT_FLOAT_EQ(d->sensorNextCheck, 35.0f);
    EXPECT_EQ(d->stateName, "Closed");
}

TEST_F(DoorTest, anExplosionBreaksABreakableDoorForGood) {
    Door* d = door();
    DoorUser* u = user(Vector3(10.0f, 0.0f, 9.5f));
    Breakable* bomb = Breakable::createRegistered();
    // The message carries just the weapon's handle, and the door reads the damage type from that
    // weapon. The club keeps its default type and so stands for any ordinary blow.
    bomb->baseDamageType = String("explode");
    Breakable* club = Breakable::createRegistered();
    CombatMessage hit;
    hit.weapon = bomb->getHandle();
    d->takeDamage(hit);
    EXPECT_EQ(d->stateName, "Closed") << "not breakable";

    d->canBreak = true;
    CombatMessage blow;
    blow.weapon = club->getHandle();
    d->takeDamage(blow);
    EXPECT_EQ(d->stateName, "Closed") << "only explosions";
    // The same message that did nothing before, so canBreak alone makes the difference. From here
    // on the door is final: a use answers 0 without effect, and setActive can neither open it nor
    // make it block again.
    d->takeDamage(hit);
    EXPECT_EQ(d->stateName, "Death");
    EXPECT_FALSE(blocks(*d));
    EXPECT_EQ(use(*d, *u).code, 0);
    d->setActive(true);
    d->setActive(false);
    EXPECT_EQ(d->stateName, "Death");
    EXPECT_FALSE(blocks(*d));
}

// ---- Sounds and the binary form ------------------------------------------------------------------

TEST_F(DoorTest, stateSoundsPlayUnderTheDoorsVoiceAndLockSoundsUnderNobody) {
    Door* d = door();
    DoorUser* u = user(Vector3(10.0f, 0.0f, 9.5f));
    sounds.played.clear();
    use(*d, *u);
    use(*d, *u);
    // State sounds are owned by a key derived from the door's handle, while the lock sounds below
    // have owner 0. A change that mixes up the two shows in the first half of the recorded pair.
    const std::int32_t key = entityVoiceKey(d->getHandle());
    EXPECT_GT(key, 77777);
    EXPECT_EQ(sounds.played, (std::vector<std::pair<std::int32_t, std::string>>{
                                 {key, "sound/game/doorMetalOpen.wav 6"}, {key, "sound/game/doorMetalClose.wav 6"}}));

    // For each of the four lock events, compares an ordinary set with the power door set, which
    // has electronic files of its own. A null file means silence: the power door has no sound for
    // event 2.
    const struct {
        const char* set;
        std::int32_t event;
        const char* file;
    } cases[] = {
        {"doorWood", 0, "lockRattle"},         {"powerDoor", 0, "electronicLockRattle"},
        {"doorWood", 1, "lockUnlocked"},       {"powerDoor", 1, "electronicLockUnlocked"},
        {"doorWood", 2, "lockPick"},           {"powerDoor", 2, nullptr},
        {"doorWood", 3, "lockElectronicPick"}, {"powerDoor", 3, "electronicLockPick"},
    };
    for (const auto& c : cases) {
        sounds.played.clear();
        d->soundType = String(c.set);
        d->playSoundEvent(c.event);
        if (c.file == nullptr) {
            EXPECT_TRUE(sounds.played.empty()) << c.set << " " << c.event;
        } else {
            ASSERT_EQ(sounds.played.size(), 1u) << c.set << " " << c.event;
            EXPECT_EQ(sounds.played[0], std::make_pair(0, "sound/game/" + std::string(c.file) + ".wav 6"));
        }
    }
    EXPECT_EQ(Door::soundSets().size(), 21u);
    EXPECT_EQ(d->getCurrentAction(), "Closed");
}

TEST_F(DoorTest, theBinaryFormKeepsEveryFieldAndRefusesAnotherVersion) {
    Door* d = door();
    // The fields are written directly, so no setter runs and the door does not move. lockable is
    // deliberately not set, since the reader has to derive it from locked.
    d->open = true;
    d->openOutwards = true;
    d->locked = true;
    d->chanceToUnlock = 44;
    d->autoClose = true;
    d->sensorOpen = true;
    d->sensorRange = 7.5f;
    d->timeOpen = 3;
    d->trapDoor = true;
    d->canBreak = true;
    d->laserDoor = true;
    d->soundType = String("doorVault");
    d->isReuseable = false;
    std::string bytes = persisttest::written([&](BOStream& out) { serialiseOut(*d, out); });
    Door* copy = Door::createRegistered();
    ASSERT_TRUE(serialiseIn(*copy, bytes));
    EXPECT_TRUE(copy->open);
    EXPECT_TRUE(copy->openOutwards);
    EXPECT_TRUE(copy->locked);
    EXPECT_TRUE(copy->lockable) << "a locked door is lockable";
    EXPECT_EQ(copy->chanceToUnlock, 44);
    EXPECT_TRUE(copy->autoClose);
    EXPECT_TRUE(copy->sensorOpen);
    EXPECT_FLOAT_EQ(copy->sensorRange, 7.5f);
    EXPECT_EQ(copy->timeOpen, 3);
    EXPECT_TRUE(copy->trapDoor);
    EXPECT_TRUE(copy->canBreak);
    EXPECT_TRUE(copy->laserDoor);
    EXPECT_EQ(copy->soundType, "doorVault");
    EXPECT_FALSE(copy->isReuseable);

    // The door's version comes first.
    bytes[0] = 2;
    Door* untouched = Door::createRegistered();
    // Has to exist before the read to catch its warning. The version is checked before any field
    // is taken over, so the refused door keeps its defaults.
    testsupport::WarningCapture warnings;
    EXPECT_FALSE(serialiseIn(*untouched, bytes));
    EXPECT_TRUE(warnings.contains("incorrect version"));
    EXPECT_FALSE(untouched->open);
    EXPECT_EQ(untouched->soundType, "doorMetal");
}

TEST_F(DoorTest, theFieldListForcesTheLockAndASavedGameResumesAMoveUnderWay) {
    Door* d = door();
    // With sequences to play, the opening takes time and the door can be saved halfway. Without
    // them it would be "Opened" as soon as setActive returned.
    giveSprite(*d, "sprites/door.spr", {{"OpeningIn", {0, 1, 2}}, {"OpenedIn", {2}}, {"ClosingIn", {2, 1, 0}}});
    // Sets a pair that setLocked would never produce, locked but not lockable, to show that
    // reading the field list repairs it.
    d->locked = true;
    d->lockable = false;
    d->soundType = String(Door::kPowerDoorSounds);
    std::string block = persisttest::written([&](BOStream& out) { d->writeStreamBlock(out); });
    Door* copy = Door::createRegistered();
    {
        BIStream in = persisttest::over(block);
        ASSERT_TRUE(copy->readStream(in, true));
    }
    EXPECT_TRUE(copy->lockable) << "a locked door is lockable";
    EXPECT_EQ(copy->soundType, "powerDoor") << "stored though never offered";

    d->setLocked(false);
    d->setActive(true);
    ASSERT_EQ(d->stateName, "Opening") << "the sequence shows the move";
    const auto roundTrip = [&](bool savedGame) {
        // The scope covers both writing and reading, so the two sides agree on whether this is a
        // saved game, and it restores the flag on leaving. start is called after the read, because
        // it picks the state from what was loaded.
        const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), savedGame);
        block = persisttest::written([&](BOStream& out) { d->writeStreamBlock(out); });
        Door* loaded = Door::createRegistered();
        BIStream in = persisttest::over(block);
        EXPECT_TRUE(loaded->readStream(in, true));
        loaded->start();
        return loaded;
    };
    // Moves on by one frame so that a resumed move, at frame 1, can be told from one that started
    // over at frame 0.
    d->advanceAnimation();
    ASSERT_EQ(d->sequenceFrame, 1);
    // Counted after the first door has reported its opening, so any rise from here on would come
    // from the load.
    const std::int32_t opened = world->tally.count(MissionEvent::DoorOpened);
    Door* continued = roundTrip(true);
    EXPECT_EQ(continued->stateName, "Opening");
    EXPECT_TRUE(continued->isActive());
    EXPECT_FALSE(blocks(*continued));
    EXPECT_EQ(continued->sequenceName, "OpeningIn");
    EXPECT_EQ(continued->sequenceFrame, 1) << "the move goes on from the frame it was saved at";
    EXPECT_EQ(world->tally.count(MissionEvent::DoorOpened), opened) << "a load opens nothing again";
    Door* placed = roundTrip(false);
    EXPECT_EQ(placed->stateName, "Opened") << "a mission starts from the stored flag";
    EXPECT_FALSE(blocks(*placed));
}

// ---- In a running World ------------------------------------------------------------------------

/// A floor with a wall across it from edge to edge; the one way through is a
/// door in the wall. The character starts west of the wall.
class DoorWorldTest : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        // In quarter units: the floor's top is at 8, world height 2, and the wall fills x 108 to
        // 110, world 27 to 27.5. Its two halves leave z 96 to 112 free, and the gate's box fills
        // precisely that gap.
        ASSERT_NE(maptest::placeTile(world->map, 1, {0, 6, 0}, {256, 8, 256}), nullptr);
        ASSERT_NE(maptest::placeTile(world->map, 2, {108, 8, 0}, {110, 40, 96}), nullptr);
        ASSERT_NE(maptest::placeTile(world->map, 2, {108, 8, 112}, {110, 40, 256}), nullptr);
        gate = Door::createRegistered();
        gate->setWorldPosition(Vector3(27.0f, 2.0f, 24.0f));
        gate->position = Integer3(108, 8, 96);
        gate->farCorner = Integer3(110, 40, 112);
        gate->updateMapCells();
        gate->start();
        walker = DoorUser::make();
        giveSprite(*walker, "sprites/walker.spr", usabletest::walkingSequences(), 3.0f);
        walker->playerIndex = 1;
        world->players[1].squad.push_back(walker->getHandle());
        walker->posture = actornames::kStand;
        walker->standHeight = 9;
        walker->setWorldPosition(Vector3(25.0f, 2.0f, 26.0f));
        // The box follows from position plus offset: x is (25 - 0.25) * 4 = 99 and z is (26 -
        // 0.25) * 4 = 103. It is nine cells high, the same as standHeight. Changing one of these
        // values means working out the others again.
        walker->drawingOffset = Vector3(-0.25f, 0.0f, -0.25f);
        walker->position = Integer3(99, 8, 103);
        walker->farCorner = walker->position + Integer3(2, 9, 2);
        walker->sheet.current.derived[Derived::MaxActionPoints] = 10;
        walker->status.actionPoints = 10.0f;
        walker->updateMapCells();
        world->turnMode = 0;
    }
    // The time is computed anew from the tick count instead of being added up, so rounding errors
    // do not pile up over hundreds of ticks. It is advanced after each tick, ready for the next.
    void ticks(int count) {
        for (int i = 0; i < count; ++i) {
            world->tick();
            ++world->tickCount;
            world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
        }
    }
    /// A move order east through the door, walked for a while.
    void walkEast() {
        walker->moveTo(Vector3(31.0f, 2.0f, 26.0f), false, 0.0f, 1.0f, 0);
        // Makes the walker due at once, so the order is taken up in the next tick instead of at
        // whatever time an earlier order left behind.
        walker->nextEngineThink = world->nextTickTime;
        ticks(600);
    }

    Door* gate = nullptr;
    DoorUser* walker = nullptr;
};

TEST_F(DoorWorldTest, aClosedDoorBarsTheWayAndAUseOrderOpensItForTheWalk) {
    walkEast();
    EXPECT_LT(walker->worldPosition().x, 27.0f) << "the closed door bars the only way";

    walker->executeCommand(useOrder(gate->getHandle()));
    walker->nextEngineThink = world->nextTickTime;
    // Steps one tick at a time and stops as soon as the gate is no longer closed, with 600 ticks
    // as the limit if the walker never gets there.
    for (int i = 0; i < 600 && gate->isClosed(); ++i) ticks(1);
    EXPECT_EQ(gate->stateName, "Opened");

    walkEast();
    EXPECT_GT(walker->worldPosition().x, 29.0f) << "through the open door";
}

TEST_F(DoorWorldTest, aBrainBlockedByTheClosedDoorOpensItAndWalksOn) {
    // Short steps: a step is tested where it ends, and the door is half a unit thick.
    giveSprite(*walker, "sprites/stroller.spr", usabletest::walkingSequences(), 0.25f);
    // Has to come before the lines below, which expect the player's controller and the walker's
    // attached brain to be there.
    world->players[1].setControlType(Player::Computer);
    auto* controller = dynamic_cast<Controller*>(world->players[1].controller.resolve());
    ASSERT_NE(controller, nullptr);
    auto* brain = dynamic_cast<BaseAI*>(liveEntity(walker->attached));
    ASSERT_NE(brain, nullptr);
    brain->controller = controller->getHandle();
    // Makes hasBrain answer yes. The attached AI entity alone is not enough, because DoorUser
    // answers from this field.
    walker->brain = true;

    walkEast();
    EXPECT_EQ(brain->blockObject, gate->getHandle()) << "the door was in its way";
    EXPECT_TRUE(gate->isOpen()) << "the brain opened it";
    // A second order gives the walker time to get through. x 29 lies well beyond the wall's far
    // face at 27.5, so passing it cannot be mistaken for standing in the doorway.
    walkEast();
    EXPECT_GT(walker->worldPosition().x, 29.0f) << "through the door it opened";
}

}  // namespace
