// Triggers and the trigger manager: when triggers test their conditions, how
// their actions run with blocking and holds, repeats, events, the records,
// the end of all triggers and the death trigger.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/MissionOutcome.h"
#include "common/TriggerActionState.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "game/entity/EntityStream.h"
#include "game/viewer/GameWindowRecord.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "script/DeathSequence.h"
#include "script/MissionFlowActions.h"
#include "script/SpeechActions.h"
#include "script/TriggerManager.h"
#include "script/VariableActions.h"
#include "tests/support/WarningCapture.h"

namespace {

/// Counts its tests; holds while its switch is on.
class SwitchCondition : public TriggerCondition {
public:
    // Both pointers may be null, which is what a clone gets; the condition then answers from its
    // stored field. The pointers are not described to the stream, so a condition read from a
    // record depends on that field alone.
    explicit SwitchCondition(bool* on = nullptr, int* tests = nullptr) : on_(on), tests_(tests) {}
    void describeFields(EntityStream& stream) override { stream.transferBool("Fixed", fixed, false, KindBool, 2); }
    String getName() override { return String("Switch"); }
    // The clone is a blank instance, not a copy: reading a record makes one from the registered
    // prototype and then fills in its fields.
    TriggerProperty* clone() override { return new SwitchCondition(); }
    bool test() override {
        // The count goes up whether or not the switch is on, so tests can tell "not asked" from
        // "asked and refused".
        if (tests_ != nullptr) ++*tests_;
        return on_ != nullptr ? *on_ : fixed;
    }

    bool fixed = false;

private:
    bool* on_;
    int* tests_;
};

/// Notes the World time of every test; never holds.
class TimedCondition : public TriggerCondition {
public:
    explicit TimedCondition(std::vector<float>* times) : times_(times) {}
    String getName() override { return String("Timed"); }
    TriggerProperty* clone() override { return new TimedCondition(nullptr); }
    bool test() override {
        if (times_ != nullptr) times_->push_back(theWorld->nextTickTime);
        // As it never holds, its trigger never fires and is never used up, which lets one trigger
        // be timed over many checks.
        return false;
    }

private:
    std::vector<float>* times_;
};

/// Holds while the speech event being evaluated is its event.
class SpeechCondition : public TriggerCondition {
public:
    // The spelling matters: the class declares nothing else about its event, so the mask of a
    // trigger that holds it can only come from this name.
    String getName() override { return String("Speech Occured"); }
    TriggerProperty* clone() override { return new SpeechCondition(); }
    // The manager keeps the line here only while the event is being handled; afterwards it is
    // empty and the condition fails.
    bool test() override { return theWorld->triggers.speechEvent == "hello"; }
};

/// A game window that notes the texts it shows and its closes; its pop-ups
/// close at once.
class EndRecordingWindow : public GameWindowRecord {
public:
    bool showTextPopup(const String&, const String& text) override {
        texts.push_back(text);
        // False says that no pop-up opened, so the action that showed the text has nothing to wait
        // for.
        return false;
    }
    void closeGame(std::int32_t result) override {
        ++closes;
        // The close is counted and then passed on, so whatever the base window does at a close
        // still happens.
        GameWindowRecord::closeGame(result);
    }
    std::vector<String> texts;
    int closes = 0;
};

/// Records its starts in a shared log; finishes at its first poll.
class LogAction : public TriggerAction {
public:
    explicit LogAction(std::string* log = nullptr, char mark = 'a') : log_(log), mark_(mark) {}
    String getName() override { return String("Log"); }
    TriggerProperty* clone() override { return new LogAction(); }
    void start() override {
        // Marks are appended in the order of the starts, so one string shows both which actions
        // ran and in what order.
        if (log_ != nullptr) *log_ += mark_;
    }

private:
    std::string* log_;
    char mark_;
};

/// Opens a text pop-up from its start, as Display World Text does in a live game.
class PopupAction : public TriggerAction {
public:
    String getName() override { return String("Popup"); }
    TriggerProperty* clone() override { return new PopupAction(); }
    // The flag is shared state, so a test using this action has to set it back to true.
    void start() override { textPopupClosed() = false; }
};

/// Clears the whole manager from its start, as leaving the mission does.
class ClearAction : public TriggerAction {
public:
    String getName() override { return String("Clear"); }
    TriggerProperty* clone() override { return new ClearAction(); }
    // The trigger that owns this action is among those removed, so the pass that called the start
    // must not go on with it or with its neighbours.
    void start() override { theWorld->triggers.clear(); }
};

/// Says the line "hello" from its start: its own trigger's event.
class SpeakAction : public TriggerAction {
public:
    explicit SpeakAction(std::string* log = nullptr) : log_(log) {}
    String getName() override { return String("Speak"); }
    TriggerProperty* clone() override { return new SpeakAction(); }
    void start() override {
        // The mark is written before the event is raised, so it stands ahead of whatever the
        // nested pass logs.
        if (log_ != nullptr) *log_ += 's';
        theWorld->triggers.fireSpeechEvent("hello");
    }

private:
    std::string* log_;
};

class TriggerManagerTest : public testing::Test {
protected:
    TriggerManagerTest() {
        registerTriggerProperties();
        // The tests put their units under player 1, so there must be at least two players.
        world->resizePlayers(2);
    }

