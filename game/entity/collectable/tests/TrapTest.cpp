// Traps and the trap trigger: laying, arming, timing, the dead man's switch,
// the commands that tune them, the trigger's search and the stored forms.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityStream.h"
#include "game/entity/collectable/Trap.h"
#include "game/entity/collectable/tests/ItemFixture.h"
#include "game/world/MissionFile.h"
#include "game/world/Zone.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

namespace {

using itemtest::ItemTest;
using itemtest::seedFor;
using itemtest::UseTarget;
using itemtest::Wearer;
using persisttest::over;
using persisttest::written;

/// A trap that records the order in which traps go off.
class LoggingTrap : public Trap {
public:
    static LoggingTrap* make(const char* kind, std::vector<std::string>* log = nullptr) {
        auto* trap = Entity::createOfClass<LoggingTrap>(Trap::classType(), true);
        trap->itemType = String(kind);
        trap->log = log;
        // Blast-free: these tests are about who goes off, not what the blast does.
        trap->damageRadius = 0.0f;
        return trap;
    }
    // Counts each call before the base decides what to do with it, so detonations tells how often
    // a trap was told to go off, not how many blasts there were.
    void detonate() override {
        ++detonations;
        if (log != nullptr) log->push_back(displayName.c_str());
        Trap::detonate();
    }
    std::vector<std::string>* log = nullptr;
    int detonations = 0;
};

class TrapTest : public ItemTest {
protected:
    /// A character on the map with the traps skill, at (20, 0, 20).
    Wearer* layer(std::int32_t traps = 40, std::int32_t player = 1) {
        // The skill of 40 is the number the margins below are reckoned from.
        Wearer* actor = Wearer::make();
        actor->playerIndex = player;
        actor->sheet.current.skills.setByName(String("traps"), traps);
        actor->setWorldPosition(Vector3(20.0f, 0.0f, 20.0f));
        actor->updateMapCells();
        return actor;
    }
    /// The next roll of the traps skill gives this margin for a chance; r = 1 makes it critical.
    void nextRoll(std::int32_t chance, std::int32_t margin, int r = 99) {
        // The margin is chance minus roll, so the wanted roll is chance - margin: 40 and 15 make a
        // roll of 25, while a margin of -30 makes a roll of 70, a failure. Call it directly before
        // the action under test, as any other draw would use up the prepared one.
        world->getRandom().seed = seedFor(chance - margin, r);
    }
    // Takes the route of a player's use of the trap. A null target means laying it on the ground.
    static ActionResult lay(Trap& trap, Entity& actor, EntityHandle target = EntityHandle()) {
        return trap.getDefaultAction(actor.getHandle(), Entity::handleOption(target));
    }
    /// Puts a trap of the kind in the actor's inventory.
    LoggingTrap* carried(Entity& actor, const char* kind) {
        LoggingTrap* trap = LoggingTrap::make(kind);
        EXPECT_EQ(actor.addToInventory(trap->getHandle(), 1, 0).code, 0);
        return trap;
    }
    /// A trap on the map at the position, with a box of 4 map units a side.
    static void place(Entity& trap, const Vector3& at) {
        trap.setWorldPosition(at);
        trap.farCorner = trap.position + Integer3(4, 4, 4);
        trap.updateMapCells();
    }
    // The clock counts milliseconds: a timer of 10 seconds set at 5000 ends at 15000.
    void advanceTo(std::int64_t clock) { world->gameClock = clock; }
};

// ---- Laying -----------------------------------------------------------------------------

TEST_F(TrapTest, aPressureMineLaidByUseIsArmedHiddenAndLiesWhereTheLayerStands) {
    Wearer* actor = layer();
    LoggingTrap* mine = carried(*actor, "Pressure Mine");
    nextRoll(40, 15);
    const ActionResult result = lay(*mine, *actor);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.subject, mine->getHandle());
    EXPECT_TRUE(mine->isArmed());
    EXPECT_TRUE(mine->isHidden());
    // The margin of the laying roll stays with the trap and later adds to its power level.
    EXPECT_EQ(mine->skillRoll, 15);
    EXPECT_EQ(mine->owner, actor->getHandle());
    EXPECT_EQ(mine->playerIndex, 1);
    EXPECT_EQ(mine->worldPosition(), actor->worldPosition());
    EXPECT_TRUE(mine->isOnMap());
    // A trap in this state has to be disarmed before it can be collected.
    EXPECT_FALSE(mine->isCollectable()) << "an armed trap on the map cannot be picked up";
    EXPECT_FALSE(actor->hasItem(mine->getHandle()));
    EXPECT_EQ(mine->detonations, 0);
}

TEST_F(TrapTest, anotherTrapWithinTheSizeRefusesTheLayingButTheRollIsKept) {
    Wearer* actor = layer();
    LoggingTrap* lying = LoggingTrap::make("Beacon");
    // Half a unit from the layer, inside the mine's size of one unit.
    place(*lying, Vector3(20.5f, 0.0f, 20.0f));
    LoggingTrap* mine = carried(*actor, "Pressure Mine");
    // 4 + 4 map units of box: a size of one world unit.
    mine->farCorner = mine->position + Integer3(4, 4, 4);
    // A value no roll here gives, so finding 12 afterwards shows that the refused attempt replaced
    // it.
    mine->skillRoll = 77;
    nextRoll(40, 12);
    const ActionResult result = lay(*mine, *actor);
    EXPECT_EQ(result.code, Trap::kFailed);
    EXPECT_EQ(result.reason, "trapCannotLay");
    EXPECT_EQ(mine->skillRoll, 12);
    EXPECT_FALSE(mine->isArmed());
    // A refusal must leave the unit where it was, or the player would lose it.
    EXPECT_TRUE(actor->hasItem(mine->getHandle()));
}

