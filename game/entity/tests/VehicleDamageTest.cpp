// Vehicles being hit, broken and destroyed, the damage they deal running
// something over, their repair with kits and spare parts, and their sounds.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "engine/map/MapSearch.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/math/Random.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundManager.h"
#include "game/core/GameData.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/EntityStream.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/collectable/SkillKit.h"
#include "game/entity/combat/Attack.h"
#include "game/entity/combat/Messages.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/entity/vehicle/VehicleSounds.h"
#include "game/net/NetCommand.h"
#include "game/world/tests/UnitFixture.h"
#include "platform/sound/Sound.h"

namespace {

/// Keeps every request of the vehicle sounds; keys are named after the vehicle.
class VehicleSoundLog : public VehicleSoundOutput {
public:
    // The arguments of one `play3D` call, with the owner number already turned into a readable
    // key. The position is not kept.
    struct Played {
        std::string key;
        std::string file;
        bool loop;
        float near;
        float far;
        std::int32_t preset;
    };
    // The key is worked out at the time of the call, so `vehicle` must be set before the sound is
    // asked for. Each request goes into two lists: `played` has the details, and `calls` has the
    // order among stops, frees and moves.
    void play3D(std::int32_t owner, const String& name, const Vector3&, float minDistance, float maxDistance, bool loop,
                std::int32_t preset) override {
        played.push_back({key(owner), name.c_str(), loop, minDistance, maxDistance, preset});
        calls.push_back("play " + key(owner));
    }
    void stop(std::int32_t owner) override { calls.push_back("stop " + key(owner)); }
    void freeVoice(std::int32_t owner) override { calls.push_back("free " + key(owner)); }
    // Answers from the set a test fills by hand. `play3D` adds nothing to it, so a vehicle finds
    // its engine silent at each think until the test inserts the key.
    bool isPlaying(std::int32_t owner) override { return playing.count(owner) != 0; }
    void setPosition3D(std::int32_t owner, const Vector3&) override { calls.push_back("at " + key(owner)); }
    void setVolume(std::int32_t owner, std::int32_t percent) override {
        calls.push_back("volume " + key(owner) + " " + std::to_string(percent));
    }
    // The full volume that the turn-based test expects to see again, as 90 in the vehicle's turn
    // and as 22 outside it.
    std::int32_t getSfxVolume() override { return 90; }

    // Owner 0 stands for a sound tied to no voice. The two voice keys are derived from the handle
    // in `vehicle`, so the sounds of another vehicle show up as plain numbers.
    std::string key(std::int32_t owner) const {
        if (owner == 0) return "none";
        if (owner == entityVoiceKey(vehicle)) return "engine";
        if (owner == entitySecondVoiceKey(vehicle)) return "surface";
        return std::to_string(owner);
    }
    // Leaves `vehicle` and `playing` as they are, so a test can empty the log between steps
    // without losing which voices count as running.
    void clear() {
        played.clear();
        calls.clear();
    }

    EntityHandle vehicle;
    std::vector<Played> played;
    std::vector<std::string> calls;
    std::set<std::int32_t> playing;
};

/// A weapon of a base damage type and a fixed damage.
class Gun : public Entity {
public:
    String getDamageBaseType() override { return type; }
    // Equal lower and upper bounds leave nothing to draw, so the weapon's own damage is the same
    // in each run.
    std::int32_t getMinDamage(EntityHandle) override { return 12; }
    std::int32_t getMaxDamage(EntityHandle) override { return 12; }
    String type;
};

class VehicleDamageTest : public persisttest::PersistTest {
protected:
    // The race tables are read first because `vehicle()` looks up the race "Tank" in them. The
    // floor tile fills cells 6 to 8 in height, so its top is at y = 2 with four cells to a unit,
    // the height at which the tests place things.
    void SetUp() override {
        PersistTest::SetUp();
        Dictionary races;
        races.parse(starterRaceTableText(), String("races"));
        gameData().readRaceTables(races);
        worldtest::makePlayers(*world, 3, {1});
        ASSERT_NE(maptest::placeTile(world->map, 1, {0, 6, 0}, {256, 8, 256}), nullptr);
        // From here on vehicle sounds go to the log instead of to the sound system. The former
        // output is kept for `TearDown`.
        previous = setVehicleSoundOutput(&sounds);
    }
    // The output is put back first, since `sounds` is a member and is destroyed with the fixture.
    // The shared game data is emptied so that the race tables don't carry over into other tests.
    void TearDown() override {
        setVehicleSoundOutput(previous);
        gameData().resetForTests();
        PersistTest::TearDown();
    }

    // The order matters: the far corner is computed from the `position` that `setWorldPosition`
    // has just set, and `updateMapCells` then files the entity under the finished box. `size` is
    // in map cells, not world units.
    static void place(Entity& entity, const Vector3& at, Integer3 size) {
        entity.drawingOffset = Vector3();
        entity.setWorldPosition(at);
        entity.farCorner = entity.position + size;
        entity.updateMapCells();
    }

    /// A tank of the given hit points, with the action sequences.
    Vehicle* vehicle(std::int32_t maximum = 100, std::int32_t hitPoints = 100,
                     const Vector3& at = Vector3(20.0f, 2.0f, 20.0f)) {
        // The sprite comes before the rest because actions are shown through its sequences. Hit
        // points and maximum are written straight into the fields, so a vehicle can start damaged
        // without having been hit.
        Vehicle* v = Vehicle::createRegistered();
        giveSprite(*v, "sprites/vehicle.spr",
                   {{"Parked", {0}},
                    {"Idle", {0}},
                    {"Driving", {0}},
                    {"Broken", {0}},
                    {"DeathExplode", {0}},
                    {"DeathElectrify", {0}}});
        // Kind and race are set separately because they steer different sounds: the kind picks
        // tread or tire noises, the race picks the name in front of the engine files.
        v->itemType = String("Tank");
        v->attributes.traits[Traits::Race] = gameData().findRaceIndex(String("Tank"));
        v->attributes.derived[Derived::MaxHitPoints] = maximum;
        v->status.hitPoints = hitPoints;
        place(*v, at, Integer3(8, 8, 12));
        v->exitPoint = Vector3(at.x - 1.5f, at.y, at.z);
        // The log follows the newest vehicle. A test that makes a second one and still wants
        // readable keys for the first must set this back.
        sounds.vehicle = v->getHandle();
        return v;
    }

    // The character starts with 20 of 20 hit points. `placed` goes up with each call, so they
    // stand at x = 40, 42, 44 and so on and don't share a place.
    Actor* character(std::int32_t player, std::int32_t pilot = 0, std::int32_t repair = 0) {
        Actor* a = Actor::createRegistered();
        a->playerIndex = player;
        a->status.hitPoints = 20;
        a->sheet.current.derived[Derived::MaxHitPoints] = 20;
        a->sheet.current.skills[Skills::Pilot] = pilot;
        a->sheet.current.skills[Skills::Repair] = repair;
        place(*a, Vector3(40.0f + 2.0f * static_cast<float>(placed++), 2.0f, 40.0f), Integer3(2, 8, 2));
        return a;
    }

