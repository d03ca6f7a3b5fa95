// The variable, timer and wait actions.

#include <gtest/gtest.h>

#include <set>

#include "campaign/Campaign.h"
#include "campaign/CampaignWorldServices.h"
#include "game/world/tests/WorldFixture.h"
#include "script/VariableActions.h"
#include "tests/support/WarningCapture.h"

namespace {

// Drives actions directly, without a trigger around them. Waiting actions are stepped against
// nextTickTime, while the timer tests move gameClock by hand, so the two clocks advance
// independently here.
class VariableActionsTest : public testing::Test {
protected:
    VariableActionsTest() = default;

    /// Steps the action tick by tick until it finishes; the ticks it took.
    int runToEnd(TriggerAction& action, int limit = 1000) {
        // The time moves on after an unfinished step, so an action that finishes at its first step
        // gives 0 and one that needs a second step gives 1.
        for (int ticks = 0; ticks < limit; ++ticks) {
            if (action.step()) return ticks;
            world->nextTickTime += world->tickLength;
        }
        // The limit ran out. No tick count is negative, so the callers' checks fail on this value.
        return -1;
    }

    // Timer values are milliseconds; the division drops any part of a second.
    std::int64_t seconds(const char* timer) { return world->timers.getValue(timer) / 1000; }

