// Switches and science switches: what a use works and in which order, the
// refusals, keys, sounds, the science roll and its experience, two switches
// on one tag, the brain extractor, the binary form, and a use order given to
// a character in a running World. Power nodes: damage, healing and repair,
// sabotage and its experience, scripts parking them, and saved games.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/actor/ActorSounds.h"
#include "game/entity/actor/tests/ActorItemsFixture.h"
#include "game/entity/collectable/GenericItem.h"
#include "game/entity/combat/ChanceRoll.h"
#include "game/entity/usable/Door.h"
#include "game/entity/usable/PowerNode.h"
#include "game/entity/usable/Switch.h"
#include "game/entity/usable/tests/UseOrder.h"
#include "game/entity/usable/tests/UsingCharacter.h"
#include "game/world/MissionFile.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using testsupport::WarningCapture;
using usabletest::useOrder;

using SwitchUser = usabletest::SeeingUser;

/// Counts the uses that reach it and names the second entity of the last.
class UseCounter : public Entity {
public:
    // The entity class that create() and the registry work with. setUpNewEntity gets this type
    // together with the new object, so an instance made through create() is tied to the class name
    // registered in SetUp.
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override { return setUpNewEntity(new UseCounter(), *this, registered); }
        String getClassName() override { return String("SwitchTestCounter"); }
        std::int32_t getClassFlags() override { return 0; }
    };
    // One instance shared by registration, create() and getClassType(), so that all three refer to
    // the same type object.
    static Type& type() {
        static Type t;
        return t;
    }
    ClassType& getClassType() override { return type(); }
    // Stands in for whatever a switch works. The user's handle is ignored; the option carries a
    // packed entity handle, which optionHandle turns back into the switch that relayed the use.
    ActionResult getDefaultAction(EntityHandle, std::int32_t option) override {
        ++uses;
        second = optionHandle(option);
        return ActionResult();
    }
    int uses = 0;
    EntityHandle second;
};

// Takes the place of the sound output and keeps each sound as its owner's key plus one string, so
// a test can compare order, owner, looping and preset in a single check.
class MachineSoundLog : public ActorSoundOutput {
public:
    // Joins name, loop mark and preset: a looping hum with preset 6 becomes "name.wav loop 6", a
    // single sound "name.wav 6". The position is dropped, so no test here can check it.
    void play3D(std::int32_t owner, const String& name, const Vector3&, bool looping, std::int32_t preset) override {
        played.emplace_back(owner, std::string(name.c_str()) + (looping ? " loop " : " ") + std::to_string(preset));
    }
    std::vector<std::pair<std::int32_t, std::string>> played;
};

// Where lay() puts machines by default. The default user position differs only in z, 9.3 against
// 10.0, which keeps that user within reach.
const Vector3 kSwitchAt(10.0f, 0.0f, 10.0f);

// Fixture for switches: a world with players, a recording sound output, and builders that tag and
// start their entities. The builders for machines and users also place them on the map.
class SwitchTest : public itemtest::ActorItemsTest {
protected:
    void SetUp() override {
        ActorItemsTest::SetUp();
        // Registered only when the lookup finds nothing, because SetUp runs once per test and the
        // class may still be registered from an earlier one.
        if (findEntityClassIndex(String("SwitchTestCounter")) < 0) registerEntityClass(&UseCounter::type());
        worldtest::makePlayers(*world, 3, {1});
        // The previous output is kept for TearDown. The log is a member of this fixture, so
        // leaving it installed would let a later sound reach a destroyed object.
        previous = setActorSoundOutput(&sounds);
    }
    void TearDown() override {
        setActorSoundOutput(previous);
        ActorItemsTest::TearDown();
    }
    /// Puts a machine on the map, a unit wide, at the position.
    void lay(Entity& e, const Vector3& at = kSwitchAt) {
        e.setWorldPosition(at);
        // Map coordinates count four to a world unit, so 10.0 becomes 40 and the far corner 44.
        // Both corners have to be set before updateMapCells, which files the entity by them.
        e.position = Integer3(static_cast<std::int32_t>(at.x * 4), static_cast<std::int32_t>(at.y * 4),
                              static_cast<std::int32_t>(at.z * 4));
        e.farCorner = e.position + Integer3(4, 4, 4);
        e.updateMapCells();
    }
    // Builds a lever with a sequence for each of its four states. Passing false for started leaves
    // start() out, for tests that need a switch still in its unstarted state.
    Switch* lever(const char* tag, bool started = true) {
        Switch* s = Switch::createRegistered();
        giveSprite(*s, "sprites/lever.spr", {{"Closed", {0}}, {"Opening", {0}}, {"Opened", {0}}, {"Closing", {0}}});
        lay(*s);
        s->setTagName(String(tag));
        if (started) s->start();
        return s;
    }
    // Builds a science switch that is on. The difficulty is set before start(), and the explicit
    // setActive(true) comes last so that tests begin from a known state.
    ScienceSwitch* terminal(const char* tag, std::int32_t difficulty) {
        ScienceSwitch* s = ScienceSwitch::createRegistered();
        giveSprite(*s, "sprites/terminal.spr", {{"off", {0}}, {"Death", {0}}});
        lay(*s);
        s->setTagName(String(tag));
        s->scienceDifficulty = difficulty;
        s->start();
        s->setActive(true);
        return s;
    }
    // Makes a character in reach of the default machine position and adds it to the squad of
    // player 1, keeping playerIndex and the squad list in agreement.
    SwitchUser* user(const Vector3& at = Vector3(10.0f, 0.0f, 9.3f)) {
        SwitchUser* u = SwitchUser::make();
        place(u, at);
        u->updateMapCells();
        u->playerIndex = 1;
        world->players[1].squad.push_back(u->getHandle());
        return u;
    }
    // The counter is given no place on the map: a switch finds it by tag alone, so its distance
    // from the switch plays no part.
    UseCounter* counter(const char* tag) {
        auto* c = static_cast<UseCounter*>(UseCounter::type().create(true));
        c->setTagName(String(tag));
        c->start();
        return c;
    }
    Keys* key(const char* tag) {
        Keys* k = Keys::createRegistered();
        k->setTagName(String(tag));
        k->start();
        return k;
    }
    // Calls the default action directly with option 0, without an order or any walking, so the
    // result code comes straight from the machine.
    static ActionResult use(Entity& s, Entity& by) { return s.getDefaultAction(by.getHandle(), 0); }

