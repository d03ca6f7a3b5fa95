// Death traps: who is hurt and with what, switching on twice, repeat damage
// over World ticks (unanimated and on the impact event of an animated trap),
// the activation sounds, a character hurt while it stands in a trap, and the
// stored forms.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/map/TileFlags.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorSounds.h"
#include "game/entity/combat/Messages.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/unusable/Deathtrap.h"
#include "tests/support/WarningCapture.h"

namespace {

// An entry in a sprite sequence that is an event and not a frame; a trap's sequence reports it
// when playback passes that place.
constexpr std::int16_t kImpact = -42;

/// Stands where it is put and notes every hit.
class TrapVictim : public Entity {
public:
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override { return setUpNewEntity(new TrapVictim(), *this, registered); }
        String getClassName() override { return String("TrapTestVictim"); }
        std::int32_t getClassFlags() override { return 0; }
    };
    static Type& type() {
        static Type t;
        return t;
    }
    ClassType& getClassType() override { return type(); }
    // The three lists grow together, so hits[i], damageTypes[i] and clocks[i] belong to the same
    // hit. The base class is not called, so a victim can be hit any number of times without being
    // changed.
    void takeDamage(const CombatMessage& hit) override {
        hits.push_back(hit);
        Entity* weapon = liveEntity(hit.weapon);
        // Asked at the moment of the hit, as a test may change or remove the trap later. A weapon
        // that is already gone gives an empty string.
        damageTypes.push_back(weapon != nullptr ? std::string(weapon->getDamageBaseType().c_str()) : std::string());
        clocks.push_back(theWorld->gameClock);
    }
    std::vector<CombatMessage> hits;
    std::vector<std::string> damageTypes;
    std::vector<std::int64_t> clocks;
};

class TrapSoundLog : public ActorSoundOutput {
public:
    void play3D(std::int32_t owner, const String& name, const Vector3&, bool looping, std::int32_t preset) override {
        // Keeps the owner beside the text, so that tests can tell which trap made the sound. A
        // looping sound reads "name loop 4", a single one "name 4".
        played.emplace_back(owner, std::string(name.c_str()) + (looping ? " loop " : " ") + std::to_string(preset));
    }
    std::vector<std::pair<std::int32_t, std::string>> played;
};

class DeathtrapTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        persisttest::PersistTest::SetUp();
        previous = setActorSoundOutput(&sounds);
        writeSprite("sprites/victim.spr", {{"default", {0}}});
    }
    void TearDown() override {
        setActorSoundOutput(previous);
        persisttest::PersistTest::TearDown();
    }
    /// A tick as the World's frame runs it, the game clock moving with it.
    void tick() {
        // Counter, next tick time and game clock all move before the world ticks, so thinks run in
        // this tick see the new time. The clock is in milliseconds: a tick of 0.07 s adds 70.
        ++world->tickCount;
        world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
        world->gameClock += static_cast<std::int64_t>(world->tickLength * 1000.0f);
        world->tick();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tick();
    }
    /// A trap over the box (map units) 32..48 x 0..16 x 32..48.
    Deathtrap* trap(const char* sprite = nullptr) {
        Deathtrap* t = Deathtrap::createRegistered();
        if (sprite != nullptr) {
            EXPECT_TRUE(t->setSprite(String(sprite)));
        }
        // The corners in the wrong order: the search sorts them.
        t->position = Integer3(48, 16, 48);
        t->farCorner = Integer3(32, 0, 32);
        // The middle of the box in world units: 32 to 48 map units are 8 to 12, with 10 halfway.
        // This is also the origin that the trap's hits report.
        t->setWorldPosition(Vector3(10.0f, 0.0f, 10.0f));
        // Tests change most fields after this call. One that sets animated has to call start again
        // if it needs what start derives from it.
        t->start();
        return t;
    }
    /// A victim standing at the place (world units), filed in the map.
    template <class T = TrapVictim>
    T* standing(T* entity, const Vector3& at) {
        EXPECT_TRUE(entity->setSprite(String("sprites/victim.spr")));
        entity->setWorldPosition(at);
        entity->updateMapCells();
        // A victim the map does not know cannot be found by the trap's search. Without this check,
        // the tests that expect no hit could pass for the wrong reason.
        EXPECT_FALSE(entity->footprint.isZero());
        return entity;
    }
    TrapVictim* victimAt(const Vector3& at) {
        return standing(static_cast<TrapVictim*>(TrapVictim::type().create(true)), at);
    }

    TrapSoundLog sounds;
    ActorSoundOutput* previous = nullptr;
};