    // Boarding is the vehicle's default action for an actor, and code 0 is success. The assertion
    // ends just this helper; the calling test carries on.
    void board(Vehicle& v, Actor& a) { ASSERT_EQ(v.getDefaultAction(a.getHandle(), 0).code, 0); }

    /// A seed whose next roll of a percentile test gives the number (1..100).
    static std::uint32_t seedRolling(std::int32_t wanted, std::uint32_t after = 0) {
        // Tries seeds upwards from `after + 1` until the first roll, `next() % 100 + 1`, is the
        // wanted one. Passing the last result as `after` gives a different seed with the same
        // first roll, so the draws that follow can differ.
        for (std::uint32_t s = after + 1;; ++s) {
            Random r(s);
            if (r.next() % 100 + 1 == wanted) return s;
        }
    }

    // Both counters start equal, so a use shows as `remainingUses` falling below `numberOfUses`.
    SkillConsumable* repairKit(std::int32_t uses) {
        SkillConsumable* kit = SkillConsumable::createRegistered();
        kit->itemType = String("repair");
        kit->numberOfUses = kit->remainingUses = uses;
        return kit;
    }

    // The tag decides whether a part fits, and the difficulty is taken off the mechanic's skill:
    // 60 against 10 leaves 50 to roll against.
    RepairObject* part(const char* tag, std::int32_t difficulty) {
        RepairObject* p = RepairObject::createRegistered();
        p->tagName = String(tag);
        p->difficulty = difficulty;
        return p;
    }

