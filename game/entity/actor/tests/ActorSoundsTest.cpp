/*
 * Checks which sound file an actor asks for, where, under which owner and with which preset, and
 * when it stays silent. The fixture installs a recorder as the actors' sound output; a test then
 * drives an actor through playSoundEvent() or a think and reads what was recorded. Variant numbers
 * follow draws the test scripts, or the sound manager's generator once the script is empty. Two
 * things outlive a single event: the last variant of each kind, and stateSoundPending, which
 * leaves a voice for a later event or think. The last test plays through the sound manager itself.
 */
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "engine/filemanager/FileManager.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundManager.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/actor/ActorSounds.h"
#include "game/entity/actor/tests/ActorCombatFixture.h"
#include "platform/sound/Sound.h"

namespace {

using combattest::TestActor;

// Indices into the race table. SetUp() copies that table's sound types in the same order, so a
// race number finds the name given beside it.
constexpr std::int32_t kHumanRace = 0;      // sound type "Normal"
constexpr std::int32_t kBrakkaRace = 9;     // "Brakka"
constexpr std::int32_t kHeavyRace = 11;     // "Heavy"
constexpr std::int32_t kCreatureRace = 16;  // "Vorrak", a creature
constexpr std::int32_t kInsectRace = 18;    // "Insect", a creature
constexpr std::int32_t kRobotRace = 21;     // "Robot"

/// Records what the sounds ask; draws come from a script, then from the sound manager.
class RecordingOutput : public ActorSoundOutput {
public:
    // One request as it was made. The owner is entityVoiceKey() of the actor for steps and cries,
    // and 0 for sounds not tied to its voice, such as impacts and ricochets.
    struct Play {
        std::int32_t owner;
        std::string name;
        Vector3 at;
        bool loop;
        std::int32_t preset;
    };

    // Installs itself and keeps the output it replaces, which the destructor puts back. Nested
    // recorders must therefore be destroyed in the reverse order of their making, and the object
    // must stay at the same address while installed.
    RecordingOutput() { previous_ = setActorSoundOutput(this); }
    ~RecordingOutput() override { setActorSoundOutput(previous_); }

    void play3D(std::int32_t owner, const String& name, const Vector3& at, bool loop, std::int32_t preset) override {
        plays.push_back(Play{owner, name.c_str(), at, loop, preset});
    }
    void freeVoice(std::int32_t owner) override { freed.push_back(owner); }
    void setVolume(std::int32_t owner, std::int32_t percent) override { volumes.push_back({owner, percent}); }
    // Takes the front of the script and falls through to the base class once that is empty. A
    // rejected repeat uses up a value too, so a script that is too short ends in the sound
    // manager's generator and the number is no longer fixed by the test.
    std::int32_t drawRandom() override {
        if (draws.empty()) return ActorSoundOutput::drawRandom();
        const std::int32_t r = draws.front();
        draws.pop_front();
        return r;
    }

    // The file names alone, in playing order, so that one comparison checks the names, their order
    // and that nothing else was played.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Play& p : plays) out.push_back(p.name);
        return out;
    }

    std::vector<Play> plays;
    std::vector<std::int32_t> freed;
    std::vector<std::pair<std::int32_t, std::int32_t>> volumes;
    std::deque<std::int32_t> draws;

private:
    ActorSoundOutput* previous_;
};

/// A weapon whose sound answers a test sets.
class SoundWeapon : public Entity {
public:
    bool isWeapon() override { return true; }
    String getSoundMaterial() override { return material; }
    std::int32_t getMagazineCapacity() override { return magazine; }
    String getImpactSound() override { return impact; }
    WeaponMode& getCurrentWeaponMode() override { return mode; }

    // The attack test's fists keep "None" and an empty magazine, and take their sound from the
    // body; a rifle with "None" and a magazine of 6 is warned about instead.
    String material{"None"};
    std::int32_t magazine = 0;
    // Left empty, the impact sounds as a bullet.
    String impact;
    WeaponMode mode;
};