TEST_F(TrapTest, usesThatDoNotApplyChangeOnlyOwnerAndHolder) {
    struct Case {
        const char* kind;
        bool withTarget;
    };
    // Each kind fails for its own reason: an item trap needs a target, a pressure mine takes none,
    // a timer mine is laid through its timer and a dead man's switch is armed in the hand.
    const Case cases[] = {{"Item Trap", false}, {"Pressure Mine", true}, {"Timer Mine", false}, {"Deadboy", false}};
    for (const Case& c : cases) {
        Wearer* actor = layer();
        UseTarget* crate = UseTarget::make();
        crate->setWorldPosition(Vector3(21.0f, 0.0f, 20.0f));
        crate->updateMapCells();
        LoggingTrap* trap = carried(*actor, c.kind);
        // Any draw changes the generator's seed, so an equal value afterwards proves that nothing
        // was rolled.
        const std::uint32_t seed = world->getRandom().seed;
        const ActionResult result = lay(*trap, *actor, c.withTarget ? crate->getHandle() : EntityHandle());
        EXPECT_EQ(result.code, Trap::kNotApplicable) << c.kind;
        EXPECT_EQ(trap->owner, actor->getHandle()) << c.kind;
        // The holder takes the target even though the use is refused, or becomes null without one;
        // the inventory still has the trap.
        EXPECT_EQ(trap->holder, c.withTarget ? crate->getHandle() : EntityHandle()) << c.kind;
        EXPECT_FALSE(trap->isArmed()) << c.kind;
        EXPECT_EQ(world->getRandom().seed, seed) << c.kind << ": no roll";
        EXPECT_TRUE(actor->hasItem(trap->getHandle())) << c.kind;
        EXPECT_FALSE(crate->isLinkedToTrap()) << c.kind;
    }
}

TEST_F(TrapTest, aLayingRefusedThroughTheActorsUseKeepsTheUnitWithTheLayer) {
    struct Case {
        const char* name;
        const char* kind;
        const char* reason;
    };
    const Case cases[] = {{"trap nearby", "Pressure Mine", "trapCannotLay"},
                          {"target off the map", "Item Trap", "trapCannot"},
                          {"target already trapped", "Item Trap", "trapFound"}};
    for (const Case& c : cases) {
        Wearer* actor = layer();
        UseTarget* crate = UseTarget::make();
        // With the actor as the target the trap is laid on the ground, just as with a null target.
        EntityHandle target = actor->getHandle();
        if (std::string(c.name) == "trap nearby") {
            LoggingTrap* lying = LoggingTrap::make("Beacon");
            place(*lying, Vector3(20.5f, 0.0f, 20.0f));
        } else if (std::string(c.name) == "target already trapped") {
            crate->setWorldPosition(Vector3(21.0f, 0.0f, 20.0f));
            crate->updateMapCells();
            LoggingTrap* fixed = LoggingTrap::make("Item Trap");
            fixed->setWorldPosition(crate->worldPosition());
            fixed->updateMapCells();
            // Links the crate to another item trap by hand, so the new one meets a target that is
            // already taken.
            crate->setTrapLink(fixed->getHandle());
            target = crate->getHandle();
        } else {
            // This crate was given no position, which is what puts it off the map.
            target = crate->getHandle();
        }
        LoggingTrap* trap = carried(*actor, c.kind);
        trap->farCorner = trap->position + Integer3(4, 4, 4);
        nextRoll(40, 12);
        // Goes through the actor rather than straight to the trap, because here the actor's side
        // must also put the unit back when the trap refuses.
        const ActionResult result = actor->useEntity(trap->getHandle(), target);
        EXPECT_EQ(result.reason, c.reason) << c.name;
        EXPECT_FALSE(trap->isArmed()) << c.name;
        EXPECT_FALSE(trap->isOnMap()) << c.name;
        EXPECT_TRUE(actor->hasItem(trap->getHandle())) << c.name << ": the unit is neither laid nor carried";
        EXPECT_EQ(trap->getCount(), 1) << c.name;
        // Takes the actor and the crate away before the next case sets up its own at the same
        // places.
        actor->remove();
        crate->remove();
        flush();
    }
}

TEST_F(TrapTest, anItemTrapIsFixedToItsTargetAndFreedByDisarming) {
    Wearer* actor = layer();
    UseTarget* crate = UseTarget::make();
    crate->setWorldPosition(Vector3(21.0f, 0.0f, 20.0f));
    crate->updateMapCells();
    LoggingTrap* trap = carried(*actor, "Item Trap");
    nextRoll(40, 5);
    ASSERT_EQ(lay(*trap, *actor, crate->getHandle()).code, 0);
    // Both ends are set: the crate names the trap and the trap names the crate as its holder.
    EXPECT_TRUE(crate->isLinkedToTrap());
    EXPECT_EQ(crate->trapLink, trap->getHandle());
    EXPECT_EQ(trap->holder, crate->getHandle());
    // Disarming has to undo both ends. A link left on the crate would make it count as trapped and
    // refuse the next item trap.
    trap->disarm();
    EXPECT_TRUE(crate->trapLink.isNull());
    EXPECT_TRUE(trap->holder.isNull());
    EXPECT_EQ(trap->detonationTime, 0);
    EXPECT_EQ(trap->skillRoll, 0);
}