    VehicleSoundLog sounds;
    VehicleSoundOutput* previous = nullptr;
    int placed = 0;
};

// Neither attacker nor weapon is set, so a test that needs a kill credited or an electric death
// adds them. Location 2 is the driver's place.
CombatMessage hitOn(Vehicle& v, std::int32_t damage, std::int32_t location = 0) {
    CombatMessage m;
    m.target = v.getHandle();
    m.damage = damage;
    m.bodyLocation = location;
    return m;
}

/// A hit of 40 from an electrical gun: kills a vehicle of 30 hit points.
CombatMessage electricHitOn(World& world, Vehicle& v) {
    // The gun must be registered before its handle is put into the message, because the vehicle
    // later finds the weapon through that handle.
    auto* gun = new Gun();
    EXPECT_TRUE(world.registerEntity(gun));
    gun->type = String("electrical");
    CombatMessage m = hitOn(v, 40);
    m.weapon = gun->getHandle();
    return m;
}

// ---- Hits ------------------------------------------------------------------------------------

TEST_F(VehicleDamageTest, aHitBelowAFifthBreaksItAndStopsTheEngineAndZeroDestroysItForTheKiller) {
    // A fifth of 100 is 20. The hit of 6 takes 25 to 19, just below it, so the vehicle breaks but
    // lives. The second hit of 19 lands exactly on 0, which already counts as destroyed.
    Vehicle* v = vehicle(100, 25);
    v->setAction(String("Idle"), String());
    Actor* shooter = character(1);
    CombatMessage m = hitOn(*v, 6);
    m.attacker = shooter->getHandle();
    v->takeDamage(m);
    EXPECT_EQ(v->status.hitPoints, 19);
    EXPECT_EQ(v->currentAction, "Broken");
    EXPECT_TRUE(v->isImmobile(false));
    EXPECT_TRUE(v->isAlive());
    // The whole log is compared, so breaking down must ask for one stop of the engine and nothing
    // else.
    EXPECT_EQ(sounds.calls, std::vector<std::string>{"stop engine"});
    EXPECT_EQ(v->lastHit.damage, 6);
    EXPECT_TRUE(world->players[1].killPositions.empty());

    m.damage = 19;
    v->takeDamage(m);
    EXPECT_EQ(v->status.hitPoints, 0);
    EXPECT_EQ(v->currentAction, "Death");
    EXPECT_TRUE(v->isDead());
    // The mask 0x0C covers two bits, of which a wreck has one set. Here it is 0x04; the next test
    // gets 0x08 because 0x10 was set beforehand.
    EXPECT_EQ(v->mapFlags & 0x0C, 0x04);
    ASSERT_EQ(world->players[1].killPositions.size(), 1u) << "the shooter's player is credited";
    EXPECT_EQ(world->players[1].killPositions[0], v->worldPosition());

    // The wreck takes nothing more.
    v->takeDamage(m);
    EXPECT_EQ(v->status.hitPoints, 0);
    EXPECT_EQ(world->players[1].killPositions.size(), 1u);
}

TEST_F(VehicleDamageTest, aWreckFlaggedHighStaysHighAndHitPointsGoBelowZeroWithoutWrapping) {
    Vehicle* v = vehicle(100, 10);
    v->mapFlags = static_cast<std::uint8_t>(v->mapFlags | 0x10);
    // The largest 32-bit damage against 10 hit points gives -2147483637, which still fits into the
    // type. The result has to stay negative, or the wreck would count as alive.
    v->takeDamage(hitOn(*v, 2147483647));
    EXPECT_LT(v->status.hitPoints, 0);
    EXPECT_EQ(v->mapFlags & 0x0C, 0x08);
    EXPECT_EQ(v->mapFlags & 0x10, 0x10) << "the other bits are kept";
}

TEST_F(VehicleDamageTest, anAttackerWithoutAPlayerCreditsNoKillAndKillLeavesEveryoneAboard) {
    Vehicle* v = vehicle(100, 5);
    // Player index -1 belongs to no player, so the kill must not be used to look one up. The loop
    // makes sure that no other player gets the credit either.
    Actor* stray = character(-1);
    CombatMessage m = hitOn(*v, 50);
    m.attacker = stray->getHandle();
    v->takeDamage(m);
    EXPECT_EQ(v->currentAction, "Death");
    for (const Player& p : world->players) EXPECT_TRUE(p.killPositions.empty());

    Vehicle* w = vehicle(100, 100, Vector3(30.0f, 2.0f, 30.0f));
    Actor* rider = character(1, 40);
    board(*w, *rider);
    // `kill` brings the hit points to 0 without any combat message. The rider still points at the
    // vehicle afterwards, so putting people out is not part of it.
    w->kill(String("script"));
    EXPECT_EQ(w->status.hitPoints, 0);
    EXPECT_EQ(w->currentAction, "Death");
    EXPECT_EQ(rider->vehicle, w->getHandle());
}

// With a driver aboard, a hit at location 2 passes the vehicle by: 20 - 5 = 15 for the driver
// while the vehicle keeps 100. With nobody at the wheel the vehicle takes it, 100 - 5 = 95.
TEST_F(VehicleDamageTest, aHitAtTheDriversPlaceHurtsOnlyTheDriverAndADeadDriverIsPutOut) {
    struct Case {
        const char* name;
        bool withDriver;
        std::int32_t damage;
        std::int32_t vehicleLeft;
        std::int32_t driverLeft;
        bool driverOut;
    };
    const Case cases[] = {
        {"driver aboard", true, 5, 100, 15, false},
        {"driver killed", true, 30, 100, -10, true},
        {"no driver", false, 5, 95, 20, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        Vehicle* v = vehicle(100, 100, Vector3(20.0f + 10.0f * static_cast<float>(row++), 2.0f, 20.0f));
        Actor* driver = character(1, 60);
        Actor* second = character(1, 20);
        if (c.withDriver) {
            // The driver's pilot skill is 60 against 20, so that actor holds the wheel. The second
            // is there to take over when the first is put out at -10.
            board(*v, *driver);
            board(*v, *second);
            ASSERT_EQ(v->driver, driver->getHandle()) << c.name;
        }
        v->takeDamage(hitOn(*v, c.damage, 2));
        EXPECT_EQ(v->status.hitPoints, c.vehicleLeft) << c.name;
        EXPECT_EQ(driver->status.hitPoints, c.driverLeft) << c.name;
        if (c.driverOut) {
            EXPECT_EQ(driver->vehicle, EntityHandle()) << c.name;
            EXPECT_EQ(v->driver, second->getHandle()) << c.name << ": the best pilot left drives";
        }
    }
}

// The hit of 40 takes 30 hit points to -10. The action is called "Death", and the sequence shown
// joins it with the death effect of the weapon that struck last.
TEST_F(VehicleDamageTest, anElectricKillShowsTheElectricDeathAndItsSounds) {
    Vehicle* v = vehicle(100, 30);
    CombatMessage m = electricHitOn(*world, *v);
    v->takeDamage(m);
    auto* gun = static_cast<Gun*>(m.weapon.resolve());
    EXPECT_EQ(v->getDeathEffect(), "Electrify");
    EXPECT_EQ(std::string(v->sequenceName.c_str()), "DeathElectrify");
    // Drops what the hit itself logged, so that index 0 below is the first request made by the
    // wreck sound.
    sounds.clear();
    v->playSoundEvent(Vehicle::kWreckSound);
    ASSERT_EQ(sounds.played.size(), 2u);
    EXPECT_EQ(sounds.played[0].file, "sound/game/Tank_Death1.wav");
    EXPECT_EQ(sounds.played[1].file, "sound/game/OvrLyRBTElectrify.wav");
    // Both voices are released before the two sounds start, so neither the engine nor the surface
    // loop goes on under the wreck.
    EXPECT_EQ(sounds.calls[0], "free engine");
    EXPECT_EQ(sounds.calls[1], "free surface");
    // Under one key the second sound would cut the first off.
    EXPECT_NE(sounds.played[0].key, sounds.played[1].key);
    EXPECT_EQ(sounds.played[0].preset, 4);

    // The effect is worked out from the weapon each time it is asked for. Changing the type of the
    // gun that struck therefore turns "Electrify" into "Explode" without another hit, and the
    // death file changes from 1 to 3.
    gun->type = String("fire");
    EXPECT_EQ(v->getDeathEffect(), "Explode");
    sounds.clear();
    v->playSoundEvent(Vehicle::kWreckSound);
    EXPECT_EQ(sounds.played[0].file, "sound/game/Tank_Death3.wav");
    EXPECT_EQ(sounds.played[1].file, "sound/game/OvrLyRBTExplode.wav");
}

// The damage is not given here: `applyAttackHit` works it out, writes it into the message and has
// the vehicle take it. That is why the remaining hit points are compared with `m.damage` instead
// of a fixed number.
TEST_F(VehicleDamageTest, aWeaponsHitReachesTheVehicleThroughTheAttackRules) {
    Vehicle* v = vehicle(100, 100);
    Actor* shooter = character(1);
    auto* gun = new Gun();
    ASSERT_TRUE(world->registerEntity(gun));
    gun->type = String("normal");
    CombatMessage m;
    m.attacker = shooter->getHandle();
    m.target = v->getHandle();
    m.weapon = gun->getHandle();
    m.aimPoint = v->worldPosition();
    ASSERT_EQ(applyAttackHit(m, 1.0f), 1);
    EXPECT_GT(m.damage, 0);
    EXPECT_EQ(v->status.hitPoints, 100 - m.damage);
    EXPECT_EQ(v->lastHit.weapon, gun->getHandle());
}

TEST_F(VehicleDamageTest, aCrashResolvedAsAnAttackDamagesTheVehicle) {
    Vehicle* v = vehicle(100, 100);
    // The vehicle's own crash: attacker, target and weapon all the vehicle.
    CombatMessage crash;
    crash.attacker = crash.target = crash.weapon = v->getHandle();
    crash.aimPoint = v->worldPosition();
    // This fills in `crash.damage` but takes nothing off. The explicit `takeDamage` does, and the
    // result of 100 less the damage once shows that it isn't counted twice.
    resolveAttack(crash, String("vehicle"));
    EXPECT_GE(crash.damage, 0);
    v->takeDamage(crash);
    EXPECT_EQ(v->status.hitPoints, 100 - crash.damage);
}

// ---- Run-over damage ---------------------------------------------------------------------------

TEST_F(VehicleDamageTest, runOverDamageFollowsTheDriversRatingTheRunAndWhoIsHit) {
    // Each row gives the damage range for one mix of driver, rating, run and victim. Running
    // raises it for a character, 2..5 to 5..10, but changes nothing for a crash with a driver,
    // 3..7 both times. A rating of 100 doubles the running range to 10..20.
    struct Case {
        const char* name;
        bool withDriver;
        std::int32_t rating;
        bool run;
        bool self;
        std::int32_t minimum;
        std::int32_t maximum;
    };
    const Case cases[] = {
        {"rating 0 walking", true, 0, false, false, 2, 5},      {"rating 0 running", true, 0, true, false, 5, 10},
        {"rating 0 crash", true, 0, false, true, 3, 7},         {"rating 0 crash running", true, 0, true, true, 3, 7},
        {"no driver walking", false, 0, false, false, 5, 10},   {"no driver crash", false, 0, false, true, 2, 5},
        {"rating 100 running", true, 100, true, false, 10, 20}, {"rating 20 walking", true, 20, false, false, 3, 6},
    };
    int row = 0;
    for (const Case& c : cases) {
        Vehicle* v = vehicle(100, 100, Vector3(20.0f + 10.0f * static_cast<float>(row++), 2.0f, 20.0f));
        Actor* target = character(2);
        if (c.withDriver) board(*v, *character(1, c.rating));
        v->run = c.run;
        // Whoever is struck is told by the handle alone. Passing the vehicle's own handle asks for
        // what it does to itself in a crash.
        const EntityHandle struck = c.self ? v->getHandle() : target->getHandle();
        EXPECT_EQ(v->getMinDamage(struck), c.minimum) << c.name;
        EXPECT_EQ(v->getMaxDamage(struck), c.maximum) << c.name;
    }
}

// ---- Repair ------------------------------------------------------------------------------------

TEST_F(VehicleDamageTest, repairIsOfferedOnlyWhileItIsNeeded) {
    // Being full refuses the skill and one missing point allows it. A required part is a second,
    // separate reason, and a wreck is refused even though that part is still required.
    Vehicle* v = vehicle(100, 100);
    EXPECT_FALSE(v->canUseSkillOn(String("repair")));
    v->status.hitPoints = 99;
    EXPECT_TRUE(v->canUseSkillOn(String("repair")));
    EXPECT_FALSE(v->canUseSkillOn(String("lockpick")));
    v->status.hitPoints = 100;
    v->requiresRepairObject = true;
    EXPECT_TRUE(v->canUseSkillOn(String("repair"))) << "a missing part is fitted whatever the hit points";
    v->kill(String());
    EXPECT_FALSE(v->canUseSkillOn(String("repair")));
}

TEST_F(VehicleDamageTest, refusalsAndOtherSkills) {
    Vehicle* v = vehicle(100, 100);
    Actor* mechanic = character(1, 0, 50);
    // Two kinds of refusal: 0x40 answers a skill the vehicle does not deal with, while code 1 with
    // a reason answers a repair that cannot be done now.
    EXPECT_EQ(v->applySkill(mechanic->getHandle(), String("lockpick"), 0).code, 0x40);
    const ActionResult full = v->applySkill(mechanic->getHandle(), String("repair"), 0);
    EXPECT_EQ(full.code, 1);
    EXPECT_EQ(full.reason, "repairDoesntNeed");
    EXPECT_EQ(full.subject, v->getHandle());
    v->status.hitPoints = 50;
    // Option 0 carries no item. The vehicle does need the repair here, so the missing kit is what
    // stops it, and the hit points stay at 50.
    const ActionResult bare = v->applySkill(mechanic->getHandle(), String("repair"), 0);
    EXPECT_EQ(bare.code, 1);
    EXPECT_EQ(bare.reason, "repairRequiresItem");
    EXPECT_EQ(v->status.hitPoints, 50);
}

TEST_F(VehicleDamageTest, aOneUseKitIsSpentAndRemovedEvenWhenTheRepairFails) {
    Vehicle* v = vehicle(100, 50);
    Actor* mechanic = character(1, 0, 10);
    SkillConsumable* kit = repairKit(1);
    // Taken before the repair, because the kit is removed by it and its pointer must not be used
    // afterwards.
    const EntityHandle kitHandle = kit->getHandle();
    world->getRandom().seed = seedRolling(90);  // 10 - 90: a failure
    const ActionResult r = v->applySkill(mechanic->getHandle(), String("repair"), Entity::handleOption(kitHandle));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.reason, "repairFail");
    EXPECT_EQ(v->status.hitPoints, 50);
    EXPECT_EQ(liveEntity(kitHandle), nullptr);

    SkillConsumable* longer = repairKit(3);
    // The first attempt has moved the generator on, so the seed is set again to get another 90.
    // The kit of three loses one use to the failure and stays in the world with two.
    world->getRandom().seed = seedRolling(90);
    v->applySkill(mechanic->getHandle(), String("repair"), Entity::handleOption(longer->getHandle()));
    ASSERT_NE(liveEntity(longer->getHandle()), nullptr);
    EXPECT_EQ(longer->remainingUses, 2);
}

// A skill of 50 against a roll of 30 gives the margin 20 in each round. The seeds differ, so the
// amount drawn after the roll varies, and more than three different results must turn up in 60
// rounds.
TEST_F(VehicleDamageTest, aMarginOfTwentyRepairsFifteenToTwentyFiveAndEarnsThatMuch) {
    std::uint32_t seed = 0;
    std::set<std::int32_t> seen;
    for (int i = 0; i < 60; ++i) {
        Vehicle* v = vehicle(100, 40, Vector3(20.0f, 2.0f, 20.0f));
        Actor* mechanic = character(1, 0, 50);
        SkillConsumable* kit = repairKit(5);
        // Starting the search after the last seed is what makes the rounds differ. With the same
        // seed each round would repeat the same amount.
        seed = seedRolling(30, seed);  // 50 - 30 = 20
        world->getRandom().seed = seed;
        const ActionResult r =
            v->applySkill(mechanic->getHandle(), String("repair"), Entity::handleOption(kit->getHandle()));
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(r.reason, "repair");
        const std::int32_t gained = v->status.hitPoints - 40;
        EXPECT_GE(gained, 15);
        EXPECT_LE(gained, 25);
        EXPECT_EQ(r.amount, gained);
        EXPECT_EQ(r.value, gained) << "within the 15..150 clamp";
        seen.insert(gained);
        // The next round puts its vehicle on the same spot, so this one has to leave first.
        v->remove();
        mechanic->remove();
    }
    EXPECT_GT(seen.size(), 3u) << "the amount is drawn";
}

TEST_F(VehicleDamageTest, aSmallMarginRepairsLittleButEarnsTheLeastExperienceAndAFullRepairEarnsNone) {
    Vehicle* v = vehicle(100, 40);
    Actor* mechanic = character(1, 0, 50);
    SkillConsumable* kit = repairKit(5);
    world->getRandom().seed = seedRolling(45);  // margin 5: m = 1, amount 3 or 4
    ActionResult r = v->applySkill(mechanic->getHandle(), String("repair"), Entity::handleOption(kit->getHandle()));
    ASSERT_EQ(r.code, 0);
    const std::int32_t gained = v->status.hitPoints - 40;
    EXPECT_GE(gained, 3);
    EXPECT_LE(gained, 4);
    // The 3 or 4 points repaired are below the lower end of the 15..150 clamp, so the experience
    // is 15 and not the amount.
    EXPECT_EQ(r.value, 15);

    // With the margin 20 again at least 15 points are drawn but just one is missing. The repair
    // stops at 100, the reason changes to "repairFull" and the experience is 0.
    v->status.hitPoints = 99;
    world->getRandom().seed = seedRolling(30);
    r = v->applySkill(mechanic->getHandle(), String("repair"), Entity::handleOption(kit->getHandle()));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.reason, "repairFull");
    EXPECT_EQ(r.value, 0);
    EXPECT_EQ(v->status.hitPoints, 100) << "held at the maximum";
}