class ActorSoundsTest : public combattest::CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        // A race number indexes this list, so the rows must go in unfiltered and in table order.
        for (const GameData::RaceRow& row : GameData::raceTable) gameData().soundTypes.push_back(String(row.soundType));
        // The last variants are global and would carry over from test to test: a scripted first
        // draw could then count as a repeat and be drawn again. They are cleared both before and
        // after each test.
        resetSoundVariantsForTests();
        // A fixed time that thinkNow() makes an actor due at. It does not advance by itself, so
        // tests that call thinkNow() in a loop count thinks and not seconds.
        world->nextTickTime = 10.0f;
    }
    void TearDown() override {
        resetSoundVariantsForTests();
        CombatTest::TearDown();
    }

    // Gives the actor a race, an item type and map flag 0x10, without which its footsteps are not
    // heard. The item type matters for the material: "Raider" alone gives leather, while "QEL"
    // leaves the choice to the armour and, without any, to flesh.
    TestActor* makeBody(std::int32_t race, const char* itemType = "QEL") {
        TestActor* actor = makeActor(kHuman, Vector3(10.0f, 1.0f, 10.0f));
        actor->sheet.current.traits[Traits::Race] = race;
        actor->itemType = itemType;
        actor->mapFlags = static_cast<std::uint8_t>(actor->mapFlags | 0x10);
        return actor;
    }
    /// An actor whose table index is the given one; the slots before it are filled.
    TestActor* makeBodyAtIndex(std::uint16_t index, std::int32_t race) {
        // Each pass creates one filler entity and looks at its index. For index 13 the loop ends
        // once the filler at 12 exists, so the actor made next gets 13. This needs slots handed
        // out in rising order and fewer than that many taken beforehand; the check below fails
        // otherwise.
        while (Entity::createOfClass<Entity>(Entity::classType(), true)->getHandle().index + 1 < index) {
        }
        TestActor* actor = makeBody(race);
        EXPECT_EQ(actor->getHandle().index, index);
        return actor;
    }
    // Armour is told by its item type here, so a plain entity is enough. The sneaking test also
    // uses one merely as something live to link to.
    Entity* makeArmour(const char* itemType) {
        Entity* armour = Entity::createOfClass<Entity>(Entity::classType(), true);
        armour->itemType = itemType;
        return armour;
    }
    SoundWeapon* makeSoundWeapon() { return Entity::createOfClass<SoundWeapon>(Entity::classType(), true); }
    /// A floor tile of the material right under the actor's feet.
    void floorUnder(Actor& actor, std::uint8_t material) {
        // The tile is 8 by 1 by 8, and the box below has the same size: from -2 to 6 around the
        // actor on x and z, and from -1 to 0 on y, so its top touches the actor's feet.
        Ref<Tile> floor = maptest::makeTile(8, 1, 8, TileKind::Floor);
        floor->material = material;
        const std::uint16_t id = world->map.addLoadedTile(String("tiles/floor.til"), floor);
        maptest::placeTile(world->map, id, actor.position + Integer3(-2, -1, -2), actor.position + Integer3(6, 0, 6));
    }
    // Makes the think due at the current tick time and updates once, which plays a pending voice
    // or ricochet without running the whole world.
    void thinkNow(Actor& actor) {
        actor.nextEngineThink = world->nextTickTime;
        actor.update();
    }
    static std::string wav(const std::string& name) { return "sound/game/" + name + ".wav"; }

    // As a member it is installed before SetUp() runs and removed only after TearDown(), so sounds
    // made in either are recorded as well.
    RecordingOutput out;
};

// The voice number is the actor's handle index modulo the number of voices, plus 1. That is why
// the index is pinned: at 13 a male human with eight voices gets 13 mod 8 + 1 = 6. Creatures,
// robots and bodies known by their sprite have no number, and there the voice and sound prefixes
// are the same.
TEST_F(ActorSoundsTest, theNamePartsFollowRaceSexAndBody) {
    const struct {
        std::int32_t race;
        std::int32_t sex;  // 0 male, 1 female
        const char* sprite;
        const char* voice;
        const char* prefix;
        const char* weight;
    } cases[] = {
        {kHumanRace, 0, "", "NormalM6", "Human", "Normal"},  // 13 mod 8 + 1
        {kHumanRace, 1, "", "NormalF2", "Human", "Normal"},  // 13 mod 4 + 1
        {kBrakkaRace, 1, "", "BrakkaM2", "Human", "Heavy"},  // always male, two voices
        {kHeavyRace, 0, "", "HeavyM2", "Human", "Heavy"},    // 13 mod 6 + 1
        {kHeavyRace, 1, "", "HeavyF1", "Human", "Heavy"},    // one female voice
        {1, 0, "", "SerethM2", "Human", "Normal"},
        {6, 0, "", "LightM4", "Human", "Light"},  // any other type: 13 mod 5 + 1
        {6, 1, "", "LightF2", "Human", "Light"},  // 13 mod 3 + 1
        {kCreatureRace, 0, "", "Vorrak", "Vorrak", "Normal"},
        {kInsectRace, 0, "", "Insect", "Insect", "Insect"},
        {20, 0, "", "RBTHum", "RBTHum", "Heavy"},
        {kHumanRace, 0, "sprites/BrainJar.spr", "Brain", "Brain", "Normal"},
        {kHumanRace, 0, "sprites/TZD.spr", "ZUL", "ZUL", "ZUL"},
        {kHumanRace, 0, "sprites/IronMarshal.spr", "IronMar", "IronMar", "Normal"},
        {-1, 0, "", "", "", "Normal"},
    };
    // One actor serves all the cases, since race, sex and sprite are read afresh at each call
    // while the index, and with it the voice number, stays the same.
    TestActor* actor = makeBodyAtIndex(13, kHumanRace);
    for (const auto& c : cases) {
        actor->sheet.current.traits[Traits::Race] = c.race;
        actor->sheet.current.traits[Traits::Sex] = c.sex;
        actor->spritePath = c.sprite;
        EXPECT_EQ(std::string(actor->getVoicePrefix().c_str()), c.voice) << c.race << " " << c.sex << c.sprite;
        EXPECT_EQ(std::string(actor->getSoundPrefix().c_str()), c.prefix) << c.race << " " << c.sprite;
        EXPECT_EQ(std::string(actor->getWeightClass().c_str()), c.weight) << c.race << " " << c.sprite;
    }
    // For this race the prefix comes from the item type, and a known sprite in turn goes before
    // the item type.
    actor->sheet.current.traits[Traits::Race] = 34;
    actor->itemType = "GunTurret01";
    EXPECT_EQ(std::string(actor->getSoundPrefix().c_str()), "Turret");
    actor->spritePath = "sprites/PopupTurret.spr";
    EXPECT_EQ(std::string(actor->getSoundPrefix().c_str()), "RBTPopupTurret");
}

