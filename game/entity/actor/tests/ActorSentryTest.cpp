// A human player's squad members and their sentries: the settings commands
// reach only the acting member's own sentry, a real-time attack order becomes
// its standing order, a hostile's hit becomes a threat, and a game saved
// while a scout keeps watch continues as a run straight through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/status/Status.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/actor/tests/ActorCombatFixture.h"
#include "game/entity/ai/SentryAI.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/net/NetCommand.h"
#include "game/world/MissionFile.h"

namespace {

using combattest::CombatTest;
using combattest::TestActor;

/// The game window of the human side: counts what its scouts report.
class AlertHandler : public combattest::HurtHandler {
public:
    // Keeps the reports in the order they come, target first and reporting member second. The
    // tests compare whole lists, so order and repeats count too.
    void onMemberAlert(Player*, EntityHandle target, EntityHandle member) override {
        alerts.push_back({target, member});
    }
    std::vector<std::pair<EntityHandle, EntityHandle>> alerts;
};

// The value travels packed with the command's flags. No actor is filled in: the one that acts is
// the one whose executeCommand is called.
NetCommand orderWithValue(std::uint8_t opcode, EntityHandle target, std::uint32_t value) {
    NetCommand command;
    command.opcode = opcode;
    command.target = target;
    command.setFlagsValue(value);
    return command;
}

// Members a and b belong to the human player and c to the computer, 8 and 6 units away along x.
// Both members are made before the player is started, after which each has a sentry attached.
class ActorSentryTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        world->handler = &alerts;
        a = makeActor(kHuman, Vector3(50.0f, 0.0f, 50.0f));
        b = makeActor(kHuman, Vector3(52.0f, 0.0f, 50.0f));
        c = makeActor(kComputer, Vector3(58.0f, 0.0f, 50.0f));
        // As the squad set-up does for a human player's members.
        world->players[kHuman].start();
        world->flushDeletedEntities();
    }
    void TearDown() override {
        world->turnMode = 0;
        CombatTest::TearDown();
    }
    // Null when the actor's attached entity is missing or is not a sentry.
    SentryAI* sentryOf(Actor* actor) { return dynamic_cast<SentryAI*>(world->lookup(actor->attached)); }

    AlertHandler alerts;
    TestActor* a = nullptr;
    TestActor* b = nullptr;
    TestActor* c = nullptr;
};

TEST_F(ActorSentryTest, settingsCommandsReachOnlyTheActingMembersSentryAndKeepTheirValue) {
    ASSERT_NE(sentryOf(a), nullptr);
    ASSERT_NE(sentryOf(b), nullptr);
    EXPECT_EQ(sentryOf(a)->getSentryMode(), 0) << "off until the player says otherwise";
    // All 29 value bits set, 536870911. It still fits a signed 32-bit number, so the cast in the
    // comparison below loses nothing.
    constexpr std::uint32_t kWidest = (1u << 29) - 1;
    // Each command names b as its target but is executed by a. The values sent differ from the
    // defaults that b is checked for below (0, 33 and 1), so a setting that reached the wrong
    // sentry would show.
    a->executeCommand(orderWithValue(NetCommand::SetSentryMode, b->getHandle(), 2));
    a->executeCommand(orderWithValue(NetCommand::SetSentryAccuracy, b->getHandle(), 70));
    a->executeCommand(orderWithValue(NetCommand::SetSentryLocation, b->getHandle(), kWidest));
    EXPECT_EQ(sentryOf(a)->getSentryMode(), 2);
    EXPECT_EQ(sentryOf(a)->getSentryAccuracy(), 70);
    EXPECT_EQ(sentryOf(a)->getSentryLocation(), static_cast<std::int32_t>(kWidest));
    EXPECT_EQ(sentryOf(b)->getSentryMode(), 0) << "the command's target is not the actor";
    EXPECT_EQ(sentryOf(b)->getSentryAccuracy(), 33);
    EXPECT_EQ(sentryOf(b)->getSentryLocation(), 1);
}

TEST_F(ActorSentryTest, aRealTimeAttackOrderBecomesTheSentrysUserTarget) {
    a->executeCommand(orderWithValue(NetCommand::Attack, c->getHandle(), 4));
    EXPECT_EQ(sentryOf(a)->userTarget, c->getHandle());
    EXPECT_EQ(sentryOf(a)->getSentryLocation(), 4);

    a->executeCommand(orderWithValue(NetCommand::Attack, c->getHandle(), 0));
    EXPECT_EQ(sentryOf(a)->getSentryLocation(), 4) << "a value of 0 keeps the aimed location";
}

TEST_F(ActorSentryTest, aHostilesHitIsAThreatOnceAndATeamMatesIsNone) {
    // The team mate's hit has to come first, while the list is still empty. The hostile then hits
    // twice, and a single entry shows that a known threat is not added again.
    a->takeDamage(hitOf(b, a, 2));
    EXPECT_TRUE(sentryOf(a)->threats.empty());
    a->takeDamage(hitOf(c, a, 2));
    a->takeDamage(hitOf(c, a, 2));
    EXPECT_EQ(sentryOf(a)->threats, EntityHandleList{c->getHandle()});
}