TEST_F(TrapTest, aCriticalFailureWhileLayingSetsTheTrapOffUnlessPerkOrBeacon) {
    struct Case {
        const char* kind;
        bool safePerk;
        bool goesOff;
    };
    const Case cases[] = {{"Pressure Mine", false, true}, {"Pressure Mine", true, false}, {"Beacon", false, false}};
    for (const Case& c : cases) {
        Wearer* actor = layer();
        // The entity count grows with each round, so each actor stands somewhere new. Traps that
        // did not go off remain on the map and would otherwise block the next laying.
        actor->setWorldPosition(Vector3(40.0f + static_cast<float>(world->countEntities()), 0.0f, 40.0f));
        actor->updateMapCells();
        actor->sheet.current.perks[Trap::kSafeFailurePerk] = c.safePerk ? 1 : 0;
        LoggingTrap* trap = carried(*actor, c.kind);
        const EntityHandle handle = trap->getHandle();
        // Roll 70 against a chance of 40, with the second value 1 making the failure critical.
        nextRoll(40, -30, 1);
        const ActionResult result = lay(*trap, *actor);
        // With the perk, or with a beacon, the use still reports success although the roll failed.
        EXPECT_EQ(result.code, c.goesOff ? Trap::kWentOff : 0) << c.kind << c.safePerk;
        EXPECT_EQ(trap->detonations, c.goesOff ? 1 : 0) << c.kind << c.safePerk;
        flush();
        EXPECT_EQ(gone(handle), c.goesOff) << c.kind << c.safePerk;
    }
}

TEST_F(TrapTest, thePlacementTestWantsTheTrapInHandAndRoomAround) {
    Wearer* actor = layer();
    LoggingTrap* mine = carried(*actor, "Trigger Mine");
    // Carrying the trap is not enough; it has to be in the active hand.
    EXPECT_FALSE(mine->canBeUsedBy(actor->getHandle(), EntityHandle())) << "not in a hand";
    ASSERT_EQ(actor->equip(mine->getHandle(), actor->getCurrentHand(), 0).code, 0);
    // Everything below uses the item read back from the hand, so the test does not depend on
    // equipping keeping the same entity.
    EntityHandle inHand = actor->getActiveHandItem();
    ASSERT_FALSE(inHand.isNull());
    auto* held = static_cast<Trap*>(inHand.resolve());
    EXPECT_TRUE(held->canBeUsedBy(actor->getHandle(), EntityHandle()));
    // Pointing at oneself counts as having no target.
    EXPECT_TRUE(held->canBeUsedBy(actor->getHandle(), actor->getHandle()));
    UseTarget* crate = UseTarget::make();
    crate->setWorldPosition(Vector3(21.0f, 0.0f, 20.0f));
    crate->updateMapCells();
    EXPECT_FALSE(held->canBeUsedBy(actor->getHandle(), crate->getHandle())) << "only an item trap takes a target";
    // The box gives the trap its size, and the size is the distance within which another trap
    // stands in the way.
    held->farCorner = held->position + Integer3(4, 4, 4);
    LoggingTrap* lying = LoggingTrap::make("Beacon");
    place(*lying, actor->worldPosition());
    EXPECT_FALSE(held->canBeUsedBy(actor->getHandle(), EntityHandle())) << "a trap lies there";
}

// ---- Timer mines and beacons --------------------------------------------------------------

TEST_F(TrapTest, aTimerMineGoesOffAtTheFirstTimedEventAfterItsTime) {
    Wearer* actor = layer(40);
    LoggingTrap* mine = carried(*actor, "Timer Mine");
    advanceTo(5000);
    // The timer's chance is 60 for a skill of 40, so this is a roll of 25. A margin as wide as 35
    // keeps the set time exact.
    nextRoll(60, 35);
    mine->setTimer(actor->getHandle(), 10.0);
    EXPECT_TRUE(mine->isArmed());
    EXPECT_EQ(mine->detonationTime, 15000);
    EXPECT_EQ(mine->nextGameThink, 15000);
    advanceTo(15000);
    mine->onTimer();
    // The comparison is strict: at 15000 the trap only stays scheduled, and one millisecond later
    // it goes off.
    EXPECT_EQ(mine->detonations, 0) << "not before the time has strictly passed";
    EXPECT_EQ(mine->nextGameThink, 15000);
    advanceTo(15001);
    mine->onTimer();
    EXPECT_EQ(mine->detonations, 1);
}

TEST_F(TrapTest, aHiddenMineKeepsItsLastAlertAcrossASavedGame) {
    LoggingTrap* mine = LoggingTrap::make("Pressure Mine");
    mine->trapHidden = true;
    mine->lastAlertTime = 101.5f;
    // Covers both the write and the read, so both use the saved-game form, the one this test wants
    // to carry the last alert time.
    const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
    const std::string bytes = written([&](BOStream& out) { EXPECT_TRUE(mine->writeStream(out, false)); });
    LoggingTrap* loaded = LoggingTrap::make("Pressure Mine");
    BIStream in = over(bytes);
    ASSERT_TRUE(loaded->readStream(in, false));
    // Had the value been lost, the mine's first scan after loading would have the longer reach of
    // an alert scan.
    EXPECT_FLOAT_EQ(loaded->lastAlertTime, 101.5f) << "the next scan is not an alert scan";
}

TEST_F(TrapTest, aTimerMineOrBeaconWhoseTimePassedInTheLastTickStillEndsAfterWrites) {
    for (const bool beacon : {false, true}) {
        SCOPED_TRACE(beacon ? "Beacon" : "Timer Mine");
        Wearer* actor = layer(40);
        LoggingTrap* trap = carried(*actor, beacon ? "Beacon" : "Timer Mine");
        const EntityHandle handle = trap->getHandle();
        if (beacon) {
            advanceTo(2000);
            nextRoll(40, 10);
            ASSERT_EQ(lay(*trap, *actor).code, 0);
        } else {
            advanceTo(5000);
            nextRoll(60, 35);
            trap->setTimer(actor->getHandle(), 10.0);
        }
        // Read from the trap rather than written as a number, since timer mine and beacon get
        // different times.
        const std::int64_t time = trap->detonationTime;
        // The clock passed the time; the trap's timed event has not come yet.
        advanceTo(time + 70);
        // Writes the mission form, the saved-game form and the field values one after another.
        // None may reset a time that has just passed; the trap would then miss its end, which is
        // due at the next timed event.
        written([&](BOStream& out) { EXPECT_TRUE(trap->writeBinary(out, false)); });
        {
            const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
            written([&](BOStream& out) { EXPECT_TRUE(trap->writeBinary(out, false)); });
        }
        written([&](BOStream& out) { EXPECT_TRUE(trap->writeFieldValues(out)); });
        EXPECT_EQ(trap->detonationTime, time);
        trap->onTimer();
        // A beacon ends without detonating, so for it only the removal is checked.
        if (!beacon) {
            EXPECT_EQ(trap->detonations, 1);
        }
        flush();
        EXPECT_TRUE(gone(handle)) << "the trap went off or timed out";
    }
}