// The order of precedence is sprite, armour, body item type, then flesh. An armour with no
// material of its own, such as "Cloak", also ends at flesh.
TEST_F(ActorSoundsTest, theSoundMaterialIsTheArmoursThenTheBodys) {
    const struct {
        std::int32_t race;
        const char* body;
        const char* armour;  // null: no armour
        const char* material;
    } cases[] = {
        {kHumanRace, "QEL", "Leather", "Leath"},       {kHumanRace, "QEL", "Metal", "Metal"},
        {kHumanRace, "QEL", "Environmental", "Metal"}, {kHumanRace, "QEL", "Power", "Pow"},
        {kHumanRace, "QEL", "Raider", "Leath"},        {kHumanRace, "QEL", "Hollox", "Leath"},
        {kHumanRace, "QEL", "Sereth", "Leath"},        {kHumanRace, "QEL", "Brakka", "Metal"},
        {kHumanRace, "QEL", "Reclaimer", "Metal"},     {kHumanRace, "Raider", nullptr, "Leath"},
        {kHumanRace, "RaiderHuge", nullptr, "Leath"},  {kHumanRace, "ReclaimerHuge", nullptr, "Metal"},
        {kHumanRace, "QEL", nullptr, "Flesh"},         {kHumanRace, "QEL", "Cloak", "Flesh"},
        {kRobotRace, "RobotWalker", nullptr, "Pow"},
    };
    TestActor* actor = makeBody(kHumanRace);
    for (const auto& c : cases) {
        actor->sheet.current.traits[Traits::Race] = c.race;
        actor->itemType = c.body;
        // Slot 2 of the equipment holds the armour; an empty handle means that none is worn.
        actor->equipment.edit()[2] = c.armour != nullptr ? makeArmour(c.armour)->getHandle() : EntityHandle();
        EXPECT_EQ(std::string(actor->getSoundMaterial().c_str()), c.material)
            << c.body << " " << (c.armour ? c.armour : "");
    }
    // The leather stays on for both sprites below. It would give "Leath", so each answer shows
    // that the sprite is asked first.
    actor->equipment.edit()[2] = makeArmour("Leather")->getHandle();
    actor->spritePath = "sprites/IronMarshal.spr";
    EXPECT_EQ(std::string(actor->getSoundMaterial().c_str()), "Pow") << "before the armour";
    actor->spritePath = "sprites/BrainJar.spr";
    EXPECT_EQ(std::string(actor->getSoundMaterial().c_str()), "Metal");
}

// Compares 200 footstep draws with an independent copy of the generator, then checks that each
// kind remembers its own last value. A draw equal to the last value of its kind is thrown away and
// made again.
TEST_F(ActorSoundsTest, aVariantIsTheSoundGeneratorsDrawAndNeverTheSameTwiceInARow) {
    // A literal reference of the manager's generator.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        // The unsigned arithmetic must wrap at 32 bits, as that is part of the sequence. The
        // result is bits 16 to 30 of the seed, a number from 0 to 32767.
        seed = seed * 214013u + 2531011u;
        return static_cast<std::int32_t>((seed >> 16) & 0x7FFF);
    };
    soundManager().setRandomSeedForTests(12345);
    // Sound draws must not use up the World's random numbers, or whether a sound is played would
    // change the course of the game.
    const std::uint32_t worldSeed = world->getRandom().seed;
    std::int32_t last = 0;
    for (int i = 0; i < 200; ++i) {
        std::int32_t expected = 0;
        // The reference has to repeat its draw exactly when the code does; without this the two
        // sequences would part at the first repeat. Starting from 0 never rejects the first draw,
        // because footsteps run from 1 to 4.
        do {
            expected = 1 + next() % 4;
        } while (expected == last);
        last = expected;
        ASSERT_EQ(drawSoundVariant(SoundVariant::Footstep), expected) << i;
    }
    EXPECT_EQ(world->getRandom().seed, worldSeed) << "the World's sequence is untouched";

    // Every kind starts with 0 as its last value and keeps its own.
    resetSoundVariantsForTests();
    // Voices take the draw modulo 6. The first call uses up 6 (gives 0, rejected) and 7 (gives 1),
    // the second uses 3, the third uses 3 (a repeat) and 4, and the hit voice takes the last 4.
    // One redraw more or less would shift every later result.
    out.draws = {6, 7, 3, 3, 4, 4};
    EXPECT_EQ(drawSoundVariant(SoundVariant::FallVoice), 1) << "6 gives 0, the starting value: drawn again";
    EXPECT_EQ(drawSoundVariant(SoundVariant::FallVoice), 3);
    EXPECT_EQ(drawSoundVariant(SoundVariant::FallVoice), 4) << "3 again is drawn again";
    EXPECT_EQ(drawSoundVariant(SoundVariant::HitVoice), 4) << "the fall voice's last value is not the hit voice's";
}