TEST_F(DeathtrapTest, switchingOnHurtsWhatStandsInTheBoxWithTheTrapAsTheWeapon) {
    Deathtrap* t = trap();
    // The victim at 10 is at map unit 40, inside 32 to 48, and the one at 20 is at 80, outside.
    // The passing one, at 42, is inside too, but bit 0 of its flags keeps it from being a victim.
    t->damage = 7;
    t->damageType = "acid";  // not one of the six choices: answered as stored
    t->repeatDamage = false;
    TrapVictim* inside = victimAt(Vector3(10.0f, 0.0f, 10.0f));
    TrapVictim* outside = victimAt(Vector3(20.0f, 0.0f, 20.0f));
    TrapVictim* passing = victimAt(Vector3(10.5f, 0.0f, 10.5f));
    passing->flags = static_cast<std::uint16_t>(passing->flags | 1);
    Deathtrap* other = trap();  // pass-through: never a victim

    t->setActive(true);
    ASSERT_EQ(inside->hits.size(), 1u);
    const CombatMessage& hit = inside->hits.front();
    // The attacker is empty because nobody fired. The trap stands as the weapon, which is how the
    // victim can ask it for the damage type.
    EXPECT_EQ(hit.attacker, EntityHandle());
    EXPECT_EQ(hit.target, inside->getHandle());
    EXPECT_EQ(hit.weapon, t->getHandle());
    EXPECT_EQ(hit.origin, t->worldPosition());
    EXPECT_EQ(hit.aimPoint, inside->worldPosition());
    EXPECT_EQ(hit.damage, 7);
    EXPECT_EQ(hit.rounds, 1);
    EXPECT_EQ(inside->damageTypes.front(), "acid");
    EXPECT_EQ(t->getDamageBaseType(), "acid");
    EXPECT_TRUE(outside->hits.empty());
    EXPECT_TRUE(passing->hits.empty());
    EXPECT_TRUE(t->isActive());
    EXPECT_FALSE(other->isActive());

    // Already on: nothing at all.
    t->repeatDamage = true;
    t->itemType = "machineHum";
    sounds.played.clear();
    t->setActive(true);
    EXPECT_EQ(inside->hits.size(), 1u);
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_EQ(t->nextActivateTime, 0.0f);
    // Put back before the ticks, so that they run with the setting the trap was switched on with.
    t->repeatDamage = false;
    ticks(100);
    EXPECT_EQ(inside->hits.size(), 1u) << "without repeat damage when it was switched on";
}

TEST_F(DeathtrapTest, repeatDamageHurtsAtOnceThenAtTheFirstThinkAfterEachInterval) {
    Deathtrap* t = trap();
    t->repeatInterval = 1.0f;
    TrapVictim* inside = victimAt(Vector3(10.0f, 0.0f, 10.0f));
    world->gameClock = 5000;
    t->setActive(true);
    ASSERT_EQ(inside->clocks, (std::vector<std::int64_t>{5000}));
    // The interval is in seconds and the due time in milliseconds of the game clock: 5000 + 1.0 *
    // 1000 = 6000.
    EXPECT_FLOAT_EQ(t->nextActivateTime, 6000.0f);
    ticks(60);  // 4.2 s of game clock
    // The slowest allowed repeat takes 1000 + 200 + 70 = 1270 ms. Three of them need 3810 ms of
    // the 4200 that pass, so with the hit at once there are at least four.
    ASSERT_GE(inside->clocks.size(), 4u);
    std::int64_t due = 6000;
    for (std::size_t i = 1; i < inside->clocks.size(); ++i) {
        // A think every 0.2 s: the first after the due time, never before.
        EXPECT_GT(inside->clocks[i], due) << i;
        EXPECT_LE(inside->clocks[i], due + 200 + 70) << i;
        // The next due time counts from the hit that really happened, not from the earlier due
        // time, so a late think moves all later repeats.
        due = inside->clocks[i] + 1000;
    }

    // Switched off it stops; on again it hurts at once.
    t->setActive(false);
    const std::size_t before = inside->hits.size();
    // 40 ticks are 2.8 s, more than two intervals, so a trap that still ran would have hit again.
    ticks(40);
    EXPECT_EQ(inside->hits.size(), before);
    t->setActive(true);
    EXPECT_EQ(inside->hits.size(), before + 1);
}