    MachineSoundLog sounds;
    ActorSoundOutput* previous = nullptr;
};

TEST_F(SwitchTest, aUseTogglesTheSwitchAndWorksEveryOtherEntityOnItsTagButKeys) {
    Switch* s = lever("gate");
    Door* door = Door::createRegistered();
    door->setTagName(String("gate"));
    door->start();
    // Shares the tag with the switch and the door, so the relay meets it and has to pass it over.
    Keys* gateKey = key("gate");
    UseCounter* other = counter("elsewhere");
    SwitchUser* u = user();
    ASSERT_FALSE(s->isActive());

    ActionResult r = use(*s, *u);
    EXPECT_EQ(r.code, Usable::kDone);
    EXPECT_EQ(r.subject, s->getHandle());
    EXPECT_TRUE(s->isActive());
    EXPECT_EQ(s->sequenceName, "Opening");
    EXPECT_TRUE(door->isOpen()) << "the door shares the tag";
    EXPECT_EQ(other->uses, 0);
    EXPECT_TRUE(liveEntity(gateKey->getHandle()) != nullptr) << "the key is left alone";
    // A single advance ends the opening sequence, and the switch then moves on to its resting one.
    // The closing sequence below is ended through onExpired instead, so both ways of finishing are
    // covered.
    s->advanceAnimation();
    EXPECT_EQ(s->sequenceName, "Opened");

    r = use(*s, *u);
    EXPECT_EQ(r.code, Usable::kDone);
    EXPECT_FALSE(s->isActive());
    EXPECT_EQ(s->sequenceName, "Closing");
    EXPECT_TRUE(door->isClosed());
    s->onExpired();
    EXPECT_EQ(s->sequenceName, "Closed");
}