// A step's name is built from stance, weight, armour material, floor and a variant from 1 to 4.
// The first part plays 40 steps to check the variants, the second changes one piece of the name
// after another.
TEST_F(ActorSoundsTest, aWalkingHumansFootstepsNameStanceWeightArmourAndFloor) {
    TestActor* actor = makeBody(kHumanRace);
    floorUnder(*actor, 3);
    ASSERT_EQ(actor->getFloorType(), 3);
    actor->equipment.edit()[2] = makeArmour("Leather")->getHandle();
    std::set<std::int32_t> seen;
    std::int32_t last = 0;
    for (int i = 0; i < 40; ++i) {
        actor->playSoundEvent(-40);
        ASSERT_EQ(out.plays.size(), static_cast<std::size_t>(i + 1));
        const RecordingOutput::Play& p = out.plays.back();
        const std::string stem = "sound/game/StandNormalLeathWood";
        // Only the stem is fixed. No draws are scripted here, so the number after it comes from
        // the sound manager's generator.
        ASSERT_EQ(p.name.substr(0, stem.size()), stem);
        const std::int32_t n = std::stoi(p.name.substr(stem.size()));
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 4);
        EXPECT_NE(n, last) << "never the same step twice in a row";
        last = n;
        seen.insert(n);
        // "sound/game/" is 11 characters and ".wav" is 4, so cutting 15 off the length leaves the
        // bare name; putting it together again proves both ends of the path.
        EXPECT_EQ(wav(p.name.substr(11, p.name.size() - 15)), p.name);
        EXPECT_EQ(p.owner, entityVoiceKey(actor->getHandle()));
        EXPECT_EQ(p.preset, 8);
        EXPECT_FALSE(p.loop);
        EXPECT_EQ(p.at, actor->worldPosition());
    }
    EXPECT_EQ(seen.size(), 4u);

    const struct {
        const char* armour;
        bool prone;
        bool climbing;
        std::int32_t race;
        const char* stem;
    } cases[] = {
        {nullptr, false, false, kHumanRace, "StandNormalWood"},  // flesh leaves the material out
        {"Metal", true, false, kHumanRace, "ProneNormalMetalWood"},
        {nullptr, false, true, kHumanRace, "StandNormalLadder"},
        {nullptr, false, false, kBrakkaRace, "StandHeavyWood"},
        {nullptr, false, false, 6, "StandNormalWood"},  // "Light" steps as "Normal"
    };
    for (const auto& c : cases) {
        out.plays.clear();
        actor->sheet.current.traits[Traits::Race] = c.race;
        actor->equipment.edit()[2] = c.armour != nullptr ? makeArmour(c.armour)->getHandle() : EntityHandle();
        actor->posture = c.prone ? actornames::kProne : actornames::kStand;
        actor->climbing = c.climbing;
        actor->currentAction = c.climbing ? actornames::kClimbup : actornames::kWalk;
        // A draw of 1 gives variant 2, unless the previous step was 2 as well. Then the script is
        // already empty and the generator picks another number.
        out.draws = {1};
        actor->playSoundEvent(-40);
        ASSERT_EQ(out.plays.size(), 1u) << c.stem;
        // Cuts one digit and ".wav", five characters, because the digit may differ as described
        // above.
        EXPECT_EQ(out.plays[0].name.substr(0, out.plays[0].name.size() - 5), "sound/game/" + std::string(c.stem));
    }
}

// Each condition is taken away by itself, first the flag, then the movement. The last step has
// both but no tile under it, so the floor part of the name becomes "Gravel". The draw of 0 gives 1
// + 0 mod 4 = 1.
TEST_F(ActorSoundsTest, footstepsNeedTheMapFlagAndMovementAndFallBackToGravel) {
    TestActor* actor = makeBody(kHumanRace);
    actor->mapFlags = static_cast<std::uint8_t>(actor->mapFlags & ~0x10);
    actor->playSoundEvent(-40);
    EXPECT_TRUE(out.plays.empty()) << "unheard without the flag";
    actor->mapFlags = static_cast<std::uint8_t>(actor->mapFlags | 0x10);
    actor->currentAction = actornames::kBreathe;
    actor->playSoundEvent(-40);
    EXPECT_TRUE(out.plays.empty()) << "standing still";
    actor->currentAction = actornames::kRun;
    out.draws = {0};
    actor->playSoundEvent(-40);
    ASSERT_EQ(out.names(), std::vector<std::string>{wav("StandNormalGravel1")}) << "no floor underneath";
}

// Sneaking goes before the gait: walking or running, a sneaking actor gets 40. An upright run sets
// no volume at all, so the expected list is empty and not a single entry of 100.
TEST_F(ActorSoundsTest, sneakingStepsPlayAtFortyPercentAndWalkingAtSeventyFive) {
    TestActor* actor = makeBody(kHumanRace);
    const std::int32_t own = entityVoiceKey(actor->getHandle());
    const struct {
        const char* action;
        bool sneaking;
        std::vector<std::pair<std::int32_t, std::int32_t>> volumes;
    } cases[] = {
        {"Walk", true, {{own, 40}}},
        {"Run", true, {{own, 40}}},
        {"Walk", false, {{own, 75}}},
        {"Run", false, {}},
    };
    for (const auto& c : cases) {
        out.volumes.clear();
        actor->currentAction = c.action;
        // Any live entity in the link counts as sneaking here; an empty handle ends it.
        actor->sneakLink = c.sneaking ? makeArmour("Marker")->getHandle() : EntityHandle();
        actor->playSoundEvent(-40);
        EXPECT_EQ(out.volumes, c.volumes) << c.action << " " << c.sneaking;
    }
}