// From 10 hit points the smallest repair of 49 leads to 59, well above the 20 needed to move. The
// vehicle then returns to "Idle" with a driver and to "Parked" without one.
TEST_F(VehicleDamageTest, aRepairThatMakesItMobileAgainLeavesBroken) {
    for (bool withDriver : {false, true}) {
        Vehicle* v = vehicle(100, 40, Vector3(withDriver ? 40.0f : 20.0f, 2.0f, 20.0f));
        if (withDriver) board(*v, *character(1, 40));
        // Lowered after boarding, so the driver gets in while the vehicle still has 40 hit points
        // and is above a fifth.
        v->status.hitPoints = 10;
        v->setAction(String("Broken"), String());
        Actor* mechanic = character(1, 0, 80);
        SkillConsumable* kit = repairKit(5);
        world->getRandom().seed = seedRolling(10);  // margin 70: m = 24, 49 to 85
        const ActionResult r =
            v->applySkill(mechanic->getHandle(), String("repair"), Entity::handleOption(kit->getHandle()));
        ASSERT_EQ(r.code, 0);
        EXPECT_GE(v->status.hitPoints, 20);
        EXPECT_EQ(v->currentAction, withDriver ? "Idle" : "Parked");
    }
}

TEST_F(VehicleDamageTest, theRequiredPartMustMatchAndIsUsedUpWithoutRepairingHitPoints) {
    Vehicle* v = vehicle(100, 40);
    v->setAction(String("Broken"), String());
    // Stands for the part that is needed and is never handed in itself. A different object with
    // the same tag is what the mechanic uses further down.
    RepairObject* wanted = part("gearbox", 10);
    v->requiredRepairObject = wanted->getHandle();
    v->requiresRepairObject = true;
    Actor* mechanic = character(1, 0, 60);

    // A part with another tag is refused with the same reason as having no item at all, and it
    // isn't used up.
    RepairObject* wrong = part("axle", 10);
    ActionResult r = v->applySkill(mechanic->getHandle(), String("repair"), Entity::handleOption(wrong->getHandle()));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.reason, "repairRequiresItem");
    EXPECT_NE(liveEntity(wrong->getHandle()), nullptr);
    SkillConsumable* kit = repairKit(3);
    r = v->applySkill(mechanic->getHandle(), String("repair"), Entity::handleOption(kit->getHandle()));
    EXPECT_EQ(r.reason, "repairRequiresItem") << "a kit does not stand in for the part";

    RepairObject* right = part("gearbox", 10);
    // Skill 60 less difficulty 10 leaves 50, which fails against 95. Unlike a kit, the part
    // survives a failure and can be tried again.
    world->getRandom().seed = seedRolling(95);  // 50 - 95: a failure
    r = v->applySkill(mechanic->getHandle(), String("repair"), Entity::handleOption(right->getHandle()));
    EXPECT_EQ(r.reason, "repairFail");
    EXPECT_NE(liveEntity(right->getHandle()), nullptr);
    EXPECT_TRUE(v->requiresRepairObject);

    // A roll of 20 is below the 50 and succeeds. The experience is the 50 itself, not the margin
    // of 30.
    world->getRandom().seed = seedRolling(20);
    r = v->applySkill(mechanic->getHandle(), String("repair"), Entity::handleOption(right->getHandle()));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.reason, "repaired");
    EXPECT_EQ(r.value, 50) << "clamp(60 - 10, 15, 150)";
    EXPECT_EQ(liveEntity(right->getHandle()), nullptr);
    EXPECT_FALSE(v->requiresRepairObject);
    // Fitting the part clears the requirement but adds no hit points. Those take a kit afterwards.
    EXPECT_EQ(v->status.hitPoints, 40);
    EXPECT_EQ(v->currentAction, "Broken") << "the action changes at the next finished sequence";
}