TEST_F(TrapTest, aLowMarginSpreadsTheTimerAroundTheSetting) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        Wearer* actor = layer(40);
        LoggingTrap* mine = carried(*actor, "Timer Mine");
        advanceTo(1000);
        // A success at margin 20, then whatever the spread draw gives.
        world->getRandom().seed = seedFor(40, 50 + attempt);
        mine->setTimer(actor->getHandle(), 10.0);
        const std::int64_t delay = mine->detonationTime - 1000;
        // A tenth of a minute is not kept here: the setting of 10000 may move by a fifth, 2000
        // milliseconds, either way.
        EXPECT_GE(delay, 8000);
        EXPECT_LE(delay, 12000);
    }
}

TEST_F(TrapTest, theLongestCommandedTimerStaysInTheFuture) {
    Wearer* actor = layer(40);
    LoggingTrap* mine = carried(*actor, "Timer Mine");
    advanceTo(1000);
    nextRoll(60, 35);
    // 536870911 seconds, or 536870911000 milliseconds, far beyond 32 bits; cut to that size the
    // time could land in the past and set the mine off at once.
    mine->setTrapTimer(Entity::handleOption(actor->getHandle()), (1 << 29) - 1);
    ASSERT_TRUE(mine->isArmed());
    EXPECT_GT(mine->detonationTime, std::int64_t{536870000} * 1000);
    // About 274877907000 milliseconds, roughly half the way, so the mine must still wait.
    advanceTo(std::int64_t{1} << 38);
    mine->onTimer();
    EXPECT_EQ(mine->detonations, 0);
    // Some 2.6e8 seconds remain, whereas a count of milliseconds wrapped to 32 bits could not
    // exceed about 4.3e6 seconds.
    EXPECT_GT(mine->detonationDelay(), 1e8f) << "the delay is not wrapped to 32 bits";
}

TEST_F(TrapTest, timingTheWrongKindOnlyLogs) {
    Wearer* actor = layer(40);
    LoggingTrap* mine = carried(*actor, "Pressure Mine");
    testsupport::WarningCapture warnings;
    const std::uint32_t seed = world->getRandom().seed;
    mine->setTrapTimer(Entity::handleOption(actor->getHandle()), 10);
    EXPECT_TRUE(warnings.contains("set timer on wrong mine type"));
    EXPECT_FALSE(mine->isArmed());
    // Refused before any skill roll, so the wrong kind does not disturb the random sequence.
    EXPECT_EQ(world->getRandom().seed, seed);
}

TEST_F(TrapTest, theDetonationDelayIsTheTimeLeftAndOnlyAMissionDropsAPassedTime) {
    LoggingTrap* mine = LoggingTrap::make("Timer Mine");
    advanceTo(10000);
    mine->detonationTime = 12500;
    // (12500 - 10000) / 1000.
    EXPECT_FLOAT_EQ(mine->detonationDelay(), 2.5f);
    EXPECT_FLOAT_EQ(mine->getTimeLeft(), 2.5f);
    const std::string ahead = written([&](BOStream& out) { EXPECT_TRUE(mine->writeBinary(out, false)); });
    EXPECT_EQ(mine->detonationTime, 12500);
    // Now behind the clock: the delay stops at 0 instead of turning negative.
    mine->detonationTime = 9000;
    EXPECT_FLOAT_EQ(mine->detonationDelay(), 0.0f);
    const std::string missionForm = written([&](BOStream& out) { EXPECT_TRUE(mine->writeBinary(out, false)); });
    EXPECT_EQ(mine->detonationTime, 9000) << "a write leaves the trap as it was";
    std::string savedForm;
    {
        // The scope is limited to this one write, so the reads below can choose their own form.
        const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
        savedForm = written([&](BOStream& out) { EXPECT_TRUE(mine->writeBinary(out, false)); });
    }
    for (const auto& [bytes, kept] :
         {std::pair{missionForm, std::int64_t{0}}, std::pair{savedForm, std::int64_t{9000}}}) {
        // The flag has to match the form being read. It is set exactly for the saved-game bytes,
        // the entry whose expected time is not 0.
        const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), kept != 0);
        LoggingTrap* copy = LoggingTrap::make("Beacon");
        BIStream in = over(bytes);
        ASSERT_TRUE(copy->readBinary(in));
        EXPECT_EQ(copy->detonationTime, kept);
    }
    // The reverse of detonationDelay: 10000 on the clock plus 2500 milliseconds.
    mine->applyDetonationDelay(2.5f);
    EXPECT_EQ(mine->detonationTime, 12500);
    // A delay that is not finite cannot be turned into a clock value, so the time falls back to 0.
    mine->applyDetonationDelay(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(mine->detonationTime, 0);
    mine->applyDetonationDelay(std::numeric_limits<float>::infinity());
    EXPECT_EQ(mine->detonationTime, 0);
}