    // Takes conditions and actions in one list; the trigger sorts them itself. The mask is
    // computed once the properties are in, since it depends on the conditions. The manager owns
    // the trigger from then on, so the returned pointer is good only until the trigger is
    // finished, cleared or replaced.
    Trigger* add(const char* name, std::vector<TriggerProperty*> properties, bool repeat = false) {
        auto* trigger = new Trigger();
        trigger->name = name;
        trigger->repeat = repeat;
        for (TriggerProperty* p : properties) trigger->addProperty(p);
        trigger->computeEventMask();
        manager().add(trigger);
        return trigger;
    }

    static ActionWait* wait(int seconds, bool blocking) {
        auto* w = new ActionWait();
        w->duration = seconds;
        w->setBlocking(blocking);
        return w;
    }

    TriggerManager& manager() { return world->triggers; }

    /// One tick: the clock moves on by a tick, then the per-tick pass.
    void tick() {
        // The clock moves before the pass, so the first pass sees the start time plus one tick and
        // not the start time itself.
        world->nextTickTime += world->tickLength;
        manager().update();
    }

    worldtest::ScopedWorld world;
};

TEST_F(TriggerManagerTest, aTriggerWithoutConditionsFiresOnlyWhenForced) {
    std::string log;
    // It repeats, so a second firing would be possible: 40 ticks of 0.07 s are 2.8 s, well past
    // the default interval of a second.
    Trigger* t = add("plain", {new LogAction(&log)}, true);
    for (int i = 0; i < 40; ++i) tick();
    EXPECT_EQ(log, "");
    t->forceFire = true;
    for (int i = 0; i < 40; ++i) tick();
    EXPECT_EQ(log, "a") << "forced once";
    // The manager takes the flag down when it fires the trigger; left up, it would force another
    // firing at a later check.
    EXPECT_FALSE(t->forceFire);
}

TEST_F(TriggerManagerTest, theFirstPassTestsEveryTickTriggerThenEachAtItsInterval) {
    for (float interval : {1.0f, 3.0f, 0.5f}) {
        manager().clear();
        // The clock is put back for each interval, so the first test always falls at 0.0001 + 0.07
        // = 0.0701.
        world->nextTickTime = 0.0001f;
        std::vector<float> tested;
        add("t", {new TimedCondition(&tested)})->checkInterval = interval;
        // 200 ticks are 14 s. Even at an interval of 3 s, which 43 ticks are needed to pass, that
        // leaves room for five tests.
        for (int i = 0; i < 200; ++i) tick();
        ASSERT_GE(tested.size(), 3u) << interval;
        EXPECT_FLOAT_EQ(tested[0], 0.0701f) << "the first pass tests it";
        for (std::size_t k = 1; k < tested.size(); ++k) {
            // Once the interval has passed, at the first tick after it.
            const float gap = tested[k] - tested[k - 1];
            // A check can come no sooner than the interval and less than one tick late; the 0.0001
            // only absorbs float rounding. An interval of 1 s is therefore met after 15 ticks, at
            // 1.05 s.
            EXPECT_GT(gap, interval - 0.0001f) << interval;
            EXPECT_LT(gap, interval + world->tickLength + 0.0001f) << interval;
        }
    }
}

TEST_F(TriggerManagerTest, aBlockingWaitHoldsTheActionsAfterIt) {
    for (bool blocking : {false, true}) {
        manager().clear();
        std::string log;
        bool on = true;
        add("t", {new SwitchCondition(&on), wait(2, blocking), new LogAction(&log)});
        // One pass starts the wait and, if it doesn't block, the action behind it as well.
        tick();
        EXPECT_EQ(log, blocking ? "" : "a") << blocking;
        // 21 ticks in all are 1.47 s, still short of the two seconds.
        for (int i = 0; i < 20; ++i) tick();
        EXPECT_EQ(log, blocking ? "" : "a") << "the wait runs at least its duration";
        // 61 ticks in all are 4.27 s, past the wait, so the action has run and the trigger is gone
        // in both variants.
        for (int i = 0; i < 40; ++i) tick();
        EXPECT_EQ(log, "a");
        EXPECT_TRUE(manager().getTriggers().empty()) << "a finished trigger is deleted";
    }
}

TEST_F(TriggerManagerTest, repeatsCountInTheEventPassButNotInTheTickPass) {
    bool on = true;
    std::string log;
    Trigger* ticking = add("tick", {new SwitchCondition(&on), new LogAction(&log, 't')}, true);
    Trigger* speaking = add("speech", {new SpeechCondition(), new LogAction(&log, 's')}, true);
    // The speech condition alone decides the mask, so the plain ticks below leave this trigger
    // out.
    EXPECT_EQ(speaking->eventMask, TriggerEventSpeech);
    tick();
    // The first tick starts the action and the second finds it finished, which completes the
    // trigger without a second firing.
    tick();
    EXPECT_EQ(ticking->fireCount, 0) << "a completion in the tick pass resets the count";
    EXPECT_EQ(log, "t");
    // The next firing waits for the next check, a second after the last.
    for (int i = 0; i < 16; ++i) tick();
    EXPECT_EQ(log, "tt");

    // A round takes two events: one starts the action, the next finds it finished and counts it.
    // Four events therefore give a count of two. The clock moves on by a second each time, so
    // neither the interval nor the action's finish stands in the way.
    world->nextTickTime += 1.0f;
    manager().fireSpeechEvent("hello");
    world->nextTickTime += 1.0f;
    manager().fireSpeechEvent("hello");
    EXPECT_EQ(speaking->fireCount, 1);
    world->nextTickTime += 1.0f;
    manager().fireSpeechEvent("hello");
    world->nextTickTime += 1.0f;
    manager().fireSpeechEvent("hello");
    EXPECT_EQ(speaking->fireCount, 2);
    EXPECT_EQ(log.find('s'), 2u);
    // The line is cleared when its event is over, or the condition would go on holding in later
    // passes.
    EXPECT_TRUE(manager().speechEvent.empty());
}

TEST_F(TriggerManagerTest, eventConditionsAreTestedOnlyAtTheirEvent) {
    int tests = 0;
    bool on = true;
    std::string log;
    // The order of the conditions matters: the speech condition comes first, so the counter behind
    // it shows whether the manager went past a condition that failed.
    add("speech", {new SpeechCondition(), new SwitchCondition(&on, &tests), new LogAction(&log)});
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_EQ(tests, 0);
    manager().fireSpeechEvent("other");
    EXPECT_EQ(tests, 0) << "the event condition fails first";
    on = false;
    // Now the event fits and the switch is asked, but it refuses, so the count rises while nothing
    // is logged.
    manager().fireSpeechEvent("hello");
    EXPECT_EQ(tests, 1);
    EXPECT_EQ(log, "");
    on = true;
    manager().fireSpeechEvent("hello");
    EXPECT_EQ(log, "a");
    manager().fireSkillUseEvent(EntityHandle(), EntityHandle(), "lockpick");
    tick();
    manager().fireSpeechEvent("hello");
    // The list is checked only after the skill event, the tick and the last line, so this does not
    // say which of them finished the trigger.
    EXPECT_TRUE(manager().getTriggers().empty());
}

TEST_F(TriggerManagerTest, aFinishedTriggerStaysInertInMultiplayerUntilResetAll) {
    world->multiplayer = 1;
    bool on = true;
    std::string log;
    add("once", {new SwitchCondition(&on), new LogAction(&log)});
    for (int i = 0; i < 40; ++i) tick();
    EXPECT_EQ(log, "a");
    // In a single game the finished trigger would have been deleted; here it stays listed but does
    // not fire again, until the reset makes it ready for a second run.
    EXPECT_EQ(manager().getTriggers().size(), 1u);
    manager().resetAll();
    for (int i = 0; i < 40; ++i) tick();
    EXPECT_EQ(log, "aa");
    world->multiplayer = 0;
}

TEST_F(TriggerManagerTest, aDialogueOrPopUpHoldsTickPassesAtTheFirstAction) {
    GameWindowRecord window;
    world->handler = &window;
    bool on = true;
    std::string log;
    add("t", {new SwitchCondition(&on), new LogAction(&log, '1'), new LogAction(&log, '2')});
    // The pop-up stands open before the first tick, so every pass up to the close begins on hold.
    // The first action still starts; the hold takes effect between it and the next one.
    textPopupClosed() = false;
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(log, "1");
    textPopupClosed() = true;
    // The pop-up is closed and the speech window opened in its place, which shows that either one
    // is enough to hold the actions.
    window.speechWindowOpen = true;
    tick();
    EXPECT_EQ(log, "1");
    window.speechWindowOpen = false;
    tick();
    EXPECT_EQ(log, "12");
    world->handler = nullptr;
}

// A pop-up that an action opens shows in the live game only: the rest of that
// pass runs as in the replay, which opens none; the next pass holds.
TEST_F(TriggerManagerTest, aPopupOpenedWithinAPassHoldsOnlyTheNextPass) {
    GameWindowRecord window;
    world->handler = &window;
    bool on = true;
    std::string log;
    // The pop-up opens midway through this trigger, with one action still to come here and two
    // more in the next trigger.
    add("t", {new SwitchCondition(&on), new PopupAction(), new LogAction(&log, '1')});
    add("u", {new SwitchCondition(&on), new LogAction(&log, '2'), new LogAction(&log, '3')});
    tick();
    EXPECT_EQ(log, "123");
    // This trigger is added while the pop-up is open, so it starts its first action and is held
    // before '5'. The state is thus taken once, when a pass begins, and not asked again after each
    // action.
    add("v", {new SwitchCondition(&on), new LogAction(&log, '4'), new LogAction(&log, '5')});
    tick();
    EXPECT_EQ(log, "1234") << "the pop-up stood open when the pass began";
    textPopupClosed() = true;
    world->handler = nullptr;
}

TEST_F(TriggerManagerTest, anOpenWindowHoldsNoPassInAMultiplayerGameOrAReplay) {
    GameWindowRecord window;
    world->handler = &window;
    bool on = true;
    std::string log;
    add("t", {new SwitchCondition(&on), new LogAction(&log, '1'), new LogAction(&log, '2')});
    // Both reasons to hold are up at once, and neither may count in the two modes below.
    window.speechWindowOpen = true;
    textPopupClosed() = false;
    world->multiplayer = 1;
    tick();
    tick();
    world->multiplayer = 0;
    EXPECT_EQ(log, "12") << "only one machine sees the window";
    // The first trigger is used up, and in a multiplayer game it stays without firing, so the
    // replay needs a fresh one.
    add("u", {new SwitchCondition(&on), new LogAction(&log, '3'), new LogAction(&log, '4')});
    world->replaying = true;
    tick();
    tick();
    world->replaying = false;
    EXPECT_EQ(log, "1234") << "the replay has no reader";
    textPopupClosed() = true;
    world->handler = nullptr;
}

TEST_F(TriggerManagerTest, anEmptyListOpensTheExitGridsAndStartsTheExitCheckOnce) {
    tick();
    EXPECT_EQ(world->exitGridsOn, 1) << "without a game window too";
    // Set back by hand so that the next tick has to open the grids again, this time with a window
    // present.
    world->exitGridsOn = 0;
    GameWindowRecord window;
    world->handler = &window;
    tick();
    EXPECT_EQ(world->exitGridsOn, 1);
    EXPECT_EQ(window.encounterTimer.period, 1000u);
    EXPECT_EQ(window.encounterTimer.repeat, 1);
    // A restart would move the due time on by a tick, so an unchanged value shows that the running
    // timer was left alone.
    const std::int64_t due = window.encounterTimer.due;
    tick();
    EXPECT_EQ(window.encounterTimer.due, due) << "a running timer is not started again";
    // The timer belongs to a window that is local to this test, so it is stopped and the handler
    // cleared before the window goes.
    window.encounterTimer.stop();
    world->handler = nullptr;
}

TEST_F(TriggerManagerTest, theDeathTriggerIsAddedOnceForADeadHumanMainCharacter) {
    worldtest::TestUnit* dude = worldtest::TestUnit::create(Vector3(1.0f, 0.0f, 1.0f));
    world->players[1].controlType = Player::Human;
    worldtest::give(*world, dude, 1);
    dude->alive = true;
    bool on = false;
    // This trigger never fires; it only keeps the list from being empty, because with an empty
    // list and no window the pass ends before the death check.
    add("waiting", {new SwitchCondition(&on)});
    tick();
    EXPECT_EQ(manager().getTriggers().size(), 1u) << "alive";
    dude->alive = false;
    // The character is already dead here, so the mode is the only thing keeping the death trigger
    // away.
    world->multiplayer = 1;
    tick();
    EXPECT_EQ(manager().getTriggers().size(), 1u) << "never in multiplayer";
    world->multiplayer = 0;
    // The text key is normally picked before the first tick. It is fixed here so that the words
    // shown are known.
    deathText = "failure03";
    world->speechTexts.insert(String("failure03"), String("You fell."));
    missionOutcome().clear();
    EndRecordingWindow window;
    world->handler = &window;
    tick();
    ASSERT_EQ(manager().getTriggers().size(), 2u);
    // The new trigger is added behind the waiting one, so it stands at index 1.
    Trigger* death = manager().getTriggers()[1];
    EXPECT_STREQ(death->name.c_str(), TriggerManager::kDeathTriggerName);
    EXPECT_TRUE(death->active);
    EXPECT_EQ(death->actions.size(), 4u);
    // Wait 3 s, show the text, wait 1 s, end the mission.
    int ticks = 0;
    // The bound of 200 ticks, 14 s of game time, turns a mission that never ends into a failed
    // check instead of an endless loop.
    while (window.closes == 0 && ticks < 200) {
        tick();
        ++ticks;
    }
    // The two waits add up to four seconds, and neither may be cut short. The window opens no
    // pop-up, so the text adds no wait of its own.
    EXPECT_GT(static_cast<float>(ticks) * world->tickLength, 4.0f);
    EXPECT_EQ(window.texts, (std::vector<String>{"You fell."}));
    EXPECT_EQ(window.closes, 1);
    EXPECT_TRUE(missionOutcome().dead);
    missionOutcome().clear();
    // Finished and deleted, it is made again while the character stays dead: one at a time.
    std::size_t most = 0;
    // 50 ticks are 3.5 s, enough to see the trigger made again. The count is taken after each
    // tick, so even a brief pair would show.
    for (int i = 0; i < 50; ++i) {
        tick();
        std::size_t deaths = 0;
        for (Trigger* t : manager().getTriggers()) deaths += t->name == TriggerManager::kDeathTriggerName ? 1 : 0;
        most = std::max(most, deaths);
    }
    EXPECT_EQ(most, 1u);
    world->handler = nullptr;
}

// The leader falling while others of the squad stand is no failure; the last
// member falling is.
TEST_F(TriggerManagerTest, theDeathTriggerWaitsForTheLastLivingMemberOfTheSquad) {
    world->players[1].controlType = Player::Human;
    worldtest::TestUnit* leader = worldtest::TestUnit::create(Vector3(1.0f, 0.0f, 1.0f));
    worldtest::TestUnit* second = worldtest::TestUnit::create(Vector3(2.0f, 0.0f, 1.0f));
    worldtest::give(*world, leader, 1);
    worldtest::give(*world, second, 1);
    bool on = false;
    add("waiting", {new SwitchCondition(&on)});
    struct Case {
        const char* name;
        bool leaderAlive;
        bool secondAlive;
        // The case that expects the trigger has to come last: once added, it stays for more than
        // four seconds of waits, and a later case would still find it.
        bool deathTrigger;
    } const cases[] = {
        {"all alive", true, true, false},
        {"the leader fell", false, true, false},
        {"only the leader stands", true, false, false},
        {"everyone fell", false, false, true},
    };
    for (const Case& c : cases) {
        // Both flags are set in each round, so a unit that fell in one case can stand again in the
        // next.
        leader->alive = c.leaderAlive;
        second->alive = c.secondAlive;
        tick();
        bool found = false;
        for (Trigger* t : manager().getTriggers()) found = found || t->name == TriggerManager::kDeathTriggerName;
        EXPECT_EQ(found, c.deathTrigger) << c.name;
    }
}

TEST_F(TriggerManagerTest, anEmptyListWithoutAGameWindowEndsThePassBeforeTheDeathCheck) {
    worldtest::TestUnit* dude = worldtest::TestUnit::create(Vector3(1.0f, 0.0f, 1.0f));
    world->players[1].controlType = Player::Human;
    worldtest::give(*world, dude, 1);
    dude->alive = false;
    // The character is dead and the game is not multiplayer, yet nothing is added: an empty list
    // without a window ends the pass early.
    tick();
    EXPECT_TRUE(manager().getTriggers().empty());
    GameWindowRecord window;
    world->handler = &window;
    // With a window the same empty list goes on to the death check. On the way it starts the exit
    // timer, which is why the timer is stopped below.
    tick();
    ASSERT_EQ(manager().getTriggers().size(), 1u);
    EXPECT_STREQ(manager().getTriggers()[0]->name.c_str(), TriggerManager::kDeathTriggerName);
    window.encounterTimer.stop();
    world->handler = nullptr;
}

TEST_F(TriggerManagerTest, beforeFirstTickRunsOnlyItsOwnTriggersWhateverTheirCase) {
    world->multiplayer = 1;
    std::string log;
    // The name is matched without regard to case. The trigger has no conditions, so it is set
    // active by hand to make its action due.
    add("BEFORE_FIRST_TICK", {new LogAction(&log, 'b')})->active = true;
    add("other", {new LogAction(&log, 'o')})->active = true;
    manager().beforeFirstTick();
    EXPECT_EQ(log, "b");
    // The same call also picks the death text, one of four keys, whatever triggers are listed.
    const std::string text = deathText.c_str();
    EXPECT_TRUE(text == "failure01" || text == "failure02" || text == "failure03" || text == "failure04") << text;
    // Its action finishes only at a later step: the next pass completes it.
    world->nextTickTime += 0.07f;
    manager().beforeFirstTick();
    ASSERT_EQ(manager().getTriggers().size(), 1u) << "completed, it is deleted even in multiplayer";
    EXPECT_STREQ(manager().getTriggers()[0]->name.c_str(), "other");
    world->multiplayer = 0;
}

TEST_F(TriggerManagerTest, theDeathTextFollowsTheGamesSeedNotTheCalendar) {
    // Every peer and every replay of a game shares its seed, never its clock.
    const struct {
        std::int32_t seed;
        // The table fixes which text belongs to a seed. Seeds 0 and 4 give different texts, so the
        // choice is not simply the seed's remainder by four.
        const char* text;
    } cases[] = {{0, "failure04"}, {2, "failure01"}, {4, "failure02"}, {7, "failure03"}};
    for (const auto& c : cases) {
        world->baseSeed = c.seed;
        // The generator's state is noted before the call and compared after it. A draw from it
        // would shift all later random results of the game.
        const std::uint32_t generator = world->getRandom().seed;
        manager().beforeFirstTick();
        EXPECT_STREQ(deathText.c_str(), c.text) << c.seed;
        EXPECT_EQ(world->getRandom().seed, generator) << "the game's generator stays put";
    }
    world->baseSeed = 0;
}

TEST_F(TriggerManagerTest, aResumedGameLeavesItsPendingBeforeFirstTickTriggersToTheTicks) {
    std::string log;
    add("before_first_tick", {new LogAction(&log, 'b')})->active = true;
    // With true for a resumed game the trigger is neither run nor removed, though it is active; it
    // stays in the list for the ordinary ticks.
    manager().beforeFirstTick(true);
    EXPECT_EQ(log, "");
    EXPECT_EQ(manager().getTriggers().size(), 1u);
}

TEST_F(TriggerManagerTest, anActionThatClearsTheManagerEndsEveryPassCleanly) {
    std::string log;
    bool on = true;
    // The clear comes between the condition and a further action, so both the rest of this trigger
    // and the whole next one must be dropped. Any mark in the log means the pass went on after its
    // list was emptied.
    add("first", {new SwitchCondition(&on), new ClearAction(), new LogAction(&log, 'x')});
    add("second", {new SwitchCondition(&on), new LogAction(&log, 'y')});
    tick();
    EXPECT_TRUE(manager().getTriggers().empty());
    EXPECT_EQ(log, "");
    // New triggers in the same manager show that it still works after a clear; this time the clear
    // happens inside an event pass.
    add("speech", {new SpeechCondition(), new ClearAction(), new LogAction(&log, 'z')});
    add("after", {new SpeechCondition(), new LogAction(&log, 'w')});
    manager().fireSpeechEvent("hello");
    EXPECT_TRUE(manager().getTriggers().empty());
    EXPECT_EQ(log, "");
    // The third pass is the one before the first tick. Both triggers carry its name, so the second
    // would run if the clear did not end the pass.
    add("before_first_tick", {new ClearAction()})->active = true;
    add("before_first_tick", {new LogAction(&log, 'v')})->active = true;
    manager().beforeFirstTick();
    EXPECT_EQ(log, "");
}

// A line spoken by a trigger's own action raises that trigger's event: the
// nested pass leaves the trigger being evaluated alone.
TEST_F(TriggerManagerTest, aTriggerThatRaisesItsOwnEventRunsOnceWithoutRecursing) {
    std::string log;
    add("echo", {new SpeechCondition(), new SpeakAction(&log), new LogAction(&log, 'a')}, true);
    add("listener", {new SpeechCondition(), new LogAction(&log, 'b')}, true);
    // The echo logs 's' and raises the event again. The nested pass skips the echo and starts the
    // listener, 'b'; back in the echo, 'a' follows. The outer pass then reaches the listener,
    // which is already running and isn't started anew.
    manager().fireSpeechEvent("hello");
    EXPECT_EQ(log, "sba") << "the echo speaks once; the listener, still running, starts once";
    EXPECT_EQ(manager().getTriggers().size(), 2u);
}

// A nested event pass deletes a trigger before the one running: the outer
// pass must still reach every trigger after it.
TEST_F(TriggerManagerTest, aNestedPassThatDeletesAnEarlierTriggerSkipsNoLaterOne) {
    std::string log;
    bool on = true;
    // This one listens for speech only, so the tick leaves it alone and its 'a' can come only from
    // the speaker's nested event.
    add("once", {new SpeechCondition(), new LogAction(&log, 'a')});
    add("speaker", {new SwitchCondition(&on), new SpeakAction(&log)});
    add("last", {new SwitchCondition(&on), new LogAction(&log, 'c')});
    tick();
    // The 's' is the speaker's, the 'a' comes from the nested pass, and the 'c' shows that the
    // outer pass carried on to the last trigger.
    EXPECT_EQ(log, "sac");
    for (int i = 0; i < 40; ++i) tick();
    EXPECT_EQ(log, "sac") << "each once";
    EXPECT_TRUE(manager().getTriggers().empty());
}

// Clearing or resetting outside a pass leaves nothing stale for the next one.
TEST_F(TriggerManagerTest, aResetOutsideAPassStopsNoLaterEventPass) {
    std::string log;
    add("x", {new SpeechCondition(), new LogAction(&log, 'x')}, true);
    add("y", {new SpeechCondition(), new LogAction(&log, 'y')}, true);
    // No pass is running that would have to be stopped. A stop flag left up by this call would end
    // the next event pass before both triggers had run.
    manager().resetAll();
    EXPECT_FALSE(manager().aborted);
    manager().fireSpeechEvent("hello");
    EXPECT_EQ(log, "xy");
}

TEST_F(TriggerManagerTest, onlyTheLatestSpeechEventsAreKept) {
    for (int i = 0; i < 100; ++i) {
        String line;
        line.format("line %d", i);
        manager().fireSpeechEvent(line);
    }
    ASSERT_EQ(manager().firedSpeechEvents().size(), TriggerManager::kFiredSpeechEventsKept);
    EXPECT_STREQ(manager().firedSpeechEvents().back().c_str(), "line 99");
    EXPECT_STREQ(manager().firedSpeechEvents().front().c_str(), "line 36");
}

// ---- Records -----------------------------------------------------------------------------

std::string bytesOf(const Ref<StringFile>& file) { return std::string(file->text().c_str(), file->text().length()); }

/// A "<Trigger>" record of a version, with no properties or with the two lists given.
std::string triggerRecord(const char* version, bool repeat, const std::string& properties = std::string(8, '\0')) {
    // Writes the fields in the order the reader expects: header, name, check interval, next check
    // time, active, and then what the version adds. The default properties are eight zero bytes,
    // two counts of four bytes for two empty lists.
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        StreamHeader(String("<Trigger>"), std::atoi(version)).write(out);
        out.writeString("door");
        out.writeFloat(2.5f);
        out.writeFloat(7.0f);
        out.writeByte(1);
        // Versions 0 and 1 have no repeat byte, so a reader must not take one from them or all
        // that follows shifts.
        if (std::atoi(version) >= 2) out.writeByte(repeat ? 1 : 0);
        // Version 3 alone carries one more string, which the reader has to consume and throw away.
        if (std::atoi(version) == 3) out.writeString("dropped text");
    }
    return bytesOf(file) + properties;
}

