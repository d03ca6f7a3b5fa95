// The developer's live trigger and variable views over a running World: what
// they show, when they refresh, what a double click and an edit change, and
// that a multiplayer game or a replay is only watched.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/log/MessageLog.h"
#include "game/gui/widgets/tests/ToolbarFixture.h"
#include "game/world/CampaignServices.h"
#include "game/world/VariableSet.h"
#include "game/world/tests/WorldFixture.h"
#include "script/TriggerManager.h"
#include "script/VariableActions.h"
#include "script/WLiveTriggerMenu.h"
#include "tests/support/WarningCapture.h"

namespace {

using dialogtest::text;

// Rows that are not a WStdItem are skipped, so the size of the result can be smaller than the
// number of items in the list.
std::vector<std::string> liveTexts(const WListBox* list) {
    std::vector<std::string> texts;
    for (WListItem* item : list->items())
        if (auto* std = dynamic_cast<WStdItem*>(item)) texts.push_back(text(std->itemText()));
    return texts;
}

/// Holds while the speech being evaluated is "hello".
class LiveSpeechCondition : public TriggerCondition {
public:
    String getName() override { return String("Speech Occured"); }
    TriggerProperty* clone() override { return new LiveSpeechCondition(); }
    bool test() override { return theWorld->triggers.speechEvent == "hello"; }
};

class AlwaysCondition : public TriggerCondition {
public:
    String getName() override { return String("Always"); }
    TriggerProperty* clone() override { return new AlwaysCondition(); }
    bool test() override { return true; }
};

class CountingAction : public TriggerAction {
public:
    explicit CountingAction(int* runs = nullptr) : runs_(runs) {}
    String getName() override { return String("Counting"); }
    // A clone gets no counter, so runs of a copy are not counted; a test that counts has to put
    // its own instance into the trigger.
    TriggerProperty* clone() override { return new CountingAction(); }
    void start() override {
        if (runs_ != nullptr) ++*runs_;
    }

private:
    int* runs_;
};

class CampaignVariables : public CampaignServices {
public:
    // Hands out the address of the member itself, so what the views write is readable through set
    // and the pointer is good only while this object lives.
    VariableSet* variables() override { return &set; }
    VariableSet set;
};

class LiveViewsTest : public toolbartest::ToolbarTest {
protected:
    LiveViewsTest() {
        registerTriggerProperties();
        resetMessageLogForTests();
    }
    ~LiveViewsTest() override {
        // The body runs before the members are destroyed, so the global services stop pointing at
        // campaign while it still exists.
        CampaignServices::install(nullptr);
        resetMessageLogForTests();
    }

    // Builds a trigger and gives it to the World's manager. The event mask is computed once the
    // last property is in and before the manager sees the trigger. The returned pointer stays
    // usable only while the World keeps the trigger.
    Trigger* add(const char* name, std::vector<TriggerProperty*> properties, bool repeat = false) {
        auto* trigger = new Trigger();
        trigger->name = name;
        trigger->repeat = repeat;
        for (TriggerProperty* p : properties) trigger->addProperty(p);
        trigger->computeEventMask();
        world->triggers.add(trigger);
        return trigger;
    }
    // Moves World time on by one tick and runs the trigger pass alone, not the whole World step.
    // Time goes first, so the pass already sees the new tick.
    void worldTick() {
        world->nextTickTime += world->tickLength;
        world->triggers.update();
    }
    /// Three mission variables and two campaign ones.
    void fillVariables() {
        // The services are installed before anything is read through them. Calling this again in
        // the same test sets the same five names to their starting values, which the loop over
        // game kinds relies on.
        CampaignServices::install(&campaign);
        for (const char* name : {"a", "b", "c"}) world->variables.set(String(name), String(name) + String("1"));
        campaign.set.set(String("door"), String("shut"));
        campaign.set.set(String("gate"), String("open"));
    }