TEST_F(SwitchTest, theRefusalsComeInTheirOrderAndChangeNothing) {
    SwitchUser* u = user();
    SwitchUser* far = user(Vector3(30.0f, 0.0f, 30.0f));
    // An entity that is no character, used to reach the first check in the chain.
    UseCounter* notACharacter = counter("x");

    // This switch fails several checks at once: it has no tag and asks for a key nobody holds. The
    // code returned therefore shows which check ran first, as each following call passes one check
    // more than the last.
    Switch* untagged = lever("");
    untagged->keyTagName = String("missingKey");
    EXPECT_EQ(use(*untagged, *notACharacter).code, Usable::kNotACharacter);
    EXPECT_EQ(use(*untagged, *far).code, Usable::kOutOfReach);
    EXPECT_EQ(use(*untagged, *u).code, Usable::kNothingToDo) << "no tag comes before the key";

    // With a tag present and the user in reach, the key is the one thing still wanting. The
    // refusal must come before the toggle, or the switch would end up on.
    Switch* keyed = lever("vault");
    keyed->keyTagName = String("vaultKey");
    ActionResult r = use(*keyed, *u);
    EXPECT_EQ(r.code, Usable::kRefused);
    EXPECT_EQ(r.reason, "needKey");
    EXPECT_FALSE(keyed->isActive());

    WarningCapture warnings;
    Switch* unfiled = lever("lost", false);
    // The switch still holds its tag name, but the world no longer lists it there, so the search
    // by tag comes back empty. That case warns and returns the same code as a user who is no
    // character.
    world->removeTagName(String("lost"), unfiled->getHandle());
    const String before = unfiled->sequenceName;
    // Emptied here so that the check below sees only what this use plays.
    sounds.played.clear();
    EXPECT_EQ(use(*unfiled, *u).code, Usable::kNotACharacter);
    EXPECT_TRUE(warnings.contains("Found nothing to activate"));
    EXPECT_FALSE(unfiled->isActive());
    EXPECT_EQ(unfiled->sequenceName, before);
    EXPECT_TRUE(sounds.played.empty());

    // A key counts whether it lies in the inventory or sits in an equipment slot. Each pass makes
    // a new holder with its own key, so the second pass cannot succeed through the first one's.
    for (const bool equipped : {false, true}) {
        SwitchUser* holder = user();
        Keys* k = key("vaultKey");
        if (equipped) {
            holder->equipment.edit()[0] = k->getHandle();
        } else {
            ASSERT_EQ(holder->addToInventory(k->getHandle(), 1, 1).code, 0);
        }
        // Compared with the state before the use because the same switch serves both passes: the
        // first turns it on, the second turns it off again.
        const bool wasOn = keyed->isActive();
        EXPECT_EQ(use(*keyed, *holder).code, Usable::kDone) << equipped;
        EXPECT_NE(keyed->isActive(), wasOn) << equipped;
    }
}