TEST_F(DeathtrapTest, anAnimatedTrapHurtsOnItsImpactEventsAndRestartsWhileOn) {
    // "Activated" shows two frames with an impact between them.
    writeSprite("sprites/crusher.spr", {{"default", {0}}, {"Activated", {0, kImpact, 1}}});
    Deathtrap* t = trap("sprites/crusher.spr");
    t->animated = true;
    // Longer than the whole test, so hits that repeat can only come from the impact event in the
    // sequence and not from the timer.
    t->repeatInterval = 100.0f;
    t->itemType = "pumpValve";
    // The helper has already called start while animated was still false; the second call lets the
    // trap set itself up as an animated one.
    t->start();
    EXPECT_NE(t->mapFlags & MapObject::kAlwaysVisibleOnceSeen, 0);
    TrapVictim* inside = victimAt(Vector3(10.0f, 0.0f, 10.0f));
    t->setActive(true);
    EXPECT_EQ(t->sequenceName, "Activated");
    EXPECT_TRUE(inside->hits.empty()) << "an animated trap waits for its impact";
    ticks(20);
    EXPECT_GE(inside->hits.size(), 2u) << "the sequence restarts while the trap is on";
    // The switching-on sound and one per restart of the sequence.
    ASSERT_GE(sounds.played.size(), 2u);
    for (const auto& [owner, name] : sounds.played) {
        EXPECT_EQ(owner, entityVoiceKey(t->getHandle()));
        EXPECT_EQ(name, "sound/game/pumpValve.wav 4");
    }

    t->setActive(false);
    ticks(10);
    EXPECT_EQ(t->sequenceName, "default") << "off, it goes back to default at the sequence's end";
    // Counted only once the sequence is back at default. Switching off lets the running sequence
    // finish, so one more impact may still come before that.
    const std::size_t hits = inside->hits.size();
    ticks(20);
    EXPECT_EQ(inside->hits.size(), hits);
}

TEST_F(DeathtrapTest, theActivationSoundFollowsTheSpriteAndTheSoundType) {
    struct Case {
        const char* sprite;
        const char* soundType;
        const char* expected;  // empty: silent
    };
    // The sprite's path decides first: BrainExtractor has its own sound, which plays even when the
    // sound type is "none". For other sprites the type names the file, and "none" is silent.
    const Case cases[] = {
        {"sprites/BrainExtractor.spr", "machineHum", "sound/game/BrainExtractActivated.wav 4"},
        {"sprites/BrainExtractor.spr", "none", "sound/game/BrainExtractActivated.wav 4"},
        {"sprites/crusher.spr", "machineHum", "sound/game/machineHum.wav 4"},
        {"sprites/crusher.spr", "none", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sprite) + " " + c.soundType);
        Deathtrap* t = trap();
        // Written straight into the field without loading a sprite, because only the path matters
        // for the choice and neither file is made in this test.
        t->spritePath = c.sprite;
        t->itemType = c.soundType;
        sounds.played.clear();
        t->setActive(true);
        if (c.expected[0] == '\0') {
            EXPECT_TRUE(sounds.played.empty());
        } else {
            ASSERT_EQ(sounds.played.size(), 1u);
            EXPECT_EQ(sounds.played.front().first, entityVoiceKey(t->getHandle()));
            EXPECT_EQ(sounds.played.front().second, c.expected);
        }
        t->remove();
    }
}

TEST_F(DeathtrapTest, aCharacterStandingInASwitchedOnTrapLosesHitPointsOverWorldTicks) {
    Actor* character = Entity::createOfClass<Actor>(Actor::classType(), true);
    character->createChildren();
    character->status.hitPoints = 100;
    standing(character, Vector3(10.0f, 0.0f, 10.0f));
    Deathtrap* t = trap();
    t->damage = 5;
    t->repeatInterval = 0.5f;
    t->setActive(true);
    EXPECT_EQ(character->status.hitPoints, 95) << "at once";
    ticks(30);  // 2.1 s
    // At least three repeats after the first hit: 100 - 4 * 5 = 80. Each repeat comes more than
    // 500 ms after the last, so at most four fit into 2100 ms, which gives the lower bound of 100
    // - 5 * 5 = 75.
    EXPECT_LE(character->status.hitPoints, 80);
    EXPECT_GE(character->status.hitPoints, 75);
}