    worldtest::ScopedWorld world;
    CampaignVariables campaign;
    testsupport::WarningCapture warnings;
};

// Four matching events a second apart give a count of 2, not 4: a repeating trigger does not
// complete a run at every event.
TEST_F(LiveViewsTest, aTriggerShowsItsFireCountAndARunningOneItsMark) {
    Trigger* speaking = add("speech", {new LiveSpeechCondition(), new CountingAction()}, true);
    for (int i = 0; i < 4; ++i) {
        world->nextTickTime += 1.0f;
        world->triggers.fireSpeechEvent("hello");
    }
    ASSERT_EQ(speaking->fireCount, 2);
    auto* wait = new ActionWait();
    // The duration outlasts the single tick below, so the blocking wait is still running when the
    // view is built. That gives the running mark in front of the name and a count still at 0.
    wait->duration = 30;
    wait->setBlocking(true);
    add("waiting", {new AlwaysCondition(), wait});
    worldTick();
    auto* view = new WLiveTriggerMenu(&manager);
    EXPECT_EQ(liveTexts(view->listBox()), (std::vector<std::string>{"speech x 2", "*>>>waiting x 0"}));
    view->close(4);
}

TEST_F(LiveViewsTest, theListsFollowWorldTimeAndStandStillWhileItDoes) {
    fillVariables();
    add("first", {});
    // The menus are built at time 0, and the two additions below come after that, so they can show
    // up only through a refresh.
    world->nextTickTime = 0.0f;
    auto* triggers = new WLiveTriggerMenu(&manager);
    auto* vars = new WLiveVarMenu(&manager);
    add("second", {});
    world->variables.set(String("d"), String("new"));
    // The GUI ticks five times while World time stays at 0, which shows that the refresh is paced
    // by the World's clock and not by GUI ticks.
    for (int i = 0; i < 5; ++i) manager.tick();
    EXPECT_EQ(liveTexts(triggers->listBox()).size(), 1u) << "the World stood still";
    EXPECT_EQ(liveTexts(vars->variablesList()).size(), 5u);

    world->nextTickTime = 0.5f;
    manager.tick();
    EXPECT_EQ(liveTexts(triggers->listBox()).size(), 2u);
    EXPECT_EQ(liveTexts(vars->variablesList()).size(), 6u);
    add("third", {});
    // The last refresh was at 0.5, so at 1.4 only 0.9 seconds have passed and the third trigger
    // stays out; at 1.6 it is 1.1 seconds and the list is rebuilt.
    world->nextTickTime = 1.4f;
    manager.tick();
    EXPECT_EQ(liveTexts(triggers->listBox()).size(), 2u) << "the next refresh is a second later";
    world->nextTickTime = 1.6f;
    manager.tick();
    EXPECT_EQ(liveTexts(triggers->listBox()).size(), 3u);
    triggers->close(4);
    vars->close(4);
}

TEST_F(LiveViewsTest, missionVariablesComeBeforeCampaignOnesAndTheFourthEditsTheFirstCampaignVariable) {
    fillVariables();
    // The timers are parallel arrays, so one timer needs an entry in each of them at the same
    // index.
    world->timers.names.push_back(String("bomb"));
    // The view shows whole thousands and cuts the rest off: 2999 reads as 2, not 3.
    world->timers.times.push_back(2999);
    world->timers.countdown.push_back(0);
    world->timers.stopped.push_back(1);
    world->timers.shown.push_back(0);
    auto* view = new WLiveVarMenu(&manager);
    EXPECT_EQ(liveTexts(view->variablesList()),
              (std::vector<std::string>{"M a = a1", "M b = b1", "M c = c1", "C door = shut", "C gate = open"}));
    EXPECT_EQ(liveTexts(view->timersList()), (std::vector<std::string>{"bomb = 2"}));

    // With nothing selected an edit changes nothing.
    type(view->editBox(), "x");
    flush();
    EXPECT_EQ(text(campaign.set.get(String("door"))), "shut");
    EXPECT_EQ(text(world->variables.get(String("a"))), "a1");

    // Rows 0 to 2 are the mission variables, so row 3 is campaign variable 0, the door. An edit
    // that forgot to subtract the three mission rows would hit the wrong variable.
    click(view->variablesList()->itemAt(3));
    flush();
    EXPECT_EQ(text(view->editBox()->getText()), "shut");
    // Emptied first, so that the value expected below is the typed text alone and not joined to
    // the old one.
    view->editBox()->setText(String());
    type(view->editBox(), "ajar");
    flush();
    EXPECT_EQ(text(campaign.set.get(String("door"))), "ajar");
    EXPECT_TRUE(world->recordingStopped);
    EXPECT_EQ(text(world->variables.get(String("c"))), "c1");
    EXPECT_TRUE(warnings.contains("door"));
    view->close(4);
}

TEST_F(LiveViewsTest, aDoubleClickForcesTheTriggerAtItsNextCheckUnlessItIsGone) {
    int runs = 0;
    Trigger* plain = add("plain", {new CountingAction(&runs)});
    add("gone", {});
    auto* view = new WLiveTriggerMenu(&manager);
    // Triggers keep the order they were added in, so index 1 is the one named gone. Removing it
    // does not free it, which is why the test deletes it, while the view still lists its row.
    Trigger* gone = world->triggers.getTriggers()[1];
    world->triggers.remove(gone);
    delete gone;
    doubleClick(view->listBox()->itemAt(1));
    flush();
    EXPECT_EQ(warnings.count(), 0u) << "a trigger deleted since the refresh is left alone";

    doubleClick(view->listBox()->itemAt(0));
    flush();
    EXPECT_TRUE(plain->forceFire);
    EXPECT_TRUE(world->recordingStopped) << "the replay would play another game";
    EXPECT_EQ(runs, 0) << "nothing fires between ticks";
    EXPECT_TRUE(warnings.contains("plain"));
    // The double click only sets a flag, so several ticks are run to reach the trigger's next
    // check. The count of 1 also shows that a forced trigger that does not repeat runs once.
    for (int i = 0; i < 20; ++i) worldTick();
    EXPECT_EQ(runs, 1);
    view->close(4);
}

TEST_F(LiveViewsTest, aMultiplayerGameOrAReplayIsOnlyWatched) {
    struct Case {
        const char* name;
        std::uint8_t multiplayer;
        bool replaying;
    };
    for (const Case& c : {Case{"multiplayer", 1, false}, Case{"replay", 0, true}}) {
        SCOPED_TRACE(c.name);
        world->triggers.clear();
        // The log starts empty for each kind of game, so the counts below mean one message for the
        // refused double click and a second for the refused edit.
        resetMessageLogForTests();
        fillVariables();
        world->multiplayer = c.multiplayer;
        world->replaying = c.replaying;
        Trigger* plain = add("plain", {});
        auto* triggers = new WLiveTriggerMenu(&manager);
        doubleClick(triggers->listBox()->itemAt(0));
        flush();
        EXPECT_FALSE(plain->forceFire);
        EXPECT_EQ(messageLog().size(), 1u);

        auto* vars = new WLiveVarMenu(&manager);
        click(vars->variablesList()->itemAt(0));
        flush();
        vars->editBox()->setText(String());
        type(vars->editBox(), "changed");
        flush();
        EXPECT_EQ(text(world->variables.get(String("a"))), "a1");
        EXPECT_EQ(messageLog().size(), 2u);
        EXPECT_FALSE(world->recordingStopped);
        triggers->close(4);
        vars->close(4);
        // Lets go of the closed menus before the next pass clears the triggers they were listing.
        manager.flushDeletes();
        world->multiplayer = 0;
        world->replaying = false;
    }
}

}  // namespace