// The option is the handle of the carried stack, and one of its three pieces is used. The stack
// must keep its handle and its place in the inventory with the count at 2.
TEST_F(VehicleDamageTest, fittingOnePartOfACarriedStackLeavesTheRest) {
    Vehicle* v = vehicle(100, 100);
    v->requiredRepairObject = part("gearbox", 0)->getHandle();
    v->requiresRepairObject = true;
    Actor* mechanic = character(1, 0, 80);
    RepairObject* stack = part("gearbox", 0);
    stack->setCount(3);
    ASSERT_EQ(mechanic->addToInventory(stack->getHandle(), 3, 1).code, 0);
    world->getRandom().seed = seedRolling(10);
    const ActionResult r =
        v->applySkill(mechanic->getHandle(), String("repair"), Entity::handleOption(stack->getHandle()));
    ASSERT_EQ(r.reason, "repaired");
    ASSERT_NE(liveEntity(stack->getHandle()), nullptr);
    EXPECT_EQ(stack->getCount(), 2);
    EXPECT_TRUE(mechanic->inventoryHas(stack->getHandle()));
}

// The same repair from the other side: the kit is the one acted on and the vehicle comes in as the
// option. Points gained and a use spent show that it ends in the vehicle's repair.
TEST_F(VehicleDamageTest, aRepairKitUsedOnTheVehicleRepairsIt) {
    Vehicle* v = vehicle(200, 40);
    Actor* mechanic = character(1, 0, 80);
    SkillConsumable* kit = repairKit(2);
    world->getRandom().seed = seedRolling(10);
    const ActionResult r = kit->getDefaultAction(mechanic->getHandle(), Entity::handleOption(v->getHandle()));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.reason, "repair");
    EXPECT_GT(v->status.hitPoints, 40);
    EXPECT_EQ(kit->remainingUses, 1);
}

/// A character without a brain that sees everything.
class Mechanic : public Actor {
public:
    // Made under the actor's class type, since this class has none of its own. `createChildren`
    // and the hit points are seen to here, before a test gives the character a sprite and a place.
    static Mechanic* make() {
        auto* mechanic = Entity::createOfClass<Mechanic>(Actor::classType(), true);
        mechanic->createChildren();
        mechanic->status.hitPoints = 10;
        return mechanic;
    }
    bool hasBrain() override { return false; }
    // Takes the map out of the question, so the order cannot fail because something blocks the
    // view.
    bool lineOfSightTo(EntityHandle) override { return true; }
};

TEST_F(VehicleDamageTest, anOrderToUseARepairKitOnTheVehicleRepairsItThroughWorldTicks) {
    Vehicle* v = vehicle(200, 40);
    Mechanic* mechanic = Mechanic::make();
    giveSprite(*mechanic, "sprites/mechanic.spr",
               {{"StandWalk", {0, 1}}, {"StandMagichigh", {0, 1}}, {"StandMagiclow", {0, 1}}, {"StandBreathe", {0, 1}}},
               3.0f);
    // One unit beside the vehicle, which stands at x = 20. The sprite comes with walking,
    // breathing and item-use sequences for the standing posture, so the order has something to
    // play.
    place(*mechanic, Vector3(19.0f, 2.0f, 20.5f), Integer3(2, 8, 2));
    mechanic->playerIndex = 1;
    mechanic->standHeight = 8;
    mechanic->posture = actornames::kStand;
    // With rolls of 1 to 100 a skill of 100 leaves no negative margin, so the repair does not
    // depend on what the seed yields by the time the kit is used.
    mechanic->sheet.current.skills[Skills::Repair] = 100;
    mechanic->sheet.current.derived[Derived::MaxActionPoints] = 10;
    mechanic->status.actionPoints = 10.0f;
    SkillConsumable* kit = repairKit(3);
    world->turnMode = 0;
    world->getRandom().seed = 7;
    NetCommand use;
    // The target is what the item is used on, and the item itself goes into `secondary`.
    use.opcode = NetCommand::UseItemOn;
    use.target = v->getHandle();
    use.secondary = kit->getHandle();
    mechanic->executeCommand(use);
    // Makes the character due at the coming tick, so the order is taken up at once.
    mechanic->nextEngineThink = world->nextTickTime;
    // Stops as soon as a use is spent, which keeps a second repair from starting. The bound of 300
    // ticks turns an order that is never carried out into a failed check instead of an endless
    // loop.
    for (int i = 0; i < 300 && kit->remainingUses == 3; ++i) {
        world->tick();
        ++world->tickCount;
        world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
    }
    EXPECT_EQ(kit->remainingUses, 2) << "one use spent";
    EXPECT_GT(v->status.hitPoints, 40);
}