// Code 4 starts the creature's loop, and the step codes that follow must not start it again. Code
// 5 frees the voice under the same owner key that the loop was played with, as it would otherwise
// go on sounding.
TEST_F(ActorSoundsTest, aCreaturesMoveLoopsOnceAndTheStopCodeSilencesIt) {
    TestActor* actor = makeBody(kInsectRace, "Stinger");
    actor->playSoundEvent(4);
    actor->playSoundEvent(-40);
    actor->playSoundEvent(-41);
    ASSERT_EQ(out.plays.size(), 1u);
    EXPECT_EQ(out.plays[0].name, wav("InsectWalk"));
    EXPECT_TRUE(out.plays[0].loop);
    EXPECT_EQ(out.plays[0].preset, 8);
    EXPECT_EQ(out.plays[0].owner, entityVoiceKey(actor->getHandle()));
    actor->playSoundEvent(5);
    EXPECT_EQ(out.freed, std::vector<std::int32_t>{entityVoiceKey(actor->getHandle())});

    // A walking robot body steps like a humanoid.
    out.plays.clear();
    // With this race and body the step takes the humanoid form: weight "Heavy", material "Pow",
    // gravel for want of a floor, and 1 + 2 = 3 for the draw.
    actor->sheet.current.traits[Traits::Race] = 20;
    actor->itemType = "Gearframe";
    out.draws = {2};
    actor->playSoundEvent(-40);
    EXPECT_EQ(out.names(), std::vector<std::string>{wav("StandHeavyPowGravel3")});
}

// Code 8 only marks the voice as pending. The next think draws the number and clears the mark,
// even when the draw comes to 0 and nothing is heard.
TEST_F(ActorSoundsTest, aHitVoicePlaysOnTheNextThinkAndADrawnZeroPlaysNothing) {
    for (const std::int32_t draw : {2, 6}) {
        out.plays.clear();
        TestActor* actor = makeBody(kHumanRace);
        actor->currentAction = actornames::kBreathe;
        actor->playSoundEvent(8);
        EXPECT_TRUE(out.plays.empty());
        EXPECT_EQ(actor->stateSoundPending, 1);
        resetSoundVariantsForTests();
        out.draws = {5, draw};  // 5 first, so a 0 is no repeat
        // Uses up the 5, which makes 5 the last hit voice. Without it the last value would be 0,
        // and a scripted 6, which also gives 0, would be drawn again instead of being silent.
        drawSoundVariant(SoundVariant::HitVoice);
        thinkNow(*actor);
        EXPECT_EQ(actor->stateSoundPending, 0);
        if (draw == 6) {
            EXPECT_TRUE(out.plays.empty()) << "n 0 is silence";
            continue;
        }
        ASSERT_EQ(out.plays.size(), 1u);
        EXPECT_EQ(out.plays[0].name, wav(std::string(actor->getVoicePrefix().c_str()) + "Hit2"));
        EXPECT_EQ(out.plays[0].preset, 1);
        EXPECT_EQ(out.plays[0].owner, entityVoiceKey(actor->getHandle()));
    }
    // The recoil action sets the voice going as the hit code does.
    TestActor* actor = makeBody(kRobotRace, "RobotWalker");
    actor->currentAction = actornames::kRecoil;
    // The first event during a recoil sets the mark and the second plays the voice. The draw of 3
    // still has to be something other than 0, though the number is left out of the robot's file
    // name.
    actor->playSoundEvent(-40);
    EXPECT_EQ(actor->stateSoundPending, 1);
    out.plays.clear();
    out.draws = {3};
    actor->playSoundEvent(-40);
    EXPECT_EQ(out.names(), std::vector<std::string>{wav("RobotHit")}) << "robots say no number";
}

// A death has two sounds in a fixed order. The event plays the body's sound with owner 0, which
// leaves the actor's own voice free, and marks the cry as pending; the next think plays the cry
// with the actor's key.
TEST_F(ActorSoundsTest, aHumanDyingByBigholeSoundsTheBodyThenTheCry) {
    TestActor* actor = makeBody(kHumanRace);
    actor->posture = actornames::kDeath;
    actor->currentAction = actornames::kDeath;
    actor->deathType = actornames::kBighole;
    actor->status.hitPoints = 0;
    actor->playSoundEvent(0);
    ASSERT_EQ(out.plays.size(), 1u);
    EXPECT_EQ(out.plays[0].name, wav("HumanBighole"));
    EXPECT_EQ(out.plays[0].owner, 0);
    EXPECT_EQ(out.plays[0].preset, 6);
    EXPECT_EQ(actor->stateSoundPending, 1);

    // A draw of 1 picks the second cry of this kind.
    out.draws = {1};
    // The time is 10 in this fixture, so a hold until 1000 keeps the think from moving on to
    // another action before the cry.
    actor->actionHoldUntil = 1000.0f;  // the death sequence is still playing
    thinkNow(*actor);
    ASSERT_EQ(out.plays.size(), 2u);
    EXPECT_EQ(out.plays[1].name, wav(std::string(actor->getVoicePrefix().c_str()) + "Cutinhalf2"));
    EXPECT_EQ(out.plays[1].owner, entityVoiceKey(actor->getHandle()));
    EXPECT_EQ(out.plays[1].preset, 1);
    EXPECT_EQ(actor->stateSoundPending, 0);
}