    worldtest::ScopedWorld world;
};

// The third record has kind 2, whose text is "Subtract", yet the drawn duration must still lie
// between 10 and 20: the kind has no effect on the range.
TEST_F(VariableActionsTest, setTimerStartsWholeSecondsBetweenTheBoundsInEitherOrder) {
    for (const StatModifier& bounds : {StatModifier{0, 10, 20}, StatModifier{0, 20, 10}, StatModifier{2, 20, 10}}) {
        std::set<std::int64_t> seen;
        for (int i = 0; i < 200; ++i) {
            ActionSetTimer action;
            action.timer = "bomb";
            action.duration = bounds;
            action.descending = false;
            action.start();
            // Ascending from the duration, with the clock standing still: exactly the drawn seconds.
            const std::int64_t ms = world->timers.getValue("bomb");
            EXPECT_EQ(ms % 1000, 0);
            seen.insert(ms / 1000);
        }
        EXPECT_GE(*seen.begin(), 10);
        EXPECT_LE(*seen.rbegin(), 20);
        // Eleven whole values are possible from 10 to 20. Seeing more than five of them in 200
        // draws rules out a start that just picks one of the bounds.
        EXPECT_GT(seen.size(), 5u);
    }
}

// Follows one descending timer through its states: 30 - 5 = 25, held at 25 while stopped, 25 - 4 =
// 21 after resuming, then 30 - 2 = 28 after a new start.
TEST_F(VariableActionsTest, timersRestartStopAndRunOn) {
    ActionSetTimer set;
    set.timer = "gate";
    set.duration = StatModifier{0, 30, 30};
    set.start();
    world->gameClock += 5000;
    EXPECT_EQ(seconds("gate"), 25);

    ActionStopTimer stop;
    stop.timer = "gate";
    stop.start();
    world->gameClock += 7000;
    EXPECT_EQ(seconds("gate"), 25) << "frozen";

    ActionStopTimer resume;
    resume.timer = "gate";
    resume.stop = false;
    resume.start();
    world->gameClock += 4000;
    EXPECT_EQ(seconds("gate"), 21) << "on from the frozen value";

    // The timer is stopped first, so the next check proves that setting it again also clears the
    // stopped state and not just the value.
    stop.start();
    set.start();
    world->gameClock += 2000;
    EXPECT_EQ(seconds("gate"), 28) << "restarted and no longer stopped";

    // Stopping a name that no timer has creates the timer, stopped at 0, so three more seconds
    // leave it unchanged.
    ActionStopTimer unknown;
    unknown.timer = "never";
    unknown.start();
    ASSERT_GE(world->timers.indexOf("never"), 0);
    world->gameClock += 3000;
    EXPECT_EQ(world->timers.getValue("never"), 0);

    // An empty name creates nothing, whether stopping or setting. The two timers counted are
    // "gate" and "never".
    ActionStopTimer nameless;
    nameless.start();
    ActionSetTimer namelessSet;
    namelessSet.start();
    EXPECT_EQ(world->timers.size(), 2u);
}

TEST_F(VariableActionsTest, showTimerWarnsForAnUnknownTimerAndStillFinishes) {
    testsupport::WarningCapture warnings;
    ActionShowTimer show;
    show.timer = "missing";
    show.show = true;
    // The first step does not finish even though the timer is missing; the second one does, one
    // tick later.
    EXPECT_EQ(runToEnd(show), 1);
    EXPECT_TRUE(warnings.contains("showTimer(): timer does not exist"));
}

// The lower bound in ticks shows that a wait never ends early, the upper bound that it ends soon
// after its expiry. Zero and negative durations still take one tick.
TEST_F(VariableActionsTest, aWaitEndsAtItsFirstPollAfterItsDuration) {
    const struct {
        int duration;
        int ticks;
    } cases[] = {{0, 1}, {-5, 1}, {1, 15}, {3, 44}};
    for (const auto& c : cases) {
        // A fixed start makes the expiry predictable: a wait of 3 expires at 103.
        world->nextTickTime = 100.0f;
        ActionWait wait;
        wait.duration = c.duration;
        const int ticks = runToEnd(wait);
        EXPECT_GE(ticks, c.ticks) << c.duration;
        // The poll comes at most a second late.
        EXPECT_LE(static_cast<float>(ticks) * world->tickLength, static_cast<float>(std::max(c.duration, 0)) + 1.1f)
            << c.duration;
        // The expiry is not clamped: a duration of -5 gives 95, already past at the start. Only
        // the upper bound above treats it as 0.
        EXPECT_FLOAT_EQ(wait.expiry, 100.0f + static_cast<float>(c.duration));
    }
}

TEST_F(VariableActionsTest, setVariableWritesTheMissionOrTheCampaignVariables) {
    ActionSetVariable mission;
    mission.variable = "door";
    mission.value = "open";
    mission.start();
    // Written as "door" and read as "DOOR": the names of variables ignore case.
    EXPECT_STREQ(world->variables.get("DOOR").c_str(), "open");

    Campaign campaign;
    Campaign* previous = theCampaign;
    // The global points at a local object here, so the previous pointer is put back before the
    // test ends. The services are installed after the campaign is in place and removed before it
    // is taken away.
    theCampaign = &campaign;
    CampaignWorldServices::install(true);
    ActionSetVariable campaignWide;
    campaignWide.campaign = true;
    campaignWide.variable = "town";
    campaignWide.value = "TRUE";
    campaignWide.start();
    EXPECT_STREQ(campaign.variables.get("town").c_str(), "TRUE");
    // The campaign value must not show up among the mission's variables as well.
    EXPECT_STREQ(world->variables.get("town").c_str(), "");
    CampaignWorldServices::install(false);
    theCampaign = previous;

    ActionSetVariable nameless;
    nameless.value = "x";
    nameless.start();
    // The one variable left is "door"; setting a variable without a name stores nothing.
    EXPECT_EQ(world->variables.size(), 1u);
}

// Mostly default fields, so the texts also pin the defaults: a timer descends, a stop action stops
// and a show action hides. Starting a timer names its direction, stopping it does not.
TEST_F(VariableActionsTest, descriptions) {
    ActionSetVariable variable;
    variable.variable = "a";
    variable.value = "b";
    ActionSetVariable campaignVariable;
    campaignVariable.campaign = true;
    ActionSetTimer timer;
    timer.timer = "t";
    timer.duration = StatModifier{1, 2, 5};
    ActionStopTimer stop;
    stop.timer = "t";
    ActionStopTimer start;
    start.timer = "t";
    start.stop = false;
    start.descending = false;
    ActionShowTimer show;
    show.timer = "t";
    ActionWait wait;
    wait.duration = 7;
    const struct {
        String text;
        const char* expected;
    } cases[] = {
        {variable.getDescription(), "Set mission variable 'a' to 'b'"},
        {campaignVariable.getDescription(), "Set campaign variable '' to ''"},
        {timer.getDescription(), "Add 2-5 to Timer 't' and set descending"},
        {stop.getDescription(), "Stop Timer 't'"},
        {start.getDescription(), "Start Timer 't' ascending"},
        {show.getDescription(), "Hide Timer 't'"},
        {wait.getDescription(), "Wait 7 seconds"},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.text.c_str(), c.expected);
}

}  // namespace