// ---- Sounds ------------------------------------------------------------------------------------

TEST_F(VehicleDamageTest, eachEventPlaysItsFileUnderItsKey) {
    // One row per event and direction. Lasting sounds run under the engine key and loop with the
    // distances 20 and 100. Shifting, skidding and hits go out under no key, so they don't replace
    // the engine.
    struct Case {
        std::int32_t event;
        bool reverse;
        const char* file;
        const char* key;
        bool loop;
        float near;
        std::int32_t preset;
    };
    const Case cases[] = {
        {0, false, "sound/game/Tank_On.wav", "engine", false, 0.0f, 7},
        {1, false, "sound/game/Tank_Off.wav", "engine", false, 0.0f, 7},
        {2, false, "sound/game/Tank_Idle.wav", "engine", true, 20.0f, 7},
        {3, false, "sound/game/Tank_ShiftIn.wav", "none", false, 0.0f, 6},
        {3, true, "sound/game/Tank_Revup.wav", "none", false, 0.0f, 6},
        {4, false, "sound/game/Tank_ShiftOut.wav", "none", false, 0.0f, 6},
        {4, true, "sound/game/Tank_Revdown.wav", "none", false, 0.0f, 6},
        {5, false, "sound/game/Tank_Move.wav", "engine", true, 20.0f, 7},
        {5, true, "sound/game/Tank_Reverse.wav", "engine", true, 20.0f, 7},
        {6, false, "sound/game/Tank_TireSkid.wav", "none", false, 0.0f, 7},
        {7, false, "sound/game/VehHitWood1.wav", "none", false, 0.0f, 4},
    };
    Vehicle* v = vehicle();
    v->collisionMaterial = String("Wood");
    for (const Case& c : cases) {
        sounds.clear();
        // Set for each row, because events 3, 4 and 5 choose another file in reverse, such as
        // "Tank_Reverse" instead of "Tank_Move".
        v->reverse = c.reverse;
        v->playSoundEvent(c.event);
        ASSERT_EQ(sounds.played.size(), 1u) << c.file;
        const VehicleSoundLog::Played& p = sounds.played[0];
        EXPECT_EQ(p.file, c.file);
        EXPECT_EQ(p.key, c.key) << c.file;
        EXPECT_EQ(p.loop, c.loop) << c.file;
        EXPECT_EQ(p.near, c.near) << c.file;
        EXPECT_EQ(p.far, c.near == 0.0f ? 0.0f : 100.0f) << c.file;
        EXPECT_EQ(p.preset, c.preset) << c.file;
    }
    sounds.clear();
    // Switching off also silences the surface loop, and it does so before the engine's own sound
    // is played. Event 3 stops the engine first, so the shift is not heard over it.
    v->playSoundEvent(1);
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"free surface", "play engine"}));
    sounds.clear();
    v->playSoundEvent(3);
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"stop engine", "play none"}));
    sounds.clear();
    // Numbers that stand for no vehicle sound must leave the log completely empty, without even a
    // stop or a free.
    for (std::int32_t silent : {9, -1, -45}) v->playSoundEvent(silent);
    v->playSoundEvent(Vehicle::kWreckSound);  // parked: nothing
    EXPECT_TRUE(sounds.calls.empty());
}

TEST_F(VehicleDamageTest, theSurfaceLoopDependsOnTheKindAndTheFloorAndTheBaseOnTheRace) {
    // The kind decides between tread and tire: "Tank" and an empty kind give treads, the other
    // three tires. Materials 0 and 1 share gravel, 4 and 5 share snow, and a number without a
    // name, such as -1 or 6, leaves the end of the file name empty.
    struct Case {
        const char* kind;
        std::int32_t material;
        const char* file;
    };
    const Case cases[] = {
        {"Tank", 2, "sound/game/VehTreadLp_Metal.wav"},  {"", 0, "sound/game/VehTreadLp_Gravel.wav"},
        {"Hummer", 2, "sound/game/VehTireLp_Metal.wav"}, {"Hummer", 1, "sound/game/VehTireLp_Gravel.wav"},
        {"Car", 3, "sound/game/VehTireLp_Wood.wav"},     {"Tank", 4, "sound/game/VehTreadLp_Snow.wav"},
        {"Tank", 5, "sound/game/VehTreadLp_Snow.wav"},   {"Tank", -1, "sound/game/VehTreadLp_.wav"},
        {"DuneBuggy", 6, "sound/game/VehTireLp_.wav"},
    };
    Vehicle* v = vehicle();
    for (const Case& c : cases) {
        sounds.clear();
        v->itemType = String(c.kind);
        v->groundMaterial = c.material;
        v->playSoundEvent(Vehicle::kSurfaceSound);
        ASSERT_EQ(sounds.played.size(), 1u);
        EXPECT_EQ(sounds.played[0].file, c.file);
        EXPECT_EQ(sounds.played[0].key, "surface");
        EXPECT_TRUE(sounds.played[0].loop);
    }
    // The kind is still "DuneBuggy" from the last row, yet the engine file follows the race. Race
    // 0 and -1 both fall back to the name "VehAPC".
    for (const auto& [race, base] :
         {std::pair{0, "sound/game/VehAPC_On.wav"}, std::pair{-1, "sound/game/VehAPC_On.wav"},
          std::pair{gameData().findRaceIndex(String("Hummer")), "sound/game/Hummer_On.wav"}}) {
        sounds.clear();
        v->attributes.traits[Traits::Race] = race;
        v->playSoundEvent(Vehicle::kEngineOn);
        EXPECT_EQ(sounds.played.at(0).file, base) << race;
    }
}

TEST_F(VehicleDamageTest, aBrokenVehiclesFrameSoundIsItsFirstDeathSound) {
    // 10 of 100 hit points is below a fifth but above zero. A broken vehicle plays one sound under
    // the engine key, without the second sound that a destroyed one adds.
    Vehicle* v = vehicle(100, 10);
    v->setAction(String("Broken"), String());
    sounds.clear();
    v->playSoundEvent(Vehicle::kWreckSound);
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"free engine", "free surface", "play engine"}));
    EXPECT_EQ(sounds.played.at(0).file, "sound/game/Tank_Death1.wav");
}