// Starting a trap that is not animated hides it by setting the invisible flag. A mission written
// afterwards must hold the flags as they were read, or each load and save would change the file.
TEST_F(DeathtrapTest, aMissionWrittenAfterAStartKeepsTheFlagsItWasReadWith) {
    const auto fields = [](Deathtrap& trap, bool savedGame = false) {
        // Writer and reader both look at this setting, so it has to be the same on both sides. The
        // scope limits it to one call, and later mission streams do not run as saved games.
        const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), savedGame);
        return persisttest::written([&](BOStream& out) { ASSERT_TRUE(trap.writeStream(out, false)); });
    };
    const std::uint16_t invisible = TileFlag::kInvisible;
    struct Case {
        bool animated;
        std::uint16_t storedFlags;
    };
    for (const Case& c : {Case{false, 0}, Case{false, invisible}, Case{true, 0}, Case{true, invisible}}) {
        SCOPED_TRACE(std::to_string(c.animated) + " " + std::to_string(c.storedFlags));
        Deathtrap* made = Deathtrap::createRegistered();
        made->animated = c.animated;
        made->flags = static_cast<std::uint16_t>(made->flags | c.storedFlags);
        const std::string file = fields(*made);
        Deathtrap* read = Deathtrap::createRegistered();
        BIStream in = persisttest::over(file);
        ASSERT_TRUE(read->readStream(in, false));
        read->start();
        // Of the four cases only the animated trap stored without the flag stays visible. The one
        // that is not animated and was stored without it matters most: it is hidden in play, yet
        // its file must not say so.
        EXPECT_EQ((read->flags & invisible) != 0, !c.animated || c.storedFlags != 0) << "hidden in play";
        EXPECT_EQ(fields(*read), file);
        // A saved game keeps the flags as they are in play.
        Deathtrap* continued = Deathtrap::createRegistered();
        const std::string savedGame = fields(*read, true);
        BIStream savedIn = persisttest::over(savedGame);
        {
            const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
            ASSERT_TRUE(continued->readStream(savedIn, false));
        }
        EXPECT_EQ(continued->flags, read->flags);
        for (Deathtrap* trap : {made, read, continued}) trap->remove();
    }
}

TEST_F(DeathtrapTest, theStoredFormsKeepEveryFieldAndSetTheSequence) {
    writeSprite("sprites/crusher.spr", {{"default", {0}}, {"Activated", {0, 1}}});
    Deathtrap* t = trap("sprites/crusher.spr");
    t->animated = true;
    t->damageType = "fire";
    t->damage = 33;
    t->repeatDamage = false;
    t->repeatInterval = 1.5f;
    t->nextActivateTime = 1234.0f;
    // Sets the state directly instead of switching the trap on, so its own sequence is not
    // changed. The reader has to work out "Activated" from the animated and state fields.
    t->scriptState = true;
    t->itemType = "fanMotor";
    const auto check = [&](Deathtrap& copy) {
        EXPECT_TRUE(copy.animated);
        EXPECT_EQ(copy.damageType, "fire");
        EXPECT_EQ(copy.damage, 33);
        EXPECT_FALSE(copy.repeatDamage);
        EXPECT_EQ(copy.repeatInterval, 1.5f);
        EXPECT_EQ(copy.nextActivateTime, 1234.0f);
        EXPECT_TRUE(copy.scriptState);
        EXPECT_EQ(copy.flags & 1, 1);
        EXPECT_EQ(copy.sequenceName, "Activated") << "animated and on";
    };
    const std::string bytes = persisttest::written([&](BOStream& out) {
        // The pair holds either an output or an input, and serialise writes or reads according to
        // which one is set.
        EntityBinaryStream pair;
        pair.output = &out;
        t->serialise(pair);
    });
    const auto readInto = [](Entity& e, const std::string& from) {
        BIStream in = persisttest::over(from);
        EntityBinaryStream pair;
        pair.input = &in;
        e.serialise(pair);
        // A refused version shows only as a failed stream, since serialise is not asked for a
        // result here.
        return !in.failed();
    };
    Deathtrap* copy = Deathtrap::createRegistered();
    ASSERT_TRUE(readInto(*copy, bytes));
    check(*copy);

    const std::string block = persisttest::written([&](BOStream& out) { t->writeStreamBlock(out); });
    Deathtrap* listed = Deathtrap::createRegistered();
    BIStream in = persisttest::over(block);
    ASSERT_TRUE(listed->readStream(in, true));
    check(*listed);
    EXPECT_EQ(listed->itemType, "fanMotor");

    std::string other = bytes;
    other[0] = 2;
    Deathtrap* untouched = Deathtrap::createRegistered();
    testsupport::WarningCapture warnings;
    EXPECT_FALSE(readInto(*untouched, other));
    EXPECT_TRUE(warnings.contains("incorrect version"));
    // 10 and "normal" are what a new trap starts with. They differ from the stored 33 and "fire",
    // so a partial read before the refusal would show.
    EXPECT_EQ(untouched->damage, 10);
    EXPECT_EQ(untouched->damageType, "normal");

    // A repeat time that is no number would stop the repeats without a word.
    t->repeatInterval = std::nanf("");
    t->nextActivateTime = std::nanf("");
    const std::string odd = persisttest::written([&](BOStream& out) {
        EntityBinaryStream pair;
        pair.output = &out;
        t->serialise(pair);
    });
    Deathtrap* sane = Deathtrap::createRegistered();
    ASSERT_TRUE(readInto(*sane, odd));
    // The record is still accepted; only the two bad numbers are replaced, the interval by 3
    // seconds and the activation time by 0.
    EXPECT_EQ(sane->repeatInterval, 3.0f);
    EXPECT_EQ(sane->nextActivateTime, 0.0f);
}

}  // namespace