TEST_F(TrapTest, aBeaconTimesOutWithoutABlastAndRestartsWhenStarted) {
    Wearer* actor = layer();
    LoggingTrap* beacon = carried(*actor, "Beacon");
    const EntityHandle handle = beacon->getHandle();
    advanceTo(2000);
    nextRoll(40, 10);
    ASSERT_EQ(lay(*beacon, *actor).code, 0);
    // A beacon has no setting of its own: it gets 30 seconds, 2000 + 30000.
    EXPECT_EQ(beacon->detonationTime, 32000);
    EXPECT_EQ(beacon->nextGameThink, 32000);
    advanceTo(40000);
    // By now the old time of 32000 has passed; starting gives a fresh 30 seconds from 40000 rather
    // than ending the beacon.
    beacon->start();
    EXPECT_EQ(beacon->detonationTime, 70000) << "a loaded beacon restarts its time";
    advanceTo(70000);
    beacon->onTimer();
    EXPECT_FALSE(gone(handle));
    advanceTo(70001);
    beacon->onTimer();
    // The beacon was removed without a call of detonate.
    EXPECT_EQ(beacon->detonations, 0);
    flush();
    EXPECT_TRUE(gone(handle));
}

// ---- The dead man's switch ------------------------------------------------------------

TEST_F(TrapTest, aDeadboyArmsInAHandDisarmsFromALivingHandAndGoesOffAtADeadOwner) {
    Wearer* actor = layer();
    LoggingTrap* deadboy = carried(*actor, "Deadboy");
    EXPECT_FALSE(deadboy->isUsable());
    // Taking it in the hand is what arms it, which is why it is not usable in the ordinary way.
    // The actor becomes owner and holder alike.
    deadboy->onEquipped(actor->getHandle(), 0);
    EXPECT_TRUE(deadboy->isArmed());
    EXPECT_EQ(deadboy->owner, actor->getHandle());
    EXPECT_EQ(deadboy->holder, actor->getHandle());
    // The owner is alive, so letting go disarms it without a blast.
    deadboy->onUnequipped(actor->getHandle());
    EXPECT_FALSE(deadboy->isArmed());
    EXPECT_EQ(deadboy->detonations, 0);

    deadboy->onEquipped(actor->getHandle(), 0);
    // Moved while the trap is carried, so the position checked at the end can only come from where
    // the actor is at that moment.
    actor->setWorldPosition(Vector3(33.0f, 0.0f, 31.0f));
    // The owner must be dead before the trap leaves the hand, since that is when the two outcomes
    // part.
    actor->status.hitPoints = 0;
    ASSERT_FALSE(actor->isAlive());
    deadboy->onUnequipped(actor->getHandle());
    EXPECT_EQ(deadboy->detonations, 1);
    EXPECT_EQ(deadboy->worldPosition(), actor->worldPosition());
}

// ---- Commands 26 and 27 ------------------------------------------------------------------

TEST_F(TrapTest, theCounterCommandTunesOnlyTriggerMinesItsActorHolds) {
    Wearer* actor = layer();
    Wearer* other = layer();
    LoggingTrap* mine = carried(*actor, "Trigger Mine");
    mine->setTrapCounter(Entity::handleOption(actor->getHandle()), 7);
    EXPECT_FLOAT_EQ(mine->frequency, 7.0f);
    EXPECT_EQ(mine->getFrequency(), 7);
    // The command names an actor who does not carry the mine, so the earlier 7 has to stand.
    mine->setTrapCounter(Entity::handleOption(other->getHandle()), 9);
    EXPECT_FLOAT_EQ(mine->frequency, 7.0f) << "held by another actor";

    LoggingTrap* pressure = carried(*actor, "Pressure Mine");
    testsupport::WarningCapture warnings;
    pressure->setTrapCounter(Entity::handleOption(actor->getHandle()), 7);
    EXPECT_TRUE(warnings.contains("set counter on wrong mine type"));
    EXPECT_FLOAT_EQ(pressure->frequency, 0.0f);
}

TEST_F(TrapTest, aTimerCommandOnATrapHeldByAnotherActorChangesNothing) {
    Wearer* actor = layer();
    Wearer* other = layer();
    LoggingTrap* mine = carried(*other, "Timer Mine");
    const std::uint32_t seed = world->getRandom().seed;
    mine->setTrapTimer(Entity::handleOption(actor->getHandle()), 10);
    EXPECT_FALSE(mine->isArmed());
    // The -1 of a trap whose timer has not been set.
    EXPECT_EQ(mine->detonationTime, -1);
    EXPECT_EQ(world->getRandom().seed, seed);
}

TEST_F(TrapTest, aFrequencyThatIsNoNumberNeverMatches) {
    LoggingTrap* mine = LoggingTrap::make("Trigger Mine");
    // None of these fits a 32-bit integer, whose largest value is 2147483647; converting them
    // directly would be undefined in C++. They all answer the smallest integer instead.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e9f,
                            -3e9f};
    for (float value : values) {
        mine->frequency = value;
        EXPECT_EQ(mine->getFrequency(), std::numeric_limits<std::int32_t>::min()) << value;
    }
    mine->frequency = -7.9f;
    // Truncated towards zero, not rounded down to -8.
    EXPECT_EQ(mine->getFrequency(), -7);
}

// ---- The trigger ------------------------------------------------------------------------------

struct TriggerScene {
    // Filled by the mines of the scene in the order they go off; they hold its address, so the
    // scene must outlive them while they can fire.
    std::vector<std::string> log;
    std::vector<LoggingTrap*> mines;
    Wearer* owner = nullptr;
    TrapTrigger* trigger = nullptr;

    // Arms the mine at once, so the order of the calls is the arming order. With the log passed
    // in, the mine enters its display name when it goes off.
    LoggingTrap* mine(const char* name, float frequency, Entity& layer) {
        LoggingTrap* m = LoggingTrap::make("Trigger Mine", &log);
        m->displayName = String(name);
        m->frequency = frequency;
        m->arm(layer.getHandle(), EntityHandle(), true);
        mines.push_back(m);
        return m;
    }
    // Needs owner and trigger set beforehand. It uses the same counter command that tunes a
    // trigger mine; on a trigger the value is the frequency to fire.
    void fire(std::int32_t value) { trigger->setTrapCounter(Entity::handleOption(owner->getHandle()), value); }
};