// The trigger is returned even when the read failed, with whatever it took in by then, so a caller
// that cares must pass the flag.
std::unique_ptr<Trigger> readTrigger(const std::string& bytes, bool* ok = nullptr) {
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream in(true, file.get());
    in.seek(0);
    auto trigger = std::make_unique<Trigger>();
    const bool read = trigger->read(in);
    if (ok != nullptr) *ok = read;
    return trigger;
}

TEST_F(TriggerManagerTest, triggerRecordsOfEveryVersionRead) {
    const struct {
        const char* version;
        bool repeatWritten;
        bool repeatRead;
    } cases[] = {{"0", true, false}, {"1", true, false}, {"2", true, true},  {"3", true, true},
                 {"4", true, true},  {"5", true, true},  {"4", false, false}};
    for (const auto& c : cases) {
        bool ok = false;
        auto trigger = readTrigger(triggerRecord(c.version, c.repeatWritten), &ok);
        EXPECT_TRUE(ok) << c.version;
        EXPECT_STREQ(trigger->name.c_str(), "door") << c.version;
        EXPECT_EQ(trigger->checkInterval, 2.5f) << c.version;
        EXPECT_EQ(trigger->nextCheckTime, 7.0f) << c.version;
        EXPECT_TRUE(trigger->active) << c.version;
        EXPECT_EQ(trigger->repeat, c.repeatRead) << c.version;
        // The mask is not part of the record. It is worked out on reading, and a trigger without
        // conditions is given to the tick pass.
        EXPECT_EQ(trigger->eventMask, TriggerEventTick) << c.version;
    }
    // The flag starts as true, so the false below must come from the read itself.
    bool ok = true;
    std::string wrongTag = triggerRecord("4", false);
    // This turns "<Trigger>" into "<trigger>": the tag is compared with its case.
    wrongTag[1] = 't';
    readTrigger(wrongTag, &ok);
    EXPECT_FALSE(ok);
    const std::string whole = triggerRecord("4", true);
    // The record ends in two counts of four bytes. One byte less cuts the second count short and
    // five less the first, while 12 bytes are just the header: nine for the tag, one for the
    // version and a zero after each.
    for (std::size_t cut : {whole.size() - 1, whole.size() - 5, std::size_t{12}}) {
        readTrigger(whole.substr(0, cut), &ok);
        EXPECT_FALSE(ok) << cut;
    }
    // A property count the bytes left cannot hold reads nothing more.
    readTrigger(triggerRecord("4", false, std::string("\xFF\xFF\x00\x00", 4) + std::string(4, '\0')), &ok);
    EXPECT_FALSE(ok);
}