TEST_F(SwitchTest, aSwitchAloneOnItsTagTogglesAndSoundsItsSet) {
    SwitchUser* u = user();
    // A sound type with the log entries expected for turning on and for turning off. An empty
    // string means that no sound may be played.
    struct Case {
        const char* type;
        std::string on;
        std::string off;
    };
    const Case cases[] = {
        {"terminalAccess", "sound/game/terminalAccessGranted.wav 6", "sound/game/terminalAccessDenied.wav 6"},
        {"switchLever", "sound/game/switchLeverOpen.wav 6", "sound/game/switchLeverClose.wav 6"},
        {"none", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        Switch* s = lever("alone");
        s->setSoundType(String(c.type));
        sounds.played.clear();
        EXPECT_EQ(use(*s, *u).code, Usable::kDone) << c.type;
        EXPECT_EQ(s->sequenceName, "Opening");
        // The second use comes while the opening sequence is still showing. It is accepted all the
        // same and turns the switch off, which gives the second sound.
        EXPECT_EQ(use(*s, *u).code, Usable::kDone) << c.type;
        std::vector<std::pair<std::int32_t, std::string>> expected;
        if (!c.on.empty()) {
            // Both sounds must belong to the voice key of the switch, not to that of the user, and
            // come in the order on, off.
            expected = {{entityVoiceKey(s->getHandle()), c.on}, {entityVoiceKey(s->getHandle()), c.off}};
        }
        EXPECT_EQ(sounds.played, expected) << c.type;
        // Takes this lever off the tag before the next pass. Otherwise the next lever would work
        // it too, and its toggles and sounds would mix with those under test.
        world->removeTagName(String("alone"), s->getHandle());
    }
    EXPECT_EQ(Switch::soundTypes().size(), 15u);
    EXPECT_EQ(Switch::soundTypes().front(), "none");
    EXPECT_EQ(Switch::createRegistered()->soundType(), "none") << "a new switch is silent";
}

// Each switch relays to the whole tag, so two on one tag reach each other. The relay must not come
// back and toggle the first again, which would undo the use.
TEST_F(SwitchTest, twoSwitchesOnOneTagEachToggleOncePerUse) {
    Switch* a = lever("pair");
    Switch* b = lever("pair");
    UseCounter* light = counter("pair");
    SwitchUser* u = user();
    EXPECT_EQ(use(*a, *u).code, Usable::kDone);
    EXPECT_TRUE(a->isActive());
    EXPECT_TRUE(b->isActive());
    EXPECT_EQ(light->uses, 2) << "once from each switch";
    // Traced through: b toggles and works a, a relays to the counter as its third use, then b
    // reaches the counter itself as the fourth. That is why the counter last names b.
    EXPECT_EQ(use(*b, *u).code, Usable::kDone);
    EXPECT_FALSE(a->isActive());
    EXPECT_FALSE(b->isActive());
    EXPECT_EQ(light->uses, 4);
    EXPECT_EQ(light->second, b->getHandle()) << "the switch used relays after the one it worked";
}

TEST_F(SwitchTest, aScienceSwitchAndALeverOnOneTagEachToggleOncePerApplication) {
    ScienceSwitch* science = terminal("pair", 0);
    Switch* plain = lever("pair");
    SwitchUser* u = user();
    // Far above the difficulty of 0, so nearly every roll succeeds. The highest rolls fail
    // whatever the skill, hence the retries below.
    u->sheet.current.skills[Skills::Science] = 300;
    ActionResult r;
    // Stops at the first success, since a further one would toggle both switches back. The limit
    // of 50 keeps a broken roll from hanging the test.
    for (int i = 0; i < 50 && r.code != Usable::kDone; ++i)
        r = science->applySkill(u->getHandle(), String("science"), 0);
    ASSERT_EQ(r.code, Usable::kDone);
    EXPECT_FALSE(science->isActive()) << "toggled once, from on";
    EXPECT_TRUE(plain->isActive());
    // The lever relays to the science switch as a plain use, without the skill, so only the lever
    // changes state.
    EXPECT_EQ(use(*plain, *u).code, Usable::kDone);
    EXPECT_FALSE(plain->isActive());
    EXPECT_FALSE(science->isActive()) << "a plain use of a science switch does nothing";
}

TEST_F(SwitchTest, aBrainExtractorNamesItsUserOnEveryUseThatSucceeds) {
    Switch* s = lever("chair");
    s->brainExtractor = true;
    s->keyTagName = String("pass");
    SwitchUser* u = user();
    // Without the key the use is refused before the world is told of a subject, so the handle
    // stays null.
    EXPECT_EQ(use(*s, *u).code, Usable::kRefused);
    EXPECT_TRUE(world->brainExtractionSubject.isNull());
    Keys* pass = key("pass");
    ASSERT_EQ(u->addToInventory(pass->getHandle(), 1, 1).code, 0);
    EXPECT_EQ(use(*s, *u).code, Usable::kDone) << "alone on its tag";
    EXPECT_EQ(world->brainExtractionSubject, u->getHandle());
    // Cleared so that the second use has to write the handle again. It also turns the switch off,
    // which shows that the subject is named in both directions.
    world->brainExtractionSubject = EntityHandle();
    EXPECT_EQ(use(*s, *u).code, Usable::kDone);
    EXPECT_EQ(world->brainExtractionSubject, u->getHandle());
}

// 60 less -2147483648 is 2147483708, beyond the 32-bit maximum of 2147483647. The chance must not
// wrap round to a negative number, which would make the easiest switch the hardest.
TEST_F(SwitchTest, aScienceDifficultyFarBelowZeroFromAFileMakesAnEasyRoll) {
    ScienceSwitch* s = terminal("lab", std::numeric_limits<std::int32_t>::min());
    SwitchUser* u = user();
    u->sheet.current.skills[Skills::Science] = 60;
    int worked = 0;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        // A fixed seed for each try makes the count of successes the same on every run.
        world->getRandom().seed = seed;
        if (s->applySkill(u->getHandle(), String("science"), 0).reason == "usedScience") ++worked;
    }
    EXPECT_GE(worked, 15) << "only a roll of 96 to 100 fails";
}

// Replays each roll with the same seed to learn what the switch should have done, then checks that
// state, sequence and relay change on a success and stay put on a failure.
TEST_F(SwitchTest, aScienceSwitchWorksOnlyThroughASuccessfulScienceRoll) {
    ScienceSwitch* s = terminal("lab", 80);
    UseCounter* target = counter("lab");
    SwitchUser* u = user();
    ASSERT_TRUE(s->isAlive());
    ASSERT_TRUE(s->isActive()) << "a science switch starts on";
    EXPECT_TRUE(s->canUseSkillOn(String("science")));
    EXPECT_FALSE(s->canUseSkillOn(String("lockpick")));

    ActionResult r = use(*s, *u);
    EXPECT_EQ(r.code, Usable::kRefused);
    EXPECT_EQ(r.reason, "needsScience");
    EXPECT_EQ(s->applySkill(u->getHandle(), String("repair"), 0).code, Usable::kNothingToDo);

    // The roll is the user's science less the difficulty, with the user's critical chance.
    u->sheet.current.skills[Skills::Science] = 60;
    u->sheet.current.derived[Derived::CriticalChance] = 5;
    // With a science of 60 these give chances of -20 and 40, one below any ordinary roll and one
    // where both outcomes are to be expected.
    for (const std::int32_t difficulty : {80, 20}) {
        s->scienceDifficulty = difficulty;
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            world->getRandom().seed = seed;
            // Read before the skill is applied, because a success flips the state and the checks
            // below compare against it.
            const bool wasOn = s->isActive();
            const int usesBefore = target->uses;
            r = s->applySkill(u->getHandle(), String("science"), 0);
            const std::uint32_t after = world->getRandom().seed;
            // Rewound so that the roll below draws the same numbers. This holds as long as
            // applySkill draws nothing from the generator before its own roll.
            world->getRandom().seed = seed;
            const RollResult expected = rollChanceCheck(u->getHandle(), 60 - difficulty, 5);
            ASSERT_EQ(r.code == Usable::kDone, expected.success()) << difficulty << " " << seed;
            if (!expected.success()) {
                EXPECT_EQ(r.reason, "failedScience");
                EXPECT_EQ(s->isActive(), wasOn);
                EXPECT_EQ(target->uses, usesBefore);
                world->getRandom().seed = after;
                continue;
            }
            EXPECT_EQ(r.reason, "usedScience");
            EXPECT_NE(s->isActive(), wasOn);
            EXPECT_EQ(s->sequenceName, s->isActive() ? "default" : "off");
            EXPECT_EQ(target->uses, usesBefore + 1);
            EXPECT_EQ(target->second, s->getHandle());
        }
    }
    EXPECT_FALSE(s->scienceApplied) << "set only while the skill is applied";
}