TEST_F(TrapTest, aTriggerFiresEveryArmedMineOfItsFrequencyInArmingOrder) {
    TriggerScene s;
    s.owner = layer(40, 1);
    Wearer* enemy = layer(40, 2);
    s.trigger = TrapTrigger::createRegistered();
    ASSERT_EQ(s.owner->addToInventory(s.trigger->getHandle(), 1, 0).code, 0);
    // 7.9 counts as 7, since frequencies are compared as truncated integers. The mine belongs to
    // an enemy, which does not protect it from this trigger.
    LoggingTrap* late = s.mine("seven point nine", 7.9f, *enemy);
    s.mine("eight", 8.0f, *s.owner);
    s.mine("seven", 7.0f, *s.owner);
    LoggingTrap* off = s.mine("disarmed seven", 7.0f, *s.owner);
    off->disarm();
    s.mine("untuned", 0.0f, *s.owner);
    // Re-arming moves a mine to the end of the order.
    late->arm(enemy->getHandle(), EntityHandle(), true);
    EXPECT_TRUE(s.trigger->isTriggerTrap());
    EXPECT_TRUE(s.trigger->isUsable());

    s.fire(7);
    EXPECT_EQ(s.log, (std::vector<std::string>{"seven", "seven point nine"}));
    s.fire(7);
    EXPECT_EQ(s.log.size(), 2u) << "a second firing finds none";
    // Frequency 0 is an ordinary value: it finds the mine that was not tuned.
    s.fire(0);
    EXPECT_EQ(s.log.back(), "untuned");
    // The fired mines and the disarmed one have all left the list.
    EXPECT_EQ(world->armedTraps.size(), 1u) << "only the mine at 8 is left";
}

TEST_F(TrapTest, aReusableMineStaysUnarmedAfterItsBlast) {
    TriggerScene s;
    s.owner = layer();
    s.trigger = TrapTrigger::createRegistered();
    ASSERT_EQ(s.owner->addToInventory(s.trigger->getHandle(), 1, 0).code, 0);
    LoggingTrap* again = s.mine("reusable", 3.0f, *s.owner);
    again->reusable = true;
    const EntityHandle handle = again->getHandle();
    // The second firing must find nothing: the reusable mine is still there but unarmed, so it is
    // no longer among the armed traps.
    s.fire(3);
    s.fire(3);
    EXPECT_EQ(again->detonations, 1);
    flush();
    EXPECT_FALSE(gone(handle));
    EXPECT_FALSE(again->isArmed());
    // Arming puts it back in the list without a new trap being made.
    again->arm(s.owner->getHandle(), EntityHandle(), false);
    s.fire(3);
    EXPECT_EQ(again->detonations, 2) << "re-armed, it goes off again";
}

TEST_F(TrapTest, aTriggerItsActorDoesNotHoldFiresNothing) {
    TriggerScene s;
    s.owner = layer();
    // Created but not put into the owner's inventory, although the owner is the one giving the
    // command.
    s.trigger = TrapTrigger::createRegistered();
    s.mine("seven", 7.0f, *s.owner);
    s.fire(7);
    EXPECT_TRUE(s.log.empty());
}

TEST_F(TrapTest, startingArmedTrapsRebuildsTheListAndTheHoldersLink) {
    Wearer* actor = layer();
    LoggingTrap* first = LoggingTrap::make("Trigger Mine");
    LoggingTrap* second = LoggingTrap::make("Trigger Mine");
    LoggingTrap* fixed = LoggingTrap::make("Item Trap");
    UseTarget* crate = UseTarget::make();
    crate->setWorldPosition(Vector3(25.0f, 0.0f, 25.0f));
    crate->updateMapCells();
    for (LoggingTrap* t : {first, second, fixed}) {
        // Set without arm, as after reading a file: the flag and the owner are there, while the
        // list and the crate's link are not.
        t->activated = true;
        t->owner = actor->getHandle();
    }
    fixed->holder = crate->getHandle();
    world->armedTraps.clear();
    first->start();
    second->start();
    fixed->start();
    // Only the trigger mines enter the list, in the order they were started; the item trap gets
    // its link instead.
    EXPECT_EQ(world->armedTraps, (EntityHandleList{first->getHandle(), second->getHandle()}));
    EXPECT_EQ(crate->trapLink, fixed->getHandle());
    // The player is taken over from the owner.
    EXPECT_EQ(first->playerIndex, actor->playerIndex);
}

TEST_F(TrapTest, onlyTheLoadKeepsAnArmedTrapsStoredScheduleATrapStartedLaterArmsAsNew) {
    const struct {
        const char* name;
        bool savedGame;
        bool loading;
        bool kept;
    } cases[] = {
        {"a game never saved", false, false, false},
        {"a game gone on from a save", true, false, false},
        {"while the save loads", true, true, true},
    };
    for (const auto& c : cases) {
        LoggingTrap* trap = LoggingTrap::make("Pressure Mine");
        trap->activated = true;
        // The stored time, far enough from the present to be told apart from a fresh schedule of 2
        // + 0.25.
        trap->nextEngineThink = 40.0f;
        world->nextTickTime = 2.0f;
        const entityfiles::FlagScope mode(saveGameMode, c.savedGame);
        // Optional, so that the reading scope is opened only for the loading case; it then lasts
        // until the end of the round and covers the start below.
        std::optional<WorldStateReadScope> reading;
        if (c.loading) reading.emplace();
        if (c.loading) {
            // The load starts its entities by this call. The saved-game flag alone does not keep
            // the schedule, as the second case shows.
            trap->startRestored();
        } else {
            trap->start();
        }
        EXPECT_FLOAT_EQ(static_cast<float>(trap->nextEngineThink), c.kept ? 40.0f : 2.25f) << c.name;
    }
}

// ---- Answers and quantities ------------------------------------------------------------