TEST_F(TriggerManagerTest, aWrittenListReadsBackWithItsPropertiesSortedByKind) {
    auto* setVariable = new ActionSetVariable();
    setVariable->variable = "door";
    setVariable->value = "open";
    // The two actions go in first and the condition is added after them, so the lists below also
    // check that the properties are sorted by kind.
    Trigger* t = add("written", {wait(4, true), setVariable}, true);
    t->checkInterval = 0.5f;
    auto* condition = new SwitchCondition();
    condition->fixed = true;
    // A property is made by name from its registered prototype, so without this the reader would
    // not know "Switch".
    registerTriggerProperty(new SwitchCondition());
    t->addProperty(condition);
    add("second", {});
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        ASSERT_TRUE(manager().write(out));
    }
    const std::string bytes = bytesOf(file);

    TriggerManager read;
    // The same file was just written and stands at its end, so it has to go back to the start
    // before it is read.
    file->seek(0);
    BIStream in(true, file.get());
    ASSERT_TRUE(read.read(in));
    ASSERT_EQ(read.getTriggers().size(), 2u);
    Trigger* copy = read.getTriggers()[0];
    EXPECT_STREQ(copy->name.c_str(), "written");
    EXPECT_TRUE(copy->repeat);
    EXPECT_EQ(copy->checkInterval, 0.5f);
    ASSERT_EQ(copy->actions.size(), 2u);
    ASSERT_EQ(copy->conditions.size(), 1u);
    EXPECT_EQ(dynamic_cast<ActionWait*>(copy->actions[0].get())->duration, 4);
    EXPECT_TRUE(copy->actions[0]->isBlocking());
    EXPECT_STREQ(dynamic_cast<ActionSetVariable*>(copy->actions[1].get())->value.c_str(), "open");
    EXPECT_TRUE(dynamic_cast<SwitchCondition*>(copy->conditions[0].get())->fixed);

    // Written again, the same bytes; a clone is equal and independent.
    Ref<StringFile> again = makeRef<StringFile>();
    {
        BOStream out(true, again.get());
        ASSERT_TRUE(read.write(out));
    }
    // Equal bytes after a write, a read and another write mean that no stored field was lost or
    // changed on the way.
    EXPECT_EQ(bytesOf(again), bytes);
    std::unique_ptr<Trigger> clone(copy->clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->actions.size(), 2u);
    // The clone has to own actions of its own: with shared ones, running one trigger would change
    // the state of the other.
    EXPECT_NE(clone->actions[0].get(), copy->actions[0].get());

    // Reading into a list replaces it.
    file->seek(0);
    BIStream twice(true, file.get());
    ASSERT_TRUE(read.read(twice));
    // The list already held two triggers, so appending would give four.
    EXPECT_EQ(read.getTriggers().size(), 2u);
}