TEST_F(SwitchTest, aSuccessfulScienceApplicationAwardsExperience) {
    SwitchUser* u = user();
    u->sheet.current.skills[Skills::Science] = 300;
    // difficulty, xpflag before, value
    const std::tuple<std::int32_t, bool, std::int32_t> cases[] = {
        {10, true, 25 + 15}, {10, false, 15}, {200, true, 150 + 15}, {40, true, 40 + 15}};
    for (const auto& [difficulty, flag, value] : cases) {
        ScienceSwitch* s = terminal("xp", difficulty);
        s->xpflag = flag;
        ActionResult r;
        for (int i = 0; i < 50; ++i) {
            r = s->applySkill(u->getHandle(), String("science"), 0);
            if (r.code == Usable::kDone) break;
            // A failed try may have changed the flag, so it is put back before the next one. The
            // award then depends on the value in the table.
            s->xpflag = flag;
        }
        ASSERT_EQ(r.code, Usable::kDone);
        EXPECT_EQ(r.value, value) << difficulty << " " << flag;
        EXPECT_TRUE(s->xpflag);
        world->removeTagName(String("xp"), s->getHandle());
    }
}

TEST_F(SwitchTest, aBrokenScienceSwitchRefusesAndIgnoresScripts) {
    ScienceSwitch* s = terminal("lab", 0);
    SwitchUser* u = user();
    // Switched off while still alive, which shows "off". The kill then has to replace that
    // sequence with "Death".
    s->setActive(false);
    EXPECT_FALSE(s->isActive());
    EXPECT_EQ(s->sequenceName, "off");
    s->kill(String("Explode"));
    EXPECT_FALSE(s->isAlive());
    EXPECT_EQ(s->sequenceName, "Death");
    ActionResult r = use(*s, *u);
    EXPECT_EQ(r.reason, "brokenScience");
    EXPECT_EQ(s->applySkill(u->getHandle(), String("science"), 0).code, Usable::kNothingToDo);
    EXPECT_FALSE(s->canUseSkillOn(String("science")));
    // Once broken, the switch keeps its state and its death sequence, even when it is told to turn
    // on.
    s->setActive(true);
    EXPECT_FALSE(s->isActive());
    EXPECT_EQ(s->sequenceName, "Death");
}

TEST_F(SwitchTest, theBinaryFormsKeepEveryFieldAndRefuseAnotherVersion) {
    ScienceSwitch* s = terminal("lab", 45);
    s->setActive(false);
    s->keyTagName = String("labKey");
    s->brainExtractor = true;
    s->isReuseable = false;
    // One serialise serves both directions: a pair with an output writes, a pair with an input
    // reads. The fields set above differ from what the lever and terminal helpers leave, so a lost
    // one would show.
    const std::string bytes = persisttest::written([&](BOStream& out) {
        EntityBinaryStream pair;
        pair.output = &out;
        s->serialise(pair);
    });
    ScienceSwitch* copy = ScienceSwitch::createRegistered();
    giveSprite(*copy, "sprites/terminal.spr", {{"off", {0}}, {"Death", {0}}});
    EXPECT_TRUE(persisttest::readBinary(*copy, bytes));
    EXPECT_FALSE(copy->on);
    EXPECT_EQ(copy->keyTagName, "labKey");
    EXPECT_TRUE(copy->brainExtractor);
    EXPECT_FALSE(copy->isReuseable);
    EXPECT_EQ(copy->scienceDifficulty, 45);
    EXPECT_EQ(copy->sequenceName, "off");

    WarningCapture warnings;
    std::string other = bytes;
    // The version comes first in the stream, so changing the first byte is enough to make the
    // reader refuse it.
    other[0] = 2;
    Switch* plain = Switch::createRegistered();
    BIStream in = persisttest::over(other);
    EntityBinaryStream pair;
    pair.input = &in;
    plain->serialise(pair);
    EXPECT_TRUE(warnings.contains("incorrect version"));
    // The refusal comes before any field is read, so the key tag written above does not leak into
    // the switch.
    EXPECT_TRUE(plain->keyTagName.empty());
}