TEST_F(VehicleDamageTest, theWreckSoundsComeFromTheFramesOfTheDeathAndBrokenSequences) {
    // A hit of 90 leaves 10 hit points and shows "Broken", which has one sound. A hit of 200
    // destroys the vehicle and shows "DeathExplode", which has two.
    struct Case {
        std::int32_t damage;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {90, {"sound/game/Tank_Death1.wav"}},
        {200, {"sound/game/Tank_Death3.wav", "sound/game/OvrLyRBTExplode.wav"}},
    };
    int row = 0;
    for (const Case& c : cases) {
        Vehicle* v = vehicle(100, 100, Vector3(20.0f + 10.0f * static_cast<float>(row++), 2.0f, 20.0f));
        // The -44 sits between the frames as an event. Playing past it is what sets off the
        // sounds, so no test code asks for them directly.
        giveSprite(*v, "sprites/wreck.spr",
                   {{"Parked", {0, 1}}, {"Broken", {0, -44, 1, 2, 3}}, {"DeathExplode", {0, -44, 1, 2, 3}}});
        v->takeDamage(hitOn(*v, c.damage));
        sounds.clear();
        // Enough thinks to get past the event, while the frames after it keep the sequence from
        // ending and playing the event again.
        for (int i = 0; i < 3; ++i) v->think();
        std::vector<std::string> files;
        for (const VehicleSoundLog::Played& p : sounds.played) files.push_back(p.file);
        EXPECT_EQ(files, c.files) << c.damage;
    }
}

TEST_F(VehicleDamageTest, theThinkKeepsTheEngineGoingAndFollowsTheVehicle) {
    Vehicle* v = vehicle();
    // Sequences long enough not to finish during the thinks.
    giveSprite(*v, "sprites/longvehicle.spr",
               {{"Parked", {0, 0, 0, 0, 0, 0}}, {"Idle", {0, 0, 0, 0, 0, 0}}, {"Driving", {0, 0, 0, 0, 0, 0}}});
    v->setAction(String("Idle"), String());
    sounds.clear();
    // Nothing is marked as playing, so the think starts the idle loop. The surface voice is
    // released because the vehicle stands still.
    v->think();
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"free surface", "play engine"}));
    EXPECT_EQ(sounds.played.at(0).file, "sound/game/Tank_Idle.wav");

    sounds.clear();
    // Pretends that the engine loop is running. The think must then move both voices along with
    // the vehicle and not start the loop a second time.
    sounds.playing.insert(entityVoiceKey(v->getHandle()));
    v->think();
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"at engine", "at surface"}));

    sounds.clear();
    sounds.playing.clear();
    v->setAction(String("Driving"), String());
    v->think();
    ASSERT_FALSE(sounds.played.empty());
    // The last entry is checked because driving may start a surface loop in the same think as
    // well.
    EXPECT_EQ(sounds.played.back().file, "sound/game/Tank_Move.wav");

    sounds.clear();
    v->setAction(String("Parked"), String());
    v->think();
    EXPECT_TRUE(sounds.played.empty()) << "a parked vehicle is silent";
}

TEST_F(VehicleDamageTest, inTurnBasedPlayTheVoicesAreQuietOutsideTheVehiclesTurn) {
    // A vehicle without a driver or a route ends its turn at once, so this one is driven.
    Vehicle* v = vehicle();
    Actor* driver = character(1, 60);
    board(*v, *driver);
    v->setAction(String("Parked"), String());
    world->turnMode = 1;
    // A destination not yet reached gives the driven vehicle something to do, so its turn isn't
    // over before the volumes are set.
    v->destination = Vector3(60.0f, 2.0f, 20.0f);
    v->destinationReached = false;
    v->havingTurn = false;
    // Picks the volume calls out of the log in their order, leaving aside plays and moves that the
    // same think may make.
    const auto volumes = [&] {
        std::vector<std::string> set;
        for (const std::string& call : sounds.calls) {
            if (call.rfind("volume ", 0) == 0) set.push_back(call);
        }
        return set;
    };
    sounds.clear();
    v->think();
    // Outside its turn both voices drop to a quarter of the 90 the log reports: 22.5, cut to 22.
    EXPECT_EQ(volumes(), (std::vector<std::string>{"volume engine 22", "volume surface 22"}));
    v->havingTurn = true;
    // The end of the turn is put far ahead, so it cannot run out during this think and make the
    // voices quiet again.
    v->endTurnTime = world->nextTickTime + 100.0f;
    sounds.clear();
    v->think();
    EXPECT_EQ(volumes(), (std::vector<std::string>{"volume engine 90", "volume surface 90"}));
    world->turnMode = 0;
}

TEST_F(VehicleDamageTest, theCollisionMaterialFollowsTheObjectTouched) {
    Vehicle* v = vehicle();
    struct TileCase {
        std::uint8_t material;
        std::int32_t height;
        const char* name;
    };
    // Metal and wood go by the tile's material, even at height 4. The other materials listed here
    // go by height: 12 cells give "Wall" and 11 give "Junk".
    const TileCase tiles[] = {{2, 4, "Metal"}, {3, 4, "Wood"}, {0, 12, "Wall"}, {1, 11, "Junk"}, {5, 12, "Wall"}};
    int i = 0;
    for (const TileCase& c : tiles) {
        // `i` is raised here, before the name is built, so the tiles are called t1 to t5. They
        // stand 20 cells apart, beyond the floor that ends at cell 256, so they touch neither it
        // nor each other.
        const std::int32_t x = 300 + 20 * i++;
        Ref<Tile> made = maptest::makeTile(4, static_cast<std::uint8_t>(c.height), 4);
        made->material = c.material;
        const std::uint16_t id = world->map.addLoadedTile(String("tiles/t") + std::to_string(i).c_str() + ".til", made);
        MapObjectCore* tile = maptest::placeTile(world->map, id, {x, 8, 300}, {x + 4, 8 + c.height, 304});
        ASSERT_NE(tile, nullptr);
        v->recordCollisionMaterial(tile);
        EXPECT_EQ(v->collisionMaterial, c.name) << static_cast<int>(c.material) << " " << c.height;
    }
    // Characters are told apart by race: one with the race it was made with counts as "Human", a
    // robot as "Metal" and a rat as "Critter".
    Actor* human = character(1);
    v->recordCollisionMaterial(human);
    EXPECT_EQ(v->collisionMaterial, "Human");
    Actor* robot = character(1);
    robot->sheet.current.traits[Traits::Race] = gameData().findRaceIndex(String("RobotWalker"));
    v->recordCollisionMaterial(robot);
    EXPECT_EQ(v->collisionMaterial, "Metal");
    Actor* rat = character(1);
    rat->sheet.current.traits[Traits::Race] = gameData().findRaceIndex(String("Rat"));
    v->recordCollisionMaterial(rat);
    EXPECT_EQ(v->collisionMaterial, "Critter");
    RepairObject* crate = part("crate", 0);
    // Emptied first, so that the "Metal" below must come from the crate and not from an earlier
    // touch.
    v->collisionMaterial = String();
    v->recordCollisionMaterial(crate);
    EXPECT_EQ(v->collisionMaterial, "Metal");
}