TEST_F(TriggerManagerTest, aDamagedListFailsAndKeepsWhatItRead) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        StreamHeader(String("<TriggerManager>"), 1).write(out);
        // The list announces two triggers, and the cases below deliver fewer than that whole.
        out.writeUInt(2);
    }
    const std::string head = bytesOf(file);
    const std::string record = triggerRecord("4", false);
    const struct {
        std::string bytes;
        // A trigger cut off midway still counts as kept, so the first case leaves two. Where the
        // second record is wholly absent, or the list's own tag is wrong, none is left.
        std::size_t kept;
    } cases[] = {
        {head + record + record.substr(0, record.size() - 3), 2},
        {head + record, 0},
        {std::string("<TriggerManageR>\0"
                     "1\0",
                     19) +
             std::string(4, '\0'),
         0},
    };
    for (const auto& c : cases) {
        TriggerManager manager;
        Ref<RamFile> in = makeRef<RamFile>();
        in->openReadOnly(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()));
        BIStream stream(true, in.get());
        stream.seek(0);
        EXPECT_FALSE(manager.read(stream));
        EXPECT_EQ(manager.getTriggers().size(), c.kept);
    }
}

// A damaged record must fail the stream: the mission's reader would read on
// mid-record and blame a later chunk.
TEST_F(TriggerManagerTest, aDamagedRecordFailsTheStreamItStandsIn) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        StreamHeader(String("<TriggerManager>"), 1).write(out);
        out.writeUInt(2);
    }
    const std::string head = bytesOf(file);
    const std::string record = triggerRecord("4", false);
    std::string wrongTag = record;
    // Only the tag of the second record is spoiled, so the reader is past a good one when it
    // fails.
    wrongTag[1] = 't';
    // A known property whose block is not one.
    const std::string badBlock = triggerRecord(
        "4", false,
        std::string("\x01\0\0\0", 4) + "Wait" + std::string(1, '\0') + "garbage, not a block" + std::string(4, '\0'));
    // The damage stands once in the last record and once in the first with a good one behind it,
    // so the error must not be covered up by reading on.
    for (const std::string& bytes : {head + record + wrongTag, head + badBlock + record}) {
        TriggerManager manager;
        Ref<RamFile> in = makeRef<RamFile>();
        in->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        BIStream stream(true, in.get());
        stream.seek(0);
        EXPECT_FALSE(manager.read(stream));
        // A false result alone is not enough, since the reader around this one goes by the state
        // of the stream.
        EXPECT_TRUE(stream.failed());
    }
}