// ---- In a running World ------------------------------------------------------------------------

TEST_F(SwitchTest, aUseOrderOnASwitchOpensTheDoorSharingItsTagThroughWorldTicks) {
    Switch* s = lever("gate");
    Door* gate = Door::createRegistered();
    gate->setTagName(String("gate"));
    gate->start();
    SwitchUser* walker = SwitchUser::make();
    giveSprite(*walker, "sprites/walker.spr", usabletest::walkingSequences(), 3.0f);
    walker->playerIndex = 1;
    world->players[1].squad.push_back(walker->getHandle());
    walker->posture = actornames::kStand;
    walker->standHeight = 9;
    place(walker, Vector3(10.0f, 0.0f, 9.3f));
    walker->sheet.current.derived[Derived::MaxActionPoints] = 10;
    walker->status.actionPoints = 10.0f;
    walker->updateMapCells();
    world->turnMode = 0;
    ASSERT_TRUE(gate->isClosed());

    walker->executeCommand(useOrder(s->getHandle()));
    // Makes the walker due at the coming tick, so that the order is taken up straight away.
    walker->nextEngineThink = world->nextTickTime;
    // Ends as soon as the door leaves its closed state. The limit of 600 ticks makes a use that
    // never happens fail instead of running on.
    for (int i = 0; i < 600 && gate->isClosed(); ++i) {
        world->tick();
        ++world->tickCount;
        // Worked out from the count instead of adding the length each time, so rounding errors do
        // not pile up over the ticks.
        world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
    }
    EXPECT_TRUE(gate->isOpen());
    EXPECT_TRUE(s->isActive());
}

// ---- Power nodes ---------------------------------------------------------------------------------

class PowerNodeTest : public SwitchTest {
protected:
    void SetUp() override {
        SwitchTest::SetUp();
        world->handler = &shown;
    }
    void TearDown() override {
        // Detached before the world is torn down, because the handler is a member of this fixture
        // and must not be called once it is gone.
        world->handler = nullptr;
        SwitchTest::TearDown();
    }
    /// The combat lines shown over the node.
    std::size_t lines(const PowerNode& n) const {
        std::size_t count = 0;
        for (const auto& m : shown.messages) count += m.entity == n.getHandle() ? 1 : 0;
        return count;
    }
    PowerNode* node() {
        PowerNode* n = PowerNode::createRegistered();
        giveSprite(*n, "sprites/node.spr", {{"Repair", {0}}, {"Death", {0}}, {"DeathFinal", {0}}});
        lay(*n);
        n->start();
        return n;
    }
    // Hands the damage straight to the node with no attack roll, so the loss of hit points is
    // exact.
    void hit(PowerNode& n, Entity& by, std::int32_t damage) {
        CombatMessage message;
        message.attacker = by.getHandle();
        message.target = n.getHandle();
        message.damage = damage;
        n.takeDamage(message);
    }
    /// Thinks after the game clock has run on.
    void thinkAfter(PowerNode& n, std::int64_t ms) {
        world->gameClock += ms;
        n.think();
    }
    worldtest::RecordingHandler shown;
    std::string lastSound() const { return sounds.played.empty() ? std::string() : sounds.played.back().second; }
};

