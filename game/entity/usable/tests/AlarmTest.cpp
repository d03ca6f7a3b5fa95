// Alarms: who sets them off and who breaks them, what a ringing or broken
// alarm answers, which units may run to one, scripts switching them, an
// owner index that names no player, the stored forms, and a use order given
// to a character in a running World that wakes the owner's sleeping units.

#include <gtest/gtest.h>

#include <string>

#include "game/entity/EntityStream.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/actor/tests/ActorItemsFixture.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/tests/StreamTestSupport.h"
#include "game/entity/usable/Alarm.h"
#include "game/entity/usable/tests/UseOrder.h"
#include "game/entity/usable/tests/UsingCharacter.h"
#include "game/world/tests/UnitFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using testsupport::WarningCapture;
using usabletest::useOrder;

using AlarmUser = usabletest::SeeingUser;

// Indexes into world->players. SetUp gives players 1 to 3 a team of the same number, so these
// serve for the relations as well.
constexpr std::int32_t kGuards = 2;
constexpr std::int32_t kIntruders = 3;

// Sets up one sleeping unit of the guards. Whether its brain still sleeps afterwards tells a test
// if an alarm reached its owner's units.
class AlarmTest : public itemtest::ActorItemsTest {
protected:
    void SetUp() override {
        ActorItemsTest::SetUp();
        // 1 human (team 1), 2 the guards (team 2, friendly to 1), 3 intruders (team 3).
        worldtest::makePlayers(*world, 4, {1});
        // Starts at 1: player 0 gets no team here and stands for nobody in the tests.
        for (std::int32_t i = 1; i < 4; ++i) world->players[static_cast<std::size_t>(i)].info.team = i;
        world->setRelation(5, kGuards, 1);
        world->setRelation(-10, kGuards, kIntruders);
        controller = Controller::createRegistered();
        controller->playerIndex = kGuards;
        // The alarm finds the units to wake through its owner's controller, so the guards need one
        // entered by handle.
        world->players[kGuards].controller = controller->getHandle();
        sleeper = worldtest::TestUnit::create(Vector3(30.0f, 0.0f, 30.0f));
        worldtest::give(*world, sleeper, kGuards);
        brain = BaseAI::createRegistered();
        // Unit and brain must name each other, or one could not be reached from the other.
        brain->attached = sleeper->getHandle();
        sleeper->attached = brain->getHandle();
        brain->sleeping = true;
    }
    // Each call adds another alarm at the same spot and leaves the earlier ones there. The owner
    // is set before start.
    Alarm* alarm(std::int32_t owner = kGuards) {
        Alarm* a = Alarm::createRegistered();
        lay(a, Vector3(10.0f, 0.0f, 10.0f));
        a->playerIndex = owner;
        a->start();
        return a;
    }
    // Stands one unit from the alarm. The new unit only carries the player's index and joins no
    // squad.
    worldtest::TestUnit* character(std::int32_t player) {
        worldtest::TestUnit* unit = worldtest::TestUnit::create(Vector3(10.0f, 0.0f, 9.0f));
        unit->playerIndex = player;
        return unit;
    }
    // Joins code and reason with a space, so a success without a reason reads "0 " and one that
    // breaks the alarm "0 alarmBroke".
    static std::string outcome(const ActionResult& r) { return std::to_string(r.code) + " " + r.reason.c_str(); }
    static ActionResult use(Alarm& a, Entity& by) { return a.getDefaultAction(by.getHandle(), 0); }

    Controller* controller = nullptr;
    worldtest::TestUnit* sleeper = nullptr;
    BaseAI* brain = nullptr;
};

TEST_F(AlarmTest, aFriendSetsItOffAndTheOwnersUnitsWakeWhileAForeignerBreaksIt) {
    const struct {
        const char* name;
        std::int32_t user;
        const char* expected;
        bool ringing;
        bool broken;
    } cases[] = {
        {"its own player", kGuards, "0 ", true, false},
        {"a friendly player", 1, "0 ", true, false},
        {"nobody's character is neither friend nor foe", 0, "0 ", true, false},
        {"a hostile player breaks it", kIntruders, "0 alarmBroke", false, true},
    };
    for (const auto& c : cases) {
        // An earlier case may have woken the brain, and a used alarm would answer differently, so
        // each case begins with a sleeping brain and a new alarm.
        brain->sleeping = true;
        Alarm* a = alarm();
        EXPECT_EQ(outcome(use(*a, *character(c.user))), c.expected) << c.name;
        EXPECT_EQ(a->isActive(), c.ringing) << c.name;
        EXPECT_EQ(a->broken, c.broken) << c.name;
        // Ringing and waking go together: the hostile user's case must leave the brain asleep.
        EXPECT_EQ(brain->isSleeping(), !c.ringing) << c.name << ": the controller calls its members";
    }
    Alarm* a = alarm();
    // The sleeper is at (30, 0, 30), some 28 units from the alarm, and is still answered with 0
    // rather than kOutOfReach.
    EXPECT_EQ(use(*a, *sleeper).code, Usable::kDone);
    auto* crate = worldtest::TestUnit::create(Vector3(10.0f, 0.0f, 9.0f));
    // With this flag cleared the same kind of unit no longer counts as a character.
    crate->actor = false;
    EXPECT_EQ(use(*alarm(), *crate).code, Usable::kNotACharacter);
}