TEST_F(TrapTest, theVerbsAndSettingsFollowKindAndState) {
    struct Case {
        const char* kind;
        const char* verb;
        bool needsTarget, timer, frequency, usable;
    };
    const Case cases[] = {
        {"Pressure Mine", "activate", false, false, false, true},
        {"Timer Mine", "setTimer", false, true, false, true},
        {"Trigger Mine", "setFrequency", false, false, true, true},
        {"Item Trap", "useOn", true, false, false, true},
        {"Deadboy", "activated", false, false, false, false},
        {"Beacon", "activate", false, false, false, true},
    };
    for (const Case& c : cases) {
        LoggingTrap* trap = LoggingTrap::make(c.kind);
        trap->detonationTime = 0;
        EXPECT_EQ(trap->getUseVerb(), c.verb) << c.kind;
        EXPECT_EQ(trap->needsUseTarget(), c.needsTarget) << c.kind;
        EXPECT_EQ(trap->isTimerTrap(), c.timer) << c.kind;
        EXPECT_EQ(trap->isTriggerTrap(), c.frequency) << c.kind;
        EXPECT_EQ(trap->isUsable(), c.usable) << c.kind;
        EXPECT_EQ(trap->canUseSkillOn(String("science")), std::string(c.kind) == "Trigger Mine") << c.kind;
        // Once armed, a trap is neither usable nor open to settings, whatever its kind.
        trap->activated = true;
        EXPECT_FALSE(trap->isUsable()) << c.kind;
        EXPECT_FALSE(trap->needsUseTarget() || trap->isTimerTrap() || trap->isTriggerTrap()) << c.kind;
    }
    LoggingTrap* trap = LoggingTrap::make("Pressure Mine");
    trap->damageRadius = 3.0f;
    trap->minDamage = 5;
    trap->maxDamage = 10;
    EXPECT_EQ(trap->getAmmoValue(), 25);
    // (5 + 10) / 2 in whole numbers, so 7.5 becomes 7.
    EXPECT_EQ(trap->getAverageDamage(), 7);
    EXPECT_TRUE(trap->dealsNormalDamage());
    trap->difficulty = 4;
    trap->skillRoll = 6;
    // Difficulty 4 plus the margin of 6 kept from the laying.
    EXPECT_EQ(trap->getPowerLevel(), 10);
}

TEST_F(TrapTest, quantitiesCountAnArmedTrapInItsZone) {
    LoggingTrap* trap = LoggingTrap::make("Pressure Mine");
    Zone anywhere;
    anywhere.name = String("Anywhere");
    QuantityType alive;
    alive.quantity = String("Alive");
    QuantityType standing;
    standing.quantity = String("Standing");
    QuantityType odd;
    odd.quantity = String("Kills");
    // For a trap, being alive means being armed, while it counts as standing even unarmed.
    EXPECT_EQ(trap->getQuantity(alive, anywhere), 0);
    EXPECT_EQ(trap->getQuantity(standing, anywhere), 1);
    trap->activated = true;
    EXPECT_EQ(trap->getQuantity(alive, anywhere), 1);
    testsupport::WarningCapture warnings;
    // An unknown name counts as 0 and leaves a warning instead of failing.
    EXPECT_EQ(trap->getQuantity(odd, anywhere), 0);
    EXPECT_TRUE(warnings.contains("Unknown quantity type Kills"));
}

// ---- Stored forms ------------------------------------------------------------------------------

TEST_F(TrapTest, theBinaryFormKeepsEveryFieldAndLeavesReferencedEntitiesAlone) {
    Wearer* actor = layer();
    LoggingTrap* trap = LoggingTrap::make("Trigger Mine");
    // Not attached to the trap: an attached-only write names neither.
    trap->owner = actor->getHandle();
    trap->holder = actor->getHandle();
    trap->activated = true;
    trap->trapHidden = true;
    // The clock stays at 100 for both the write and the read, so the time 4100 lies ahead and
    // comes back unchanged.
    advanceTo(100);
    trap->detonationTime = 4100;
    trap->reusable = true;
    trap->skillRoll = 13;
    trap->difficulty = 9;
    trap->frequency = 42.0f;
    trap->damageRadius = 2.5f;
    trap->criticalChance = 7;
    trap->minDamage = 3;
    trap->maxDamage = 30;
    trap->impactFX = String("fx/boom.spr");
    trap->baseDamageType = String("fire");
    trap->specialDamageType = String("stun");
    trap->ammoVariant = String("AP");
    const std::string bytes = written([&](BOStream& out) { ASSERT_TRUE(trap->writeBinary(out, true)); });
    // Counted before the copy and the previous owner are made, which are the two added in the
    // check below.
    const std::int32_t entities = world->countEntities();

    LoggingTrap* copy = LoggingTrap::make("Beacon");
    // Gives the copy references to lose. Reading has to overwrite them without removing the entity
    // they name, as a trap does not own its owner or holder.
    UseTarget* previous = UseTarget::make();
    copy->owner = previous->getHandle();
    copy->holder = previous->getHandle();
    BIStream in = over(bytes);
    ASSERT_TRUE(copy->readBinary(in));
    flush();
    EXPECT_FALSE(gone(previous->getHandle())) << "references are not owned";
    EXPECT_EQ(world->countEntities(), entities + 2) << "no copy of the owner was made";
    EXPECT_EQ(copy->itemType, "Trigger Mine");
    // Null rather than the old entity or the writer's actor, because the attached-only form names
    // neither.
    EXPECT_TRUE(copy->owner.isNull());
    EXPECT_TRUE(copy->holder.isNull());
    EXPECT_TRUE(copy->activated);
    EXPECT_TRUE(copy->trapHidden);
    EXPECT_EQ(copy->detonationTime, 4100);
    EXPECT_TRUE(copy->reusable);
    EXPECT_EQ(copy->skillRoll, 13);
    EXPECT_EQ(copy->difficulty, 9);
    EXPECT_FLOAT_EQ(copy->frequency, 42.0f);
    EXPECT_FLOAT_EQ(copy->damageRadius, 2.5f);
    EXPECT_EQ(copy->criticalChance, 7);
    EXPECT_EQ(copy->minDamage, 3);
    EXPECT_EQ(copy->maxDamage, 30);
    EXPECT_EQ(copy->impactFX, "fx/boom.spr");
    EXPECT_EQ(copy->baseDamageType, "fire");
    EXPECT_EQ(copy->specialDamageType, "stun");
    EXPECT_EQ(copy->ammoVariant, "AP");
}