// Code 0 is sent twice: the first gives the body's sound, if there is one, and marks the cry, the
// second gives the cry. For robots and creatures the cry's number follows from the way of dying,
// for example 5 for "Melt"; for humans it is drawn, and the scripted zeros give 1.
TEST_F(ActorSoundsTest, deathSoundsFollowTheBodyAndTheWayOfDying) {
    const struct {
        std::int32_t race;
        const char* death;
        const char* first;  // empty: nothing
        const char* cry;    // after the voice prefix
    } cases[] = {
        {kRobotRace, "Melt", "OvrLyRBTFire", "5"},
        {kRobotRace, "Fire", "OvrLyRBTFire", "4"},
        {kRobotRace, "Electrify", "OvrLyRBTElectrify", "3"},
        {kRobotRace, "Riddled", "OvrLyRBTExplode", "2"},
        {kRobotRace, "", "", "1"},
        {kInsectRace, "Melt", "OvrLyMNSTMelt", "5"},
        {kInsectRace, "Electrify", "OvrLyMNSTElectrify", "3"},
        {kInsectRace, "Bighole", "OvrLyMNSTExplode", "2"},
        {kInsectRace, "", "", "1"},
        {kHumanRace, "", "bfall_Normal_Cloth1", "Death1"},
        {kHumanRace, "Fire", "HumanFire", "Fire1"},
    };
    for (const auto& c : cases) {
        out.plays.clear();
        // A human's fall and cry would repeat the previous human case's numbers and be drawn
        // again, so the last variants are forgotten for each case.
        resetSoundVariantsForTests();
        TestActor* actor = makeBody(c.race);
        actor->posture = actornames::kDeath;
        actor->deathType = c.death;
        out.draws = {0, 0};
        actor->playSoundEvent(0);
        actor->playSoundEvent(0);
        std::vector<std::string> expected;
        if (*c.first != '\0') expected.push_back(wav(c.first));
        expected.push_back(wav(std::string(actor->getVoicePrefix().c_str()) + c.cry));
        EXPECT_EQ(out.names(), expected) << c.race << " " << c.death;
    }
    // A brain jar's cry is its own; a corpse already made stays silent.
    TestActor* jar = makeBody(kRobotRace);
    jar->spritePath = "sprites/BrainJar.spr";
    jar->posture = actornames::kDeath;
    // Marking the cry as pending beforehand skips the body's sound, so one event is enough to hear
    // it.
    jar->stateSoundPending = 1;
    out.plays.clear();
    jar->playSoundEvent(0);
    EXPECT_EQ(out.names(), std::vector<std::string>{wav("BrainDeath")});
    jar->makeDead = 1;
    jar->playSoundEvent(0);
    EXPECT_EQ(out.plays.size(), 1u);
}

// makeNoise(3) asks for three ricochets. They are heard at thinks 9, 10 and 11, one each after
// eight silent thinks, and running on to 14 shows that no fourth follows.
TEST_F(ActorSoundsTest, makeNoisePlaysOneRicochetAThinkAfterEightThinks) {
    TestActor* shooter = makeBody(kHumanRace);
    TestActor* target = makeBody(kHumanRace);
    target->setWorldPosition(Vector3(20.0f, 0.0f, 30.0f));
    shooter->currentAction = actornames::kBreathe;
    shooter->currentAttack.target = target->getHandle();
    shooter->currentAttack.aimPoint = Vector3(1.0f, 2.0f, 3.0f);
    shooter->makeNoise(3);
    std::vector<int> heardAt;
    for (int think = 1; think <= 14; ++think) {
        const std::size_t before = out.plays.size();
        thinkNow(*shooter);
        if (out.plays.size() != before) heardAt.push_back(think);
    }
    EXPECT_EQ(heardAt, (std::vector<int>{9, 10, 11}));
    ASSERT_EQ(out.plays.size(), 3u);
    for (const RecordingOutput::Play& p : out.plays) {
        EXPECT_TRUE(p.name == wav("rico1") || p.name == wav("rico2")) << p.name;
        EXPECT_EQ(p.owner, 0);
        EXPECT_EQ(p.preset, 2);
        EXPECT_EQ(p.at, target->worldPosition());
    }
    // There are only two files and no number is used twice in a row, so consecutive ricochets have
    // to alternate.
    EXPECT_NE(out.plays[0].name, out.plays[1].name);
    // Without a live target the ricochet sounds at the aim point.
    target->remove();
    // The target must be gone from the entity table, so that the shooter's handle to it finds
    // nothing and the aim point takes over.
    world->flushDeletedEntities();
    shooter->playSoundEvent(12);
    EXPECT_EQ(out.plays.back().at, Vector3(1.0f, 2.0f, 3.0f));
}