TEST_F(AlarmTest, aRingingAlarmHasNothingToDoAndABrokenOneRefusesFriendsAndScripts) {
    Alarm* ringing = alarm();
    ASSERT_EQ(use(*ringing, *character(kGuards)).code, 0);
    // The first use woke the brain. It is put back to sleep so that a second call to the units
    // would show.
    brain->sleeping = true;
    EXPECT_EQ(outcome(use(*ringing, *character(kGuards))), "64 ");
    EXPECT_TRUE(brain->isSleeping()) << "a second use tells nobody";

    Alarm* sabotaged = alarm();
    // A hostile use is what breaks the alarm here. It must not wake the brain either, which the
    // last check relies on.
    use(*sabotaged, *character(kIntruders));
    EXPECT_EQ(outcome(use(*sabotaged, *character(kGuards))), "1 brokenItem");
    // A script's switch is dropped without a result, so the state and the sleeping brain are all
    // there is to check.
    sabotaged->setActive(true);
    EXPECT_FALSE(sabotaged->isActive());
    EXPECT_TRUE(brain->isSleeping());
}

TEST_F(AlarmTest, scriptsSwitchItAndSwitchingOnCallsTheOwnersUnits) {
    Alarm* a = alarm();
    a->setActive(true);
    EXPECT_TRUE(a->isActive());
    EXPECT_FALSE(brain->isSleeping());
    // Sent back to sleep, the brain would wake again if switching on a ringing alarm called the
    // units a second time.
    brain->sleeping = true;
    a->setActive(true);
    EXPECT_TRUE(brain->isSleeping()) << "already ringing: nothing happens";
    // Switching off must call nobody: the brain is still asleep from the step before.
    a->setActive(false);
    EXPECT_FALSE(a->isActive());
    EXPECT_TRUE(brain->isSleeping());
    EXPECT_EQ(use(*a, *character(kGuards)).code, 0) << "silent again, it can be set off";
}

// Stricter than a use by hand: a character of player 0 can set an alarm off, yet with relation 0
// it is not one that may run to it.
TEST_F(AlarmTest, onlyUnitsTheOwnerRegardsAsFriendsMayRunToAnIdleIntactAlarm) {
    Alarm* a = alarm();
    EXPECT_TRUE(a->canRaiseAlarm(character(kGuards)->getHandle())) << "relation 10";
    EXPECT_TRUE(a->canRaiseAlarm(character(1)->getHandle())) << "relation 5";
    EXPECT_FALSE(a->canRaiseAlarm(character(0)->getHandle())) << "relation 0";
    EXPECT_FALSE(a->canRaiseAlarm(character(kIntruders)->getHandle()));
    // A null handle names no unit and gets a plain no.
    EXPECT_FALSE(a->canRaiseAlarm(EntityHandle()));
    a->setActive(true);
    EXPECT_FALSE(a->canRaiseAlarm(character(kGuards)->getHandle())) << "ringing";
    Alarm* b = alarm();
    // Broken by hand, without a hostile use, so this alarm was never ringing and the flag alone
    // must cause the refusal.
    b->broken = true;
    EXPECT_FALSE(b->canRaiseAlarm(character(kGuards)->getHandle())) << "broken";
}

TEST_F(AlarmTest, aBrainRunsOnlyToTheNearestAlarmThatLetsItRaiseIt) {
    Alarm* a = alarm();
    EXPECT_EQ(brain->findUsableAlarm(), a->getHandle()) << "idle, intact, its own side's";
    a->setActive(true);
    EXPECT_EQ(brain->findUsableAlarm(), EntityHandle()) << "already ringing";
    // Silent again before it is broken, so that ringing cannot be the reason for the next empty
    // answer.
    a->setActive(false);
    a->broken = true;
    EXPECT_EQ(brain->findUsableAlarm(), EntityHandle()) << "broken";
    // The first alarm has to go: the search should meet the intruders' alarm alone, idle and
    // intact, and turn it down for its owner.
    a->remove();
    Alarm* foreign = alarm(kIntruders);
    EXPECT_EQ(brain->findUsableAlarm(), EntityHandle()) << "the intruders' alarm";
    foreign->remove();
    EXPECT_EQ(brain->findUsableAlarm(), EntityHandle()) << "none left";
}