TEST_F(VehicleDamageTest, theStarterDataHoldsEveryFileTheTankPlays) {
    // The names are put together from the same pieces as in the sound tests above, because the
    // file names are built while playing and a missing file would not show up there.
    std::vector<std::string> names;
    for (const char* suffix : {"_On", "_Off", "_Idle", "_Move", "_Reverse", "_ShiftIn", "_ShiftOut", "_Revup",
                               "_Revdown", "_TireSkid", "_Death1", "_Death3"}) {
        names.push_back(std::string("Tank") + suffix);
    }
    for (const char* material : {"Gravel", "Metal", "Wood", "Snow"})
        names.push_back(std::string("VehTreadLp_") + material);
    for (const char* material : {"Wall", "Junk", "Metal", "Wood", "Human", "Critter"}) {
        names.push_back(std::string("VehHit") + material + "1");
    }
    names.push_back("OvrLyRBTExplode");
    names.push_back("OvrLyRBTElectrify");
    const std::filesystem::path folder = std::filesystem::path(QEL_STARTER_DATA) / "sound" / "game";
    // Checks each name without stopping at the first gap, so one run lists every file that is
    // absent.
    for (const std::string& name : names) EXPECT_TRUE(std::filesystem::exists(folder / (name + ".wav"))) << name;
}

TEST_F(VehicleDamageTest, withSoundOnBoardingStartsTheTanksEngineFromTheStarterData) {
    // Made, with its sprite, before the sounds come from the starter data.
    Vehicle* v = vehicle();
    Actor* driver = character(1, 40);
    fileManager().setSearchPath(String(QEL_STARTER_DATA));
    soundCache().clear();
    platform::headlessSound().reset();
    // Lets the sound manager start in a test. It has to come before `init`, and the cleared cache
    // and reset platform sound above keep earlier tests out of it.
    soundManager().setStartsForTests(true);
    ASSERT_TRUE(soundManager().init());
    // The listener stands exactly where the vehicle does, so distance cannot silence the engine.
    soundManager().setListenerPosition(20.0f, 2.0f, 20.0f);
    // Passing null takes the log away and lets vehicle sounds reach the sound manager, where the
    // voice is looked up below.
    setVehicleSoundOutput(nullptr);

    board(*v, *driver);
    const Voice* engine = soundManager().findVoice(entityVoiceKey(v->getHandle()));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(std::string(engine->fileName.c_str()), "sound/game/Tank_On.wav");
    EXPECT_TRUE(engine->playing);
    // 100 - 85 leaves 15, below a fifth, so the vehicle breaks. The voice that was just found
    // playing must be stopped by that.
    v->takeDamage(hitOn(*v, 85));
    EXPECT_EQ(v->currentAction, "Broken");
    EXPECT_FALSE(soundManager().isPlaying(entityVoiceKey(v->getHandle()))) << "a broken engine stops";

    // The log goes back in before the manager shuts down, so later vehicle sounds have somewhere
    // to go. The shared manager, cache and search path are then returned to their starting state
    // for other tests.
    setVehicleSoundOutput(&sounds);
    soundManager().uninit();
    soundManager().setStartsForTests(false);
    soundCache().clear();
    platform::headlessSound().reset();
    fileManager().resetForTests();
}

// ---- Read back -------------------------------------------------------------------------------

/// The surface sounds a think plays.
std::vector<std::string> surfaceSoundsOfAThink(Vehicle& v, VehicleSoundLog& sounds) {
    sounds.clear();
    // Points the log at this vehicle before the think. Otherwise its surface key would be logged
    // as a number and the filter below would find nothing.
    sounds.vehicle = v.getHandle();
    v.think();
    std::vector<std::string> files;
    for (const VehicleSoundLog::Played& p : sounds.played) {
        if (p.key == "surface") files.push_back(p.file);
    }
    return files;
}

TEST_F(VehicleDamageTest, aContinuedGameKeepsTheFloorLastHeardAndANewOneStartsWithout) {
    // The floor placed by the fixture becomes metal.
    Ref<Tile> metal = maptest::makeTile(8, 1, 8, TileKind::Floor);
    metal->material = 2;
    // The tile is added under a name already in use and must get number 1 again, the number the
    // fixture's floor was placed with. The floor under the vehicle thereby becomes metal.
    ASSERT_EQ(world->map.addLoadedTile(String("tiles/floor.til"), metal), 1);
    for (const bool savedGame : {false, true}) {
        Vehicle* v = vehicle();
        v->setAction(String("Driving"), String());
        // Puts the vehicle in the state after a think, with the present floor already heard.
        v->groundMaterial = v->getFloorType();
        ASSERT_NE(v->groundMaterial, -1) << "the vehicle stands on a floor";
        // The flag holds until the end of the round, so writing and reading back are done in the
        // same mode.
        const entityfiles::FlagScope saving(entityfiles::savedGameStreaming(), savedGame);
        const std::string saved = persisttest::written(
            [&](BOStream& out) { ASSERT_TRUE(EntityStream::writeEntityStreamBlock(*v, out, false, 0)); });
        Vehicle* copy = vehicle(100, 100, Vector3(60.0f, 2.0f, 20.0f));
        BIStream in = persisttest::over(saved);
        ASSERT_TRUE(EntityStream::readEntityStreamBlock(*copy, in, false, false)) << savedGame;
        // Reading changes the position in the copy, which was made at x = 60, so it has to be
        // filed under its new map cells before it looks for a floor.
        copy->updateMapCells();
        // The floor is kept just in saved games. Otherwise the copy has -1, no floor heard yet,
        // and its next think on the road starts the surface loop afresh.
        EXPECT_EQ(copy->groundMaterial, savedGame ? v->groundMaterial : -1) << savedGame;
        if (savedGame) {
            // Driving on over the same floor plays nothing new, read back or not.
            EXPECT_EQ(surfaceSoundsOfAThink(*copy, sounds), surfaceSoundsOfAThink(*v, sounds));
        }
        // Both vehicles are removed and flushed, so the next round starts with the places free.
        v->remove();
        copy->remove();
        world->flushDeletedEntities();
    }
}

// The sequence must come out the same in both modes. The copy starts with 100 hit points and no
// hit taken, so both its "Death" action and the electric variant have to come from the stored
// block.
TEST_F(VehicleDamageTest, anElectrifiedWreckReadBackStillShowsTheElectricDeath) {
    for (const bool savedGame : {false, true}) {
        Vehicle* v = vehicle(100, 30);
        v->takeDamage(electricHitOn(*world, *v));
        ASSERT_EQ(std::string(v->sequenceName.c_str()), "DeathElectrify");
        const entityfiles::FlagScope saving(entityfiles::savedGameStreaming(), savedGame);
        const std::string saved = persisttest::written(
            [&](BOStream& out) { ASSERT_TRUE(EntityStream::writeEntityStreamBlock(*v, out, false, 0)); });
        Vehicle* copy = vehicle(100, 100, Vector3(60.0f, 2.0f, 20.0f));
        BIStream in = persisttest::over(saved);
        ASSERT_TRUE(EntityStream::readEntityStreamBlock(*copy, in, false, false)) << savedGame;
        EXPECT_EQ(copy->currentAction, "Death") << savedGame;
        EXPECT_EQ(std::string(copy->sequenceName.c_str()), "DeathElectrify") << savedGame;
        v->remove();
        copy->remove();
        world->flushDeletedEntities();
    }
}

}  // namespace