// During an attack only code -44 sounds. A weapon's name is its material followed by the firing
// mode's animation; without a material the sound comes from the body, or a warning is given.
TEST_F(ActorSoundsTest, attackSoundsComeFromTheWeaponOrTheBody) {
    TestActor* actor = makeBody(kHumanRace);
    actor->currentAction = actornames::kAttack;
    SoundWeapon* gun = makeSoundWeapon();
    gun->itemType = "Rifle";
    gun->material = "rifle";
    gun->mode.animationName = "Burst";
    actor->currentAttack.weapon = gun->getHandle();
    actor->playSoundEvent(-40);
    EXPECT_TRUE(out.plays.empty()) << "only the firing frame";
    actor->playSoundEvent(-44);
    ASSERT_EQ(out.names(), std::vector<std::string>{wav("rifleBurst2")});
    EXPECT_EQ(out.plays[0].preset, 3);

    out.plays.clear();
    // No material, but a magazine: such a gun should have had a sound, so it stays silent and the
    // missing type is reported.
    gun->material = "None";
    gun->magazine = 6;
    actor->playSoundEvent(-44);
    EXPECT_TRUE(out.plays.empty());
    EXPECT_TRUE(warnings.contains("actor-sound(370): warning: weapon: "));
    EXPECT_TRUE(warnings.contains("has no sound type"));

    const struct {
        std::int32_t race;
        const char* body;
        const char* sprite;
        const char* animation;
        const char* name;
    } cases[] = {
        {kHumanRace, "QEL", "", "One", "PunchLight1"},
        {kBrakkaRace, "Brakka", "", "One", "PunchHeavy1"},
        {kHumanRace, "QEL", "", "Two", "Kick1"},
        {kHumanRace, "QEL", "", "Three", "1"},
        {kInsectRace, "Stinger", "", "Two", "InsectAttack2"},
        {kInsectRace, "Stinger", "", "Burst", "InsectAttackBurst"},
        {kHumanRace, "QEL", "sprites/IronMarshal.spr", "Four", "rocketlauncherSingle1"},
    };
    // For a humanoid, "One" is a punch named by weight and "Two" a kick, each with a drawn number;
    // "Three" has no name, which leaves only the number. A creature's number is not drawn: "Two"
    // gives 2 although the draw would give 1.
    for (const auto& c : cases) {
        out.plays.clear();
        resetSoundVariantsForTests();
        SoundWeapon* fist = makeSoundWeapon();
        fist->itemType = "Unarmed";
        fist->mode.animationName = c.animation;
        actor->currentAttack.weapon = fist->getHandle();
        actor->sheet.current.traits[Traits::Race] = c.race;
        actor->itemType = c.body;
        actor->spritePath = c.sprite;
        out.draws = {0};
        actor->playSoundEvent(-44);
        EXPECT_EQ(out.names(), std::vector<std::string>{wav(c.name)}) << c.animation << " " << c.body;
    }
}

// The name joins the victim's material, the kind of ammunition and a drawn number. An empty kind
// and "laser" both sound as "bullet", a burst adds "_Burst", and "grenadeExplode" and "none" make
// no impact sound.
TEST_F(ActorSoundsTest, anImpactSoundsTheHitBodysMaterialAndTheAmmunition) {
    const struct {
        const char* impact;
        const char* animation;
        const char* armour;
        const char* name;  // empty: nothing
    } cases[] = {
        {"", "Single", nullptr, "Flesh_bullet1"},
        {"shotgun", "Single", "Metal", "Metal_shotgun1"},
        {"laser", "Burst", "Leather", "Leath_bullet_Burst1"},
        {"grenadeExplode", "Single", nullptr, ""},
        {"none", "Single", nullptr, ""},
    };
    TestActor* actor = makeBody(kHumanRace);
    actor->currentAction = actornames::kBreathe;
    for (const auto& c : cases) {
        out.plays.clear();
        resetSoundVariantsForTests();
        SoundWeapon* gun = makeSoundWeapon();
        gun->impact = c.impact;
        gun->mode.animationName = c.animation;
        // The sound is asked of the actor that was hit, which knows the weapon through its last
        // hit and not through its own attack.
        actor->lastHit.weapon = gun->getHandle();
        actor->equipment.edit()[2] = c.armour != nullptr ? makeArmour(c.armour)->getHandle() : EntityHandle();
        out.draws = {0};
        actor->playSoundEvent(10);
        std::vector<std::string> expected;
        if (*c.name != '\0') expected.push_back(wav(c.name));
        EXPECT_EQ(out.names(), expected) << c.impact;
        if (!out.plays.empty()) {
            EXPECT_EQ(out.plays[0].owner, 0);
            EXPECT_EQ(out.plays[0].preset, 4);
        }
    }
}

// Code 7 plays the fall and leaves the cry pending, and code 9 plays that cry and clears the mark.
// A draw of 1 gives fall number 2, while the voice uses its draw of 4 unchanged.
TEST_F(ActorSoundsTest, aFallSoundsTheBodyAndTheVoiceFollowsWhileDown) {
    TestActor* actor = makeBody(kHumanRace);
    actor->currentAction = actornames::kFallback;
    out.draws = {1};
    actor->playSoundEvent(7);
    EXPECT_EQ(out.names(), std::vector<std::string>{wav("bfall_Normal_Cloth2")});
    EXPECT_EQ(actor->stateSoundPending, 1);
    out.draws = {4};
    actor->playSoundEvent(9);
    ASSERT_EQ(out.plays.size(), 2u);
    EXPECT_EQ(out.plays[1].name, wav(std::string(actor->getVoicePrefix().c_str()) + "Hit4"));
    EXPECT_EQ(out.plays[1].preset, 1);
    EXPECT_EQ(actor->stateSoundPending, 0);

    out.plays.clear();
    actor->sheet.current.traits[Traits::Race] = kInsectRace;
    actor->playSoundEvent(7);
    // Clears any voice the fall may have left waiting, so that code 6 is heard purely as getting
    // up.
    actor->stateSoundPending = 0;
    actor->playSoundEvent(6);
    actor->sheet.current.traits[Traits::Race] = kRobotRace;
    actor->playSoundEvent(7);
    EXPECT_EQ(out.names(), (std::vector<std::string>{wav("InsectHit1"), wav("Insectgetup"), wav("Robotfall")}));
}