// A saved game may hold the death trigger: its actions read back.
TEST_F(TriggerManagerTest, theDeathTriggerReadsBackWithItsFourActions) {
    Trigger* death = add(TriggerManager::kDeathTriggerName, {});
    addDeathSequence(*death);
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        ASSERT_TRUE(manager().write(out));
    }
    TriggerManager read;
    file->seek(0);
    BIStream in(true, file.get());
    ASSERT_TRUE(read.read(in));
    ASSERT_EQ(read.getTriggers().size(), 1u);
    const Trigger& back = *read.getTriggers()[0];
    ASSERT_EQ(back.actions.size(), 4u);
    EXPECT_NE(dynamic_cast<ActionDisplayWorldText*>(back.actions[1].get()), nullptr);
    // The ending is the last of the four actions. Its exit is checked by value because a lost
    // field would still leave an action of the right type.
    const auto* end = dynamic_cast<ActionEndMission*>(back.actions[3].get());
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(end->exitTo.c_str(), "Death Screen");
}

TEST_F(TriggerManagerTest, aDeathTriggerSavedDuringItsWaitEndsOnTheDeathScreenAfterTheReload) {
    Trigger* death = add(TriggerManager::kDeathTriggerName, {});
    // The trigger has no conditions to set it off, so it is made active by hand and its actions
    // run from the next tick.
    death->active = true;
    addDeathSequence(*death);
    tick();
    tick();
    ASSERT_TRUE(static_cast<ActionWait*>(death->actions[0].get())->started) << "the first wait runs";
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        ASSERT_TRUE(manager().write(out));
    }
    file->seek(0);
    BIStream in(true, file.get());
    // Reading replaces the manager's list, so the pointer to the death trigger must not be used
    // from here on.
    ASSERT_TRUE(manager().read(in));
    missionOutcome().clear();
    EndRecordingWindow window;
    world->handler = &window;
    // The window was set only after the reload, so its close comes from the trigger that was read
    // back. The bound keeps a lost wait from looping for ever.
    for (int ticks = 0; ticks < 200 && window.closes == 0; ++ticks) tick();
    EXPECT_EQ(window.closes, 1);
    EXPECT_TRUE(missionOutcome().dead);
    missionOutcome().clear();
    world->handler = nullptr;
}

TEST_F(TriggerManagerTest, unknownPropertiesAreSkippedWithAWarning) {
    testsupport::WarningCapture warnings;
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        StreamHeader(String("<Trigger>"), 4).write(out);
        out.writeString("t");
        out.writeFloat(1.0f);
        out.writeFloat(0.0f);
        out.writeByte(0);
        out.writeByte(0);
        // The count covers both properties, the unknown one too; the reader has to step over the
        // latter to reach the second.
        out.writeUInt(2);
        ActionWait known;
        known.duration = 9;
        ActionWait stranger;
        out.writeString("Summon Dragons");
        // The block itself is a valid one and only the name before it is unknown, so it can be
        // skipped by its own extent.
        stranger.writeStream(out, false);
        // This property comes after the unknown one on purpose: its duration reads back as 9 only
        // if the skip ended exactly where this one begins.
        writeTriggerProperty(out, known);
        out.writeUInt(0);
    }
    auto trigger = readTrigger(bytesOf(file));
    ASSERT_EQ(trigger->actions.size(), 1u);
    EXPECT_EQ(dynamic_cast<ActionWait*>(trigger->actions[0].get())->duration, 9);
    EXPECT_TRUE(warnings.contains("Summon Dragons"));
}

}  // namespace