TEST_F(PowerNodeTest, damageLeavesItRepairingUntilWholeAndAKnockOutHealsFromMinus50) {
    PowerNode* n = node();
    SwitchUser* shooter = user();
    EXPECT_TRUE(n->isAlive());
    EXPECT_TRUE(n->isActive());
    EXPECT_EQ(n->getArmourClass(), 80);
    EXPECT_EQ(lastSound(), "sound/game/rbtPowerNodesDefault.wav loop 6") << "a started node hums";
    thinkAfter(*n, 0);

    hit(*n, *shooter, 30);
    EXPECT_FLOAT_EQ(n->hitPoints, 70.0f);
    EXPECT_GT(lines(*n), 0u) << "the hit is posted";
    // The hit itself leaves the sequence alone. The change to "Repair" is made by the next think.
    EXPECT_EQ(n->getCurrentAction(), "default");
    thinkAfter(*n, 0);
    EXPECT_EQ(n->getCurrentAction(), "Repair");
    EXPECT_EQ(lastSound(), "sound/game/rbtPowerNodesRepair.wav 6");
    // Healing runs at one point a second: 70 and 29 seconds make 99, one short of whole. The next
    // 5 seconds would make 104 and are cut to 100.
    thinkAfter(*n, 29000);
    EXPECT_FLOAT_EQ(n->hitPoints, 99.0f);
    EXPECT_FALSE(n->isActive()) << "active only when whole";
    n->onSequenceFinished();
    EXPECT_EQ(n->getCurrentAction(), "Repair") << "the repair goes on";
    thinkAfter(*n, 5000);
    EXPECT_FLOAT_EQ(n->hitPoints, 100.0f) << "no more than the maximum";
    EXPECT_TRUE(n->isActive());
    // Being whole does not break off the repair sequence. The node returns to its default
    // sequence, and to its hum, when that sequence finishes.
    EXPECT_EQ(n->getCurrentAction(), "Repair");
    n->onSequenceFinished();
    EXPECT_EQ(n->getCurrentAction(), "default");
    EXPECT_EQ(lastSound(), "sound/game/rbtPowerNodesDefault.wav loop 6");

    // 100 less 120 would be -20, but a knock-out puts the hit points at -50 whatever the excess,
    // so the time to recover does not depend on the last hit.
    hit(*n, *shooter, 120);
    EXPECT_FLOAT_EQ(n->hitPoints, -50.0f);
    EXPECT_FALSE(n->isAlive());
    EXPECT_EQ(n->getCurrentAction(), "Death");
    EXPECT_EQ(lastSound(), "sound/game/rbtpowernodesDeath1.wav 4");
    const std::size_t posted = lines(*n);
    const std::size_t played = sounds.played.size();
    hit(*n, *shooter, 10);
    EXPECT_FLOAT_EQ(n->hitPoints, -50.0f);
    EXPECT_EQ(lines(*n), posted) << "a hit on a knocked-out node posts nothing";
    EXPECT_EQ(sounds.played.size(), played);

    thinkAfter(*n, 0);
    // 49 seconds bring -50 up to -1, still knocked out. The 2 seconds after that reach 1, and
    // crossing zero starts the repair.
    thinkAfter(*n, 49000);
    EXPECT_EQ(n->getCurrentAction(), "Death") << "still below zero";
    thinkAfter(*n, 2000);
    EXPECT_EQ(n->getCurrentAction(), "Repair");
}

TEST_F(PowerNodeTest, sabotageRollsScienceAgainstTheDifficultyAndAwardsWithinBounds) {
    SwitchUser* u = user();
    u->sheet.current.skills[Skills::Science] = 90;
    PowerNode* n = node();
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        // A success in the last pass knocked the node out, and a knocked-out node takes no skill,
        // so it is brought back before each roll.
        n->setActive(true);
        world->getRandom().seed = seed;
        const ActionResult r = n->applySkill(u->getHandle(), String("science"), 0);
        world->getRandom().seed = seed;
        // The node's starting difficulty is 80, so a science of 90 leaves a chance of 10. The
        // critical chance is 0.
        const bool expected = rollChanceCheck(u->getHandle(), 10, 0).success();
        ASSERT_EQ(r.code == Usable::kDone, expected) << seed;
        EXPECT_EQ(r.reason, expected ? "powerNodeDisabled" : "scienceFailed");
        EXPECT_EQ(n->isAlive(), !expected);
        if (expected) {
            EXPECT_EQ(n->getCurrentAction(), "Death");
        }
    }

    u->sheet.current.skills[Skills::Science] = 400;
    // difficulty, xpflag before, value
    const std::tuple<std::int32_t, bool, std::int32_t> cases[] = {
        {80, true, 80}, {80, false, 0}, {200, true, 150}, {5, true, 15}};
    for (const auto& [difficulty, flag, value] : cases) {
        n->setActive(true);
        n->skillDifficulty = difficulty;
        n->xpflag = flag;
        ActionResult r;
        // A plain use is enough here: the node rolls the user's science by itself, where a science
        // switch refuses such a use.
        for (int i = 0; i < 50 && r.code != Usable::kDone; ++i) r = use(*n, *u);
        ASSERT_EQ(r.code, Usable::kDone);
        EXPECT_EQ(r.value, value) << difficulty << " " << flag;
        EXPECT_TRUE(n->xpflag);
    }
    EXPECT_EQ(use(*n, *u).code, Usable::kNothingToDo) << "already knocked out";

    // The same skill gets two answers: a living node refuses "repair" and asks for science, while
    // a parked one reports nothing to do, even for science.
    n->setActive(true);
    ActionResult r = n->applySkill(u->getHandle(), String("repair"), 0);
    EXPECT_EQ(r.code, Usable::kRefused);
    EXPECT_EQ(r.reason, "thingNeedsScience");
    n->setActive(false);
    EXPECT_EQ(n->applySkill(u->getHandle(), String("repair"), 0).code, Usable::kNothingToDo);
    EXPECT_EQ(n->applySkill(u->getHandle(), String("science"), 0).code, Usable::kNothingToDo);
}