// The action is looked at before the code: 3 is the empty gun while breathing but the body's own
// sound while arming, and 10, an impact elsewhere, is the burrowing sound here. Slot 0 holds the
// weapon that names the reload and empty sounds.
TEST_F(ActorSoundsTest, handlingSoundsFollowTheAction) {
    TestActor* actor = makeBody(kHumanRace);
    SoundWeapon* gun = makeSoundWeapon();
    gun->material = "pistol";
    actor->equipment.edit()[0] = gun->getHandle();
    const struct {
        const char* action;
        std::int32_t code;
        const char* name;  // empty: nothing
    } cases[] = {
        {"Breathe", 3, "pistolOutofAmmo"}, {"Breathe", 1, "pistolReload"},
        {"Pickup", -40, "HumanPickup"},    {"Fidget", -40, "HumanFidget"},
        {"DodgeTwo", -40, "HumanDodge"},   {"Arming", 3, "HumanArming"},
        {"BurrowIn", 10, "RbtScurBurrIn"}, {"Breathe", 11, ""},
    };
    for (const auto& c : cases) {
        out.plays.clear();
        actor->currentAction = c.action;
        actor->playSoundEvent(c.code);
        std::vector<std::string> expected;
        if (*c.name != '\0') expected.push_back(wav(c.name));
        EXPECT_EQ(out.names(), expected) << c.action << " " << c.code;
    }
    // A humanoid's magic rustles with its own material.
    out.plays.clear();
    actor->currentAction = actornames::kMagic;
    actor->equipment.edit()[2] = makeArmour("Leather")->getHandle();
    out.draws = {1};
    actor->playSoundEvent(-40);
    EXPECT_EQ(out.names(), std::vector<std::string>{wav("rustle_LeathRustle2")});
}

/// The starter data's generated sounds play through the sound manager and its recording backend.
TEST_F(ActorSoundsTest, theStarterFootstepVoiceAndDeathPlay) {
    // The first male human voice, on plain ground, unarmoured; made (with its
    // sprite) before the sounds come from the starter data.
    TestActor* actor = makeBodyAtIndex(16, kHumanRace);
    // A null output leads plays to the sound manager again instead of the recorder, so out.plays
    // stays empty from here on.
    setActorSoundOutput(nullptr);
    fileManager().setSearchPath(String(QEL_STARTER_DATA));
    soundCache().clear();
    platform::headlessSound().reset();
    soundManager().setStartsForTests(true);
    ASSERT_TRUE(soundManager().init());
    // The listener stands where makeBody() puts the actor, so distance cannot keep a sound from
    // starting.
    soundManager().setListenerPosition(10.0f, 1.0f, 10.0f);
    const std::int32_t own = entityVoiceKey(actor->getHandle());
    actor->playSoundEvent(-40);
    const Voice* step = soundManager().findVoice(own);
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->playing) << step->fileName.c_str();
    // The stem is 28 characters long; the variant after it is left open because no draw is
    // scripted.
    EXPECT_EQ(std::string(step->fileName.c_str()).substr(0, 28), "sound/game/StandNormalGravel");

    actor->currentAction = actornames::kBreathe;
    actor->stateSoundPending = 1;
    for (int i = 0; i < 20; ++i) {
        // Playing uses up the mark, and a draw of 0 is silent, so the mark is set again for each
        // attempt.
        actor->stateSoundPending = 1;
        actor->playSoundEvent(8);
        if (soundManager().findVoice(own)->fileName != step->fileName) break;
    }
    EXPECT_NE(std::string(soundManager().findVoice(own)->fileName.c_str()).find("Hit"), std::string::npos);
    EXPECT_TRUE(soundManager().isPlaying(own));

    actor->posture = actornames::kDeath;
    // Set by hand so that code 0 goes straight to the cry, without the fall sound before it.
    actor->stateSoundPending = 1;
    actor->playSoundEvent(0);
    EXPECT_NE(std::string(soundManager().findVoice(own)->fileName.c_str()).find("Death"), std::string::npos);
    EXPECT_TRUE(soundManager().isPlaying(own));

    // A violent death's cry, kept at half the rate, plays as well.
    actor->deathType = String("Riddled");
    actor->stateSoundPending = 1;
    actor->playSoundEvent(0);
    EXPECT_NE(std::string(soundManager().findVoice(own)->fileName.c_str()).find("Riddled"), std::string::npos);
    EXPECT_TRUE(soundManager().isPlaying(own));

    // All of these are global, so they are put back for the tests that follow, and the recorder is
    // installed again before TearDown().
    soundManager().uninit();
    soundManager().setStartsForTests(false);
    soundCache().clear();
    platform::headlessSound().reset();
    fileManager().resetForTests();
    setActorSoundOutput(&out);
}

}  // namespace