TEST_F(ActorSentryTest, theWorldTicksAScoutThatReportsWhatItSees) {
    sentryOf(a)->setSentryMode(SentryAI::kScout);
    // Only a's sentry is switched on. Count and time are moved on by hand after each tick, as the
    // world's tick leaves that to its caller.
    for (std::int32_t i = 0; i < 40; ++i) {
        world->tick();
        ++world->tickCount;
        world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
    }
    // Asserted, because front() on an empty list is undefined.
    ASSERT_FALSE(alerts.alerts.empty());
    EXPECT_EQ(alerts.alerts.front(), std::make_pair(c->getHandle(), a->getHandle()));
    for (const auto& alert : alerts.alerts) EXPECT_NE(alert.second, b->getHandle()) << "b's sentry is off";
}

TEST_F(ActorSentryTest, anEngagedSentryOpensFireWithTheMembersWeapon) {
    combattest::TestWeapon* weapon = makeWeapon();
    weapon->loaded = 3;
    a->equipment.edit()[0] = weapon->getHandle();
    a->status.actionPoints = 10.0f;
    a->currentAction = "Stand";
    sentryOf(a)->setSentryAccuracy(0);
    sentryOf(a)->setSentryMode(SentryAI::kOn);
    // Stops at the first tick that shows the attack, since the action may have moved on again by
    // the fortieth.
    for (std::int32_t i = 0; i < 40 && a->currentAction != "Attack"; ++i) {
        world->tick();
        ++world->tickCount;
        world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
    }
    EXPECT_EQ(a->currentAction, "Attack");
    EXPECT_EQ(a->currentAttack.target, c->getHandle());
    EXPECT_TRUE(alerts.alerts.empty()) << "an engaged sentry shoots instead of reporting";
}

/// What a continued game must reproduce of a sentry.
struct SentryState {
    float nextThink;
    float acquireTimer;
    EntityHandle currentTarget;
    EntityHandleList threats;
    bool operator==(const SentryState&) const = default;
};

TEST_F(ActorSentryTest, aGameSavedWhileScoutsKeepWatchContinuesAsARunStraightThrough) {
    // a reports what it sees; b was hurt by c and watches it instead.
    sentryOf(a)->setSentryMode(SentryAI::kScout);
    sentryOf(b)->setSentryMode(SentryAI::kScout);
    // The hit puts c among b's threats before the first tick, so the save holds one scout with a
    // threat and one without.
    b->takeDamage(hitOf(c, b, 1));
    const EntityHandle watcher = a->getHandle();
    const EntityHandle hurt = b->getHandle();
    const auto tickTo = [&](std::int32_t end) {
        while (world->tickCount < end) {
            world->tick();
            ++world->tickCount;
            world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
        }
    };
    // Looks the sentry up afresh through the member's handle, so it serves both before and after
    // the load. A lambda that returns a value cannot use ASSERT, so a missing sentry is reported
    // and an empty state returned.
    const auto stateOf = [&](EntityHandle member) {
        auto* sentry = dynamic_cast<SentryAI*>(world->lookup(member.resolve()->attached));
        EXPECT_NE(sentry, nullptr);
        if (sentry == nullptr) return SentryState{};
        return SentryState{sentry->nextEngineThink, sentry->acquireTimer, sentry->currentTarget, sentry->threats};
    };
    constexpr std::int32_t kSaveAt = 7;
    constexpr std::int32_t kEnd = 60;
    tickTo(kSaveAt);
    const std::string bytes = persisttest::savedGameBytes(*world);
    const Random random = world->getRandom();
    const std::int64_t clock = world->gameClock;
    const std::size_t alertsAtSave = alerts.alerts.size();
    tickTo(kEnd);
    // Only reports made after the save count, since the continued run cannot repeat earlier ones.
    // With two alerts by tick 7, the list would begin at the third.
    const std::vector<std::pair<EntityHandle, EntityHandle>> straight(alerts.alerts.begin() + alertsAtSave,
                                                                      alerts.alerts.end());
    const SentryState watcherStraight = stateOf(watcher);
    const SentryState hurtStraight = stateOf(hurt);
    // Two empty lists would compare equal below and prove nothing.
    ASSERT_FALSE(straight.empty());
    EXPECT_EQ(hurtStraight.currentTarget, c->getHandle()) << "the hurt scout turned on its attacker";

    persisttest::loadSavedGame(*world, bytes, kSaveAt, clock, random);
    // The handler is part of the test and not of the saved game, so it still holds the straight
    // run's reports after the load.
    alerts.alerts.clear();
    tickTo(kEnd);
    EXPECT_EQ(alerts.alerts, straight);
    EXPECT_EQ(stateOf(watcher), watcherStraight);
    EXPECT_EQ(stateOf(hurt), hurtStraight);
}

}  // namespace