TEST_F(PowerNodeTest, aScriptParksTheNodeForGoodAndBringsItBackAtOnce) {
    PowerNode* n = node();
    thinkAfter(*n, 0);
    // Parking sets the same -50 as a knock-out but shows "DeathFinal" instead of "Death", and that
    // is what keeps the node from healing.
    n->setActive(false);
    EXPECT_FLOAT_EQ(n->hitPoints, -50.0f);
    EXPECT_EQ(n->getCurrentAction(), "DeathFinal");
    EXPECT_EQ(lastSound(), "sound/game/rbtpowernodesDeath2.wav 4");
    // 1000 seconds at one point a second would heal the node many times over if parking did not
    // stop it.
    thinkAfter(*n, 1000000);
    EXPECT_FLOAT_EQ(n->hitPoints, -50.0f) << "no healing while parked";
    EXPECT_EQ(static_cast<float>(n->nextEngineThink), 0.0f) << "its sequence ended: it stops thinking";
    n->setActive(true);
    EXPECT_FLOAT_EQ(n->hitPoints, 100.0f);
    EXPECT_TRUE(n->isActive());
    EXPECT_EQ(n->getCurrentAction(), "default");
    EXPECT_EQ(lastSound(), "sound/game/rbtPowerNodesDefault.wav loop 6");
    n->setActive(false);
    n->onExpired();
    EXPECT_TRUE(n->isActive()) << "an expiry brings it back";

    // Without sequences nothing ends the park: bringing it back still wakes it.
    PowerNode* bare = PowerNode::createRegistered();
    bare->setActive(false);
    // Put to zero by hand to match a node that has stopped thinking. If setActive(true) did not
    // schedule a think, the node would be alive but never heal or repair.
    bare->nextEngineThink = 0.0f;
    bare->setActive(true);
    EXPECT_GT(static_cast<float>(bare->nextEngineThink), 0.0f);
}

TEST_F(PowerNodeTest, aSavedGameKeepsTheHitPointsAndAMissionStartResetsThem) {
    PowerNode* n = node();
    // The maximum, difficulty and armour class differ from a new node's 100, 80 and 80, so a field
    // lost on the way would show as its default.
    n->maxHitPoints = 120.0f;
    n->hitPoints = 40.0f;
    n->healRate = 2.0f;
    n->skillDifficulty = 33;
    n->armourClass = 61;
    n->lastHealTime = 5555;
    n->setAction(String("Repair"));
    const std::string bytes = persisttest::written([&](BOStream& out) {
        EntityBinaryStream pair;
        pair.output = &out;
        n->serialise(pair);
    });
    PowerNode* copy = PowerNode::createRegistered();
    ASSERT_TRUE(persisttest::readBinary(*copy, bytes));
    EXPECT_FLOAT_EQ(copy->maxHitPoints, 120.0f);
    EXPECT_FLOAT_EQ(copy->hitPoints, 40.0f);
    EXPECT_FLOAT_EQ(copy->healRate, 2.0f);
    EXPECT_EQ(copy->skillDifficulty, 33);
    EXPECT_EQ(copy->getArmourClass(), 61);
    EXPECT_EQ(copy->lastHealTime, 5555);
    EXPECT_EQ(copy->getCurrentAction(), "Repair");
    { copy->startRestored(); }
    EXPECT_FLOAT_EQ(copy->hitPoints, 40.0f) << "a continued game";
    // start() fills the node to its own maximum, the 120 read from the stream and not the usual
    // 100, while startRestored() above left the 40 alone.
    copy->start();
    EXPECT_FLOAT_EQ(copy->hitPoints, 120.0f) << "a mission start";

    WarningCapture warnings;
    std::string other = bytes;
    other[0] = 7;
    PowerNode* wrong = PowerNode::createRegistered();
    BIStream in = persisttest::over(other);
    EntityBinaryStream pair;
    pair.input = &in;
    wrong->serialise(pair);
    EXPECT_TRUE(warnings.contains("incorrect version"));
    // The maximum is still that of a new node, so nothing from the refused stream was taken over.
    EXPECT_FLOAT_EQ(wrong->maxHitPoints, 100.0f);
}

}  // namespace