TEST_F(TrapTest, aBinaryRecordOfAnotherVersionIsRefused) {
    LoggingTrap* trap = LoggingTrap::make("Beacon");
    testsupport::WarningCapture warnings;
    // A record made by hand, so that its version differs from the one the trap accepts.
    const std::string bytes = testsupport::ByteBuilder().i32(2).i32(1).str();
    BIStream in = over(bytes);
    EXPECT_FALSE(trap->readBinary(in));
    EXPECT_TRUE(warnings.contains("incorrect version"));
    // The refusal comes before any field is touched.
    EXPECT_EQ(trap->itemType, "Beacon");
}

TEST_F(TrapTest, theKeyedFieldsKeepTheTrapAndRefuseAFrequencyThatIsNoNumber) {
    LoggingTrap* trap = LoggingTrap::make("Item Trap");
    trap->activated = true;
    trap->frequency = 5.0f;
    trap->difficulty = 3;
    trap->baseDamageType = String("gas");
    const std::string bytes = written([&](BOStream& out) { ASSERT_TRUE(trap->writeStreamBlock(out)); });
    // A plain Trap, so the fields are read back without the test class having a part in it.
    Trap* copy = Trap::createRegistered();
    BIStream in = over(bytes);
    ASSERT_TRUE(EntityStream::readEntityStreamBlock(*copy, in, false, false));
    EXPECT_EQ(copy->itemType, "Item Trap");
    EXPECT_TRUE(copy->activated);
    EXPECT_FLOAT_EQ(copy->frequency, 5.0f);
    EXPECT_EQ(copy->difficulty, 3);
    EXPECT_EQ(copy->baseDamageType, "gas");

    // Written out unchanged; it is the reading side that turns the value down, and the copy keeps
    // its 5.
    trap->frequency = std::numeric_limits<float>::quiet_NaN();
    const std::string bad = written([&](BOStream& out) { ASSERT_TRUE(trap->writeStreamBlock(out)); });
    BIStream badIn = over(bad);
    EntityStream::readEntityStreamBlock(*copy, badIn, false, false);
    EXPECT_FLOAT_EQ(copy->frequency, 5.0f);
}

}  // namespace

namespace {

/// A character that records the blasts that reach it.
class Struck : public Wearer {
public:
    static Struck* make() {
        auto* struck = Entity::createOfClass<Struck>(Actor::classType(), true);
        if (struck != nullptr) struck->createChildren();
        return struck;
    }
    // Replaces Wearer's handling, so the character survives any blast. The weapon kept is that of
    // the latest hit.
    void takeDamage(const CombatMessage& message) override {
        ++hits;
        weapon = message.weapon;
    }
    int hits = 0;
    EntityHandle weapon;
};

TEST_F(TrapTest, aBlastReachesWhoStandsWithinItsRadiusAndTheTrapLeavesOnce) {
    Wearer* layerActor = layer();
    Struck* near = Struck::make();
    near->setWorldPosition(Vector3(30.0f, 0.0f, 30.0f));
    near->updateMapCells();
    Struck* far = Struck::make();
    far->setWorldPosition(Vector3(40.0f, 0.0f, 30.0f));
    far->updateMapCells();
    LoggingTrap* mine = LoggingTrap::make("Pressure Mine");
    // The near character is 0.5 units away and the far one 9.5, so a radius of 2 separates them
    // clearly.
    mine->damageRadius = 2.0f;
    mine->minDamage = 6;
    mine->maxDamage = 6;
    place(*mine, Vector3(30.5f, 0.0f, 30.0f));
    mine->arm(layerActor->getHandle(), EntityHandle(), true);
    const EntityHandle handle = mine->getHandle();
    // Called twice before the flush: the trap's object still exists after the first blast, so the
    // second call is the one that could wrongly hit again.
    mine->detonate();
    mine->detonate();
    EXPECT_EQ(near->hits, 1) << "one blast";
    EXPECT_EQ(near->weapon, handle);
    EXPECT_EQ(far->hits, 0);
    EXPECT_FALSE(mine->isArmed());
    flush();
    EXPECT_TRUE(gone(handle));
}

}  // namespace

namespace {

TEST_F(TrapTest, everyCutOfTheBinaryFormIsRefusedWithoutHarm) {
    LoggingTrap* trap = LoggingTrap::make("Trigger Mine");
    trap->impactFX = String("fx/boom.spr");
    // Differs from the 0 of a new beacon, so a frequency taken over from a cut record would show.
    trap->frequency = 9.0f;
    const std::string bytes = written([&](BOStream& out) { ASSERT_TRUE(trap->writeBinary(out, true)); });
    // Every length from nothing to one byte short of the whole. A reader must notice the end
    // wherever it falls, inside a number or a string or between two fields.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        LoggingTrap* copy = LoggingTrap::make("Beacon");
        // A named string, so the bytes stay valid for as long as the stream reads them.
        const std::string part = bytes.substr(0, cut);
        BIStream in = over(part);
        EXPECT_FALSE(copy->readBinary(in)) << cut;
        // A failed read may not leave the trap with part of the record.
        EXPECT_FLOAT_EQ(copy->frequency, 0.0f) << cut;
    }
}

}  // namespace