TEST_F(AlarmTest, anOwnerIndexNamingNoPlayerRingsButTellsNobody) {
    // The World has players 0 to 3, so 4 is the first index past the end, 200 lies far outside and
    // -1 below the start.
    for (std::int32_t owner : {4, 200, -1}) {
        brain->sleeping = true;
        Alarm* a = alarm(owner);
        EXPECT_EQ(use(*a, *character(kGuards)).code, 0) << owner;
        EXPECT_TRUE(a->isActive()) << owner;
        EXPECT_TRUE(brain->isSleeping()) << owner;
        EXPECT_FALSE(a->canRaiseAlarm(character(kGuards)->getHandle())) << owner;
        // Off first, because switching on a ringing alarm does nothing and would not try the owner
        // lookup through setActive.
        a->setActive(false);
        a->setActive(true);
        EXPECT_TRUE(brain->isSleeping()) << owner;
    }
}

TEST_F(AlarmTest, theStoredFormsKeepTheRingingAndRefuseAnotherVersion) {
    Alarm* a = alarm();
    a->setActive(true);
    // Differs from the default of true, so the copy can only show false if the flag was really
    // transferred.
    a->isReuseable = false;
    EXPECT_NE(a->mapFlags & MapObject::kAlwaysVisibleOnceSeen, 0);
    const std::string bytes = persisttest::written([&](BOStream& out) {
        EntityBinaryStream pair;
        pair.output = &out;
        a->serialise(pair);
    });
    Alarm* copy = Alarm::createRegistered();
    EXPECT_TRUE(persisttest::readBinary(*copy, bytes));
    EXPECT_TRUE(copy->isActive());
    EXPECT_FALSE(copy->isReuseable);

    Alarm* keyed = Alarm::createRegistered();
    // The same alarm goes through the keyed field form as well, which has its own code in
    // describeFields.
    ASSERT_TRUE(streamtest::readBlock(*keyed, streamtest::block(*a)));
    EXPECT_TRUE(keyed->isActive());

    WarningCapture warnings;
    std::string other = bytes;
    // The version leads the record, so changing its first byte is enough to make it another
    // version while the rest stays valid.
    other[0] = 2;
    Alarm* refused = Alarm::createRegistered();
    BIStream in = persisttest::over(other);
    EntityBinaryStream pair;
    pair.input = &in;
    refused->serialise(pair);
    EXPECT_TRUE(warnings.contains("incorrect version"));
    // Had the rest been read in spite of the version, the alarm would ring like the one written.
    EXPECT_FALSE(refused->isActive());
}

TEST_F(AlarmTest, aUseOrderOnTheAlarmWakesTheOwnersUnitsThroughWorldTicks) {
    Alarm* a = alarm();
    AlarmUser* walker = AlarmUser::make();
    giveSprite(*walker, "sprites/walker.spr", usabletest::walkingSequences(), 3.0f);
    // Player 1 is friendly to the guards with relation 5, so the walker's use rings the alarm
    // instead of breaking it.
    walker->playerIndex = 1;
    world->players[1].squad.push_back(walker->getHandle());
    walker->posture = actornames::kStand;
    walker->standHeight = 9;
    place(walker, Vector3(10.0f, 0.0f, 9.3f));
    walker->sheet.current.derived[Derived::MaxActionPoints] = 10;
    // The walker gets both its maximum and its current action points, since the order is carried
    // out by the running World.
    walker->status.actionPoints = 10.0f;
    walker->updateMapCells();
    world->turnMode = 0;

    walker->executeCommand(useOrder(a->getHandle()));
    // Makes the walker due to think on the very next tick, so the order is taken up at once.
    walker->nextEngineThink = world->nextTickTime;
    // Ends as soon as the alarm rings. The limit of 600 ticks turns an order that never completes
    // into a failed check instead of an endless loop.
    for (int i = 0; i < 600 && !a->isActive(); ++i) {
        world->tick();
        // The loop moves the count and the time of the next tick on itself. The time is worked out
        // from the count, so rounding errors do not add up.
        ++world->tickCount;
        world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
    }
    EXPECT_TRUE(a->isActive());
    EXPECT_FALSE(brain->isSleeping());
}

}  // namespace
