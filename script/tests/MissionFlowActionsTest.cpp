// The objective, mission-flow and campaign actions: what each leaves in the
// World, the campaign record and the outcome, what it asks of the game
// window, their stored forms and the registry.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "common/Language.h"
#include "common/MissionOutcome.h"
#include "common/TriggerActionState.h"
#include "game/viewer/GameWindowRecord.h"
#include "game/world/tests/CampaignScope.h"
#include "script/CampaignActions.h"
#include "script/Conditions.h"
#include "script/MissionFlowActions.h"
#include "script/SpeechActions.h"
#include "script/Trigger.h"
#include "script/TriggerManager.h"
#include "script/tests/ActionFixture.h"
#include "script/tests/ScriptedGameWindow.h"

namespace {

using actiontest::ActionTest;
using actiontest::Figure;
using actiontest::kHuman;
using actiontest::ScriptedGameWindow;

/// A squad member with a sex and a count of the missions it was credited with.
class Member : public Figure {
public:
    static Member* create(bool male) {
        // Goes through the entity set-up instead of a bare new, so the member is a proper entity
        // of the World. The cast back is valid because the object handed in is a Member.
        auto* member = static_cast<Member*>(Entity::setUpNewEntity(new Member(), Entity::classType(), true));
        member->male = male;
        return member;
    }
    bool isMale() override { return male; }
    // Counts calls and ignores the argument, so a test can tell one credit from two.
    void onMissionComplete(std::int32_t) override { ++credited; }
    bool male = false;
    int credited = 0;
};

class MissionFlowActionsTest : public ActionTest {
protected:
    MissionFlowActionsTest() {
        // The outcome and the trigger action state are global, so they are reset on both sides of
        // a test; otherwise a pop-up left open or a mission left won would leak into the next one.
        missionOutcome() = MissionOutcome();
        resetTriggerActionState();
        makePlayers(3);
    }
    ~MissionFlowActionsTest() override {
        missionOutcome() = MissionOutcome();
        resetTriggerActionState();
    }

    /// The window becomes the World's game window.
    void open() { world->handler = &window; }

    ScriptedGameWindow window;
};

// ---- Registry and common behaviour ----------------------------------------------------------------

struct CommonCase {
    const char* name;
    // Makes a new action at each call, which the caller owns; the test builds more than one per
    // row.
    std::function<TriggerAction*()> make;
    const char* description;
    float poll;
};

// Takes each row through its name, description and poll interval, then through the two ways of
// copying: clone, which drops the values, and the stored form, which keeps them. A new action
// class belongs in this table and in the registry count at the end.
TEST_F(MissionFlowActionsTest, eachClassDescribesPollsClonesFreshAndReadsBackWhatItWrote) {
    const std::vector<CommonCase> cases{
        {"Add Objective",
         [] {
             auto* a = new ActionAddObjective();
             a->objective = "obj_a";
             a->popup = true;
             return a;
         },
         "Add Objective obj_a", 3.0f},
        {"Complete Objective",
         [] {
             auto* a = new ActionCompleteObjective();
             a->objective = "obj_b";
             return a;
         },
         "Complete Objective obj_b", 3.0f},
        {"Set Death Text",
         [] {
             auto* a = new ActionSetDeathText();
             a->textKey = "gone";
             return a;
         },
         "Set Death Text To 'gone'", 3.0f},
        {"End Mission",
         [] {
             auto* a = new ActionEndMission();
             a->exitTo = "Win Screen";
             return a;
         },
         "End Mission (Win Screen)", 3.0f},
        {"Goto Mission",
         [] {
             auto* a = new ActionGotoMission();
             a->missionKey = "town";
             return a;
         },
         "Goto Mission 'town'", 3.0f},
        {"Toggle Exit Grids",
         [] {
             auto* a = new ActionToggleExitGrids();
             a->exitGridsOn = true;
             return a;
         },
         "Turn Exit Grids 'On'", 3.0f},
        {"Set Click Speech",
         [] {
             auto* a = new ActionSetClickSpeech();
             a->unit = "guard";
             a->node = "hello";
             return a;
         },
         "Set Click Speech for unit 'guard' to 'hello'", 3.0f},
        {"Set Random Speech",
         [] {
             auto* a = new ActionSetRandomSpeech();
             a->unit = "guard";
             a->node = "idle";
             return a;
         },
         "Set Random Speech for unit 'guard' to 'idle'", 3.0f},
        {"Play Wav",
         [] {
             auto* a = new ActionPlayWav();
             a->file = "sounds/bell.wav";
             a->soundId = 7;
             a->unit = "bell";
             return a;
         },
         "Play Sound: sounds/bell.wav", 0.0f},
        {"Display World Text",
         [] {
             auto* a = new ActionDisplayWorldText();
             a->textKey = "brief";
             return a;
         },
         "Display Text brief", 0.0f},
        {"Add text to Debrief text list",
         [] {
             auto* a = new ActionAddDebriefText();
             a->key = "deb_a";
             // A negative position is legal and appears in the description unchanged.
             a->position = -4;
             return a;
         },
         "Add deb_a to Debrief list at position:-4", 0.0f},
        {"Display Debrief window and text", [] { return new ActionDisplayDebrief(); },
         "Display Debrief window and text", 0.0f},
        {"Play Bink Movie",
         [] {
             auto* a = new ActionPlayBink();
             a->titleKeys = "t1";
             // One string holds several movies, separated by semicolons; the description shows it
             // unsplit.
             a->movieFiles = "a.bik;b.bik";
             return a;
         },
         "Play Bink Movie: a.bik;b.bik", 0.0f},
        {"Modify RecruitPool list",
         [] {
             auto* a = new ActionRecruitPool();
             a->tag = "r1";
             return a;
         },
         "Modify recruits tagged r1 in the RecruitPool list", 0.0f},
        {"Add items to QuarterMaster list",
         [] {
             auto* a = new ActionQuarterMaster();
             a->tag = "q1";
             return a;
         },
         "Add items tagged q1 to QuarterMaster list", 0.0f},
        {"Set Mission State",
         [] {
             auto* a = new ActionSetMissionState();
             a->missionKey = "town";
             // The state is a number in the action and a word in the description: 1 reads as
             // UnCovered.
             a->state = 1;
             return a;
         },
         "Set Mission 'town' to 'UnCovered'", 3.0f},
        {"Open Mission",
         [] {
             auto* a = new ActionOpenMission();
             a->missionKey = "farm";
             return a;
         },
         "Open Mission 'farm'", 3.0f},
        {"Mission Complete",
         [] {
             auto* a = new ActionMissionComplete();
             a->missionKey = "farm";
             return a;
         },
         "Set Mission 'farm' to complete", 3.0f},
        {"Set Random Encounter Enable",
         [] {
             auto* a = new ActionSetRandomEncounterEnabled();
             a->encounter = "wolves";
             a->enabled = true;
             return a;
         },
         "Enable RandomEncounter 'wolves'", 3.0f},
    };
    for (const CommonCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TriggerAction> action(c.make());
        EXPECT_STREQ(action->getName().c_str(), c.name);
        EXPECT_STREQ(action->getDescription().c_str(), c.description);
        EXPECT_FLOAT_EQ(action->pollInterval(), c.poll);
        // clone acts as a factory for the class and does not copy the fields, so cloning the clone
        // must give the same description again.
        std::unique_ptr<TriggerProperty> fresh(action->clone());
        std::unique_ptr<TriggerAction> constructed(c.make());
        // A clone holds the construction values: its description is a new action's.
        std::unique_ptr<TriggerProperty> blank(fresh->clone());
        EXPECT_STREQ(fresh->getDescription().c_str(), blank->getDescription().c_str());
        // Unlike clone, this copies by writing the action and reading it back, so a field missing
        // from either side would change the description compared below.
        std::unique_ptr<TriggerProperty> copy(cloneTriggerProperty(*action));
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy->getDescription().c_str(), c.description) << "the stored form keeps every field";
        // The registry knows the name, so a trigger file gives the class back.
        bool registered = false;
        for (const auto& prototype : triggerPropertyRegistry()) registered |= prototype->getName() == c.name;
        EXPECT_TRUE(registered);
    }
    // A set drops duplicates, so two classes sharing a name make it smaller than the registry.
    // Names must be unique because a stored trigger finds its class by name.
    std::set<std::string> names;
    for (const auto& prototype : triggerPropertyRegistry()) names.insert(prototype->getName().c_str());
    EXPECT_EQ(names.size(), triggerPropertyRegistry().size()) << "every registry name is unique";
    // The exact total has to be changed whenever a property class is added to the registry or
    // taken out of it.
    EXPECT_EQ(triggerPropertyRegistry().size(), 81u);
}

TEST_F(MissionFlowActionsTest, theImmediateActionsFinishAtTheTickAfterTheirStart) {
    open();
    ActionAddObjective add;
    world->nextTickTime = 5.0f;
    // The first step only starts the action and notes that it ran; the answer turns true once
    // World time has moved on by one tick.
    EXPECT_FALSE(add.step()) << "never in the step that starts it";
    world->nextTickTime += world->tickLength;
    EXPECT_TRUE(add.step());
    ActionEndMission end;
    end.exitTo = "World Map";
    // Time now stands one tick later than for the first action, yet the result is again false: the
    // wait counts from this action's own start.
    EXPECT_FALSE(end.step());
    world->nextTickTime += world->tickLength;
    EXPECT_TRUE(end.step());
}

// ---- End Mission --------------------------------------------------------------------------------

struct EndCase {
    // One row per screen name: the outcome flags it must leave, and how often the window is asked
    // to close or to leave for the world map.
    const char* exitTo;
    bool won, failed, dead;
    int closes;
    int worldMapExits;
};

// The screen name is compared exactly, so "win screen" closes the window like an unknown name and
// sets no flag. The world map is the one row that does not close the window itself but asks for a
// separate exit.
TEST_F(MissionFlowActionsTest, endMissionSetsTheOutcomeOfItsScreenAndClosesTheWindow) {
    const std::vector<EndCase> cases{
        {"", false, false, false, 1, 0},
        {"Main Menu", false, false, false, 1, 0},
        {"Win Screen", true, false, false, 1, 0},
        {"Fail Screen", false, true, false, 1, 0},
        {"Death Screen", false, false, true, 1, 0},
        {"win screen", false, false, false, 1, 0},
        {"World Map", false, false, false, 0, 1},
    };
    open();
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.exitTo);
        // Start only sets flags, so without this reset the win of the third row would still show
        // in the fourth.
        missionOutcome() = MissionOutcome();
        window.closes = 0;
        window.worldMapExits = 0;
        ActionEndMission end;
        end.exitTo = c.exitTo;
        end.start();
        EXPECT_EQ(missionOutcome().won, c.won);
        EXPECT_EQ(missionOutcome().failed, c.failed);
        EXPECT_EQ(missionOutcome().dead, c.dead);
        EXPECT_EQ(window.closes, c.closes);
        EXPECT_EQ(window.worldMapExits, c.worldMapExits);
        // The list of results grows over the rows and is not cleared, so the last element belongs
        // to this row. It is looked at only where a close was expected.
        if (c.closes == 1) {
            EXPECT_EQ(window.closeResults.back(), 16) << "closed with cancel";
        }
    }
    // Without a game window (editor, headless checks) nothing happens.
    world->handler = nullptr;
    missionOutcome() = MissionOutcome();
    ActionEndMission end;
    end.exitTo = "Win Screen";
    end.start();
    EXPECT_FALSE(missionOutcome().any());
}

TEST_F(MissionFlowActionsTest, thePictureFlagTakesTheViewersFirstActor) {
    open();
    ActionEndMission end;
    end.exitTo = "Fail Screen";
    // No viewer: the flag stays.
    missionOutcome().leaderIsMale = true;
    end.start();
    EXPECT_TRUE(missionOutcome().leaderIsMale);
    // From here on the viewer is known, so start overwrites the flag instead of leaving it.
    window.viewer = &world->players[kHuman];
    Member* woman = Member::create(false);
    Member* man = Member::create(true);
    give(man, kHuman);
    end.start();
    EXPECT_TRUE(missionOutcome().leaderIsMale);
    // The squad is refilled with the woman in front. The man is still in it, so the false below
    // shows that the first member decides and not whether there is any man.
    world->players[kHuman].squad.clear();
    give(woman, kHuman);
    give(man, kHuman);
    end.start();
    EXPECT_FALSE(missionOutcome().leaderIsMale);
    // A squad without an actor answers the null entity, which is no man.
    world->players[kHuman].squad.clear();
    // Set to true beforehand, so that the false expected below can only come from start.
    missionOutcome().leaderIsMale = true;
    end.start();
    EXPECT_FALSE(missionOutcome().leaderIsMale);
}

// ---- Objectives, death text, exit grids ------------------------------------------------------------

TEST_F(MissionFlowActionsTest, objectivesAppendAndCompletingAnnouncesTheText) {
    open();
    Language::interfaceTexts.clear();
    // The announcement is built from two tables: the fixed words come from the interface texts and
    // the objective's own text from the mission's speech texts.
    Language::interfaceTexts.insert(String("objective_complete"), String("Objective complete"));
    world->speechTexts.insert(String("obj_gate"), String("Open the gate"));
    ActionAddObjective add;
    add.objective = "obj_gate";
    add.start();
    EXPECT_EQ(world->kavdexPending, 0);
    add.popup = true;
    add.start();
    // Adding does not look for duplicates: the same key added twice is listed twice.
    EXPECT_EQ(world->objectives, (std::vector<String>{"obj_gate", "obj_gate"}));
    EXPECT_EQ(world->kavdexPending, 1) << "with popup box";
    ActionCompleteObjective done;
    // This key was never added and has no text. It is still recorded as completed, and the message
    // is then the fixed words without a colon or a text behind them.
    done.objective = "obj_never_added";
    done.start();
    done.objective = "obj_gate";
    done.start();
    EXPECT_EQ(world->completedObjectives, (std::vector<String>{"obj_never_added", "obj_gate"}));
    EXPECT_EQ(world->objectives.size(), 2u) << "a completed objective stays listed";
    EXPECT_EQ(window.messages, (std::vector<String>{"Objective complete", "Objective complete: Open the gate"}));
    // The interface texts are static and outlive the fixture, so they are emptied here for the
    // tests that follow.
    Language::interfaceTexts.clear();
}

TEST_F(MissionFlowActionsTest, setDeathTextChoosesWhatTheDeathTriggerShows) {
    open();
    world->speechTexts.insert(String("dude_gone"), String("The dude is gone."));
    ActionSetDeathText choose;
    choose.textKey = "dude_gone";
    choose.start();
    // Start stores the key, not the text; the text is looked up when the pop-up is shown.
    EXPECT_STREQ(deathText.c_str(), "dude_gone");
    Member* dude = Member::create(true);
    give(dude, kHuman);
    // Setting the flag is enough to begin the death sequence, since the manager notices it during
    // its own pass.
    dude->alive = false;
    // The manager adds the death trigger at its next pass and runs it out.
    for (int tick = 0; tick < 120 && window.closes == 0; ++tick) {
        // One frame by hand: the step, then the counter, then the time derived from the counter.
        // Multiplying instead of adding keeps rounding errors from piling up over many ticks.
        world->tickStep();
        ++world->tickCount;
        world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
    }
    ASSERT_FALSE(window.popups.empty());
    EXPECT_STREQ(window.popups.front().text.c_str(), "The dude is gone.");
    // The loop above therefore ran its full 120 ticks: however long the game goes on, the window
    // is not closed while the pop-up is open.
    EXPECT_EQ(window.closes, 0) << "the pop-up is still open";
    // Stands for the player closing the pop-up. The rest of the death trigger can now finish, and
    // the loop ends as soon as the window closes; 40 ticks is merely its limit.
    textPopupClosed() = true;
    for (int tick = 0; tick < 40 && window.closes == 0; ++tick) {
        world->tickStep();
        ++world->tickCount;
        world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
    }
    EXPECT_EQ(window.closes, 1);
    EXPECT_TRUE(missionOutcome().dead);
}

TEST_F(MissionFlowActionsTest, exitGridsSwitchOffUntilTheTriggerListRunsEmpty) {
    open();
    world->exitGridsOn = 1;
    auto* off = new ActionToggleExitGrids();
    // Runs the action inside a real trigger, so that the exit grids are switched by a World pass
    // and not by a direct call.
    runStoredTrigger({off}, 1);
    EXPECT_EQ(world->exitGridsOn, 0);
    // The trigger is done and gone: an empty list opens the grids each tick.
    runStoredTrigger({}, 3);
    world->triggers.clear();
    // Switched off by hand with no trigger left, so the 1 after a single step must come from the
    // World and not from an earlier pass.
    world->exitGridsOn = 0;
    world->tickStep();
    EXPECT_EQ(world->exitGridsOn, 1);
}

// ---- Goto Mission ------------------------------------------------------------------------------------

TEST_F(MissionFlowActionsTest, gotoMissionLeavesForACoveredMissionWhichTheLoopStartsNext) {
    worldtest::CampaignScope scope;
    CoreMission town;
    town.name = "town";
    town.locX = 120;
    town.locY = 340;
    town.missionFile = "missions/town.mis";
    // The starting state is Covered, so that both a change and the lack of one can be seen below.
    town.state = CoreMission::Covered;
    scope.campaign.coreMissions.push_back(town);
    scope.campaign.currentMissionFile = "missions/here.mis";
    scope.campaign.missionKind = MissionKindCore;
    // Set to true beforehand, because leaving for a mission has to turn it off.
    campaignLoopCheck() = true;
    // Unknown key, then no window: nothing, and still finished.
    open();
    auto* unknown = new ActionGotoMission();
    unknown->missionKey = "nowhere";
    // An unknown key must not leave the trigger hanging: the action finishes, and the trigger is
    // removed as usual.
    runStoredTrigger({unknown}, 2);
    EXPECT_EQ(window.closes, 0);
    EXPECT_TRUE(world->triggers.getTriggers().empty()) << "finished and gone";
    // The window is checked before the campaign is changed, so a call without one leaves the
    // mission Covered.
    world->handler = nullptr;
    ActionGotoMission windowless;
    windowless.missionKey = "town";
    windowless.start();
    EXPECT_EQ(scope.campaign.coreMissions[0].state, CoreMission::Covered);
    open();
    auto* go = new ActionGotoMission();
    // The key is matched without regard to case, but the visited list records the spelling given
    // in the action: "TOWN" and not the campaign's "town".
    go->missionKey = "TOWN";
    runStoredTrigger({go}, 1);
    const CoreMission& after = scope.campaign.coreMissions[0];
    EXPECT_EQ(after.state, CoreMission::Visited);
    EXPECT_EQ(scope.campaign.visitedMissions, (std::vector<String>{"TOWN"}));
    // The party is moved to the mission's own map location, 120 and 340, so that the campaign map
    // agrees with the mission being entered.
    EXPECT_FLOAT_EQ(scope.campaign.partyX, 120.0f);
    EXPECT_FLOAT_EQ(scope.campaign.partyY, 340.0f);
    EXPECT_STREQ(scope.campaign.currentMissionFile.c_str(), "missions/town.mis");
    EXPECT_EQ(scope.campaign.missionKind, 1);
    EXPECT_FALSE(campaignLoopCheck());
    EXPECT_GE(window.closes, 1);
    EXPECT_TRUE(world->triggers.getTriggers().empty()) << "leaving cleared the triggers";
}

// ---- Campaign actions ---------------------------------------------------------------------------------

TEST_F(MissionFlowActionsTest, theDebriefShowsItsEntriesByPositionUnderTheFirstTitle) {
    open();
    world->speechTexts.insert(String("d1"), String("one"));
    world->speechTexts.insert(String("d3"), String("three"));
    world->speechTexts.insert(String("d5"), String("five"));
    world->speechTexts.insert(String("title_debrief"), String("Debriefing"));
    ActionDisplayDebrief show;
    // With no entries the action warns once and opens nothing.
    show.start();
    EXPECT_EQ(warnings.lines().size(), 1u);
    EXPECT_TRUE(window.popups.empty()) << "an empty list shows nothing";
    // Added in the order 5, 1, 3 and shown as 1, 3, 5, so the sorting goes by position and not by
    // insertion. In the text a blank line follows each entry, the last one included.
    for (auto [position, key] : {std::pair{5, "d5"}, std::pair{1, "d1"}, std::pair{3, "d3"}}) {
        ActionAddDebriefText add;
        add.position = position;
        add.key = key;
        add.start();
    }
    show.start();
    ASSERT_EQ(window.popups.size(), 1u);
    // The title is looked up as title_ followed by the key of the first entry, here title_d1. That
    // text does not exist yet, so title_debrief is used.
    EXPECT_STREQ(window.popups[0].title.c_str(), "Debriefing") << "no title_d1: the debrief title";
    EXPECT_STREQ(window.popups[0].text.c_str(), "one\n\nthree\n\nfive\n\n");
    EXPECT_EQ(window.debriefReadings, 1);
    EXPECT_FALSE(show.isFinished()) << "waits for the pop-up";
    // The action waits on this global flag, which the real window sets when the player closes the
    // pop-up.
    textPopupClosed() = true;
    EXPECT_TRUE(show.isFinished());
    world->speechTexts.insert(String("title_d1"), String("Well done"));
    // Showing the debrief does not empty its list, so d1 is still the first entry and its new
    // title is now found.
    show.start();
    EXPECT_STREQ(window.popups[1].title.c_str(), "Well done");
    // Twice the same entry lists it twice.
    ActionAddDebriefText again;
    again.key = "d3";
    again.position = 3;
    again.start();
    again.start();
    // Three entries from the loop and two more from the repeated start, which does not look for
    // duplicates.
    EXPECT_EQ(world->debriefList.size(), 5u);
    // A replay and a multiplayer game do not wait on the pop-up.
    world->replaying = true;
    // In a replay nobody closes the pop-up, so waiting for it would stall the trigger for good.
    show.start();
    EXPECT_TRUE(show.isFinished());
    world->replaying = false;
}

TEST_F(MissionFlowActionsTest, playBinkQueuesEveryMovieAndArchivesEachTitleOnce) {
    worldtest::CampaignScope scope;
    open();
    ActionPlayBink play;
    play.titleKeys = "intro";
    play.movieFiles = "a.bik;b.bik";
    // Tick 0 means that the mission has not been seen yet, and it is what makes start hide the
    // window; the later call at tick 10 does not.
    world->tickCount = 0;
    play.start();
    EXPECT_EQ(movieQueue(), (std::vector<String>{"a.bik", "b.bik"}));
    EXPECT_EQ(scope.campaign.movieTitleKeys, (std::vector<String>{"intro"}));
    // Titles and files are paired by index. One title against two movies archives only the first
    // file, although both movies are queued to play.
    EXPECT_EQ(scope.campaign.movieFiles, (std::vector<String>{"a.bik"}));
    EXPECT_TRUE(window.hidden) << "before the first tick the window hides until the timer";
    EXPECT_EQ(window.movieTimers, 1);
    EXPECT_FALSE(play.isFinished());
    // The scripted window only counts timers and does not fire them, so the test sets the flag
    // that the timer would set.
    moviesPlayed() = true;
    EXPECT_TRUE(play.isFinished());
    window.hidden = false;
    world->tickCount = 10;
    play.titleKeys = "INTRO";
    play.start();
    EXPECT_EQ(scope.campaign.movieTitleKeys.size(), 1u) << "the same key in other case archives nothing";
    EXPECT_FALSE(window.hidden);
    movieQueue().clear();
    ActionPlayBink empty;
    empty.start();
    EXPECT_TRUE(movieQueue().empty());
    // Three starts so far have had a window, and each asked for a timer, the one with no movies
    // included. Without that timer an empty action would have nothing to finish it.
    EXPECT_EQ(window.movieTimers, 3);
    EXPECT_FALSE(empty.isFinished()) << "finishes once the timer has fired";
    moviesPlayed() = true;
    EXPECT_TRUE(empty.isFinished());
    // Without a game window nobody would play the queue: archive only.
    world->handler = nullptr;
    play.titleKeys = "outro";
    play.start();
    EXPECT_TRUE(movieQueue().empty());
    // The new key is archived next to the first, so the title becomes available even though no
    // movie is queued.
    EXPECT_EQ(scope.campaign.movieTitleKeys.size(), 2u);
    EXPECT_TRUE(play.isFinished());
}

TEST_F(MissionFlowActionsTest, missionStatesOpeningsAndEncountersChangeTheCampaign) {
    worldtest::CampaignScope scope;
    CoreMission farm;
    farm.name = "farm";
    scope.campaign.coreMissions.push_back(farm);
    RandomForce wolves;
    wolves.name = "wolves";
    scope.campaign.randomForces.push_back(wolves);
    ActionSetMissionState state;
    // The key differs from the campaign's name in case and still matches. Unlike Goto Mission, the
    // visited list later receives the campaign's own spelling, "farm".
    state.missionKey = "FARM";
    state.state = 1;
    state.start();
    EXPECT_EQ(scope.campaign.coreMissions[0].state, 1);
    EXPECT_TRUE(scope.campaign.visitedMissions.empty()) << "UnCovered only sets the state";
    // State 2 does more than set the number: it also records the mission as visited, which state 1
    // did not.
    state.state = 2;
    state.start();
    EXPECT_EQ(scope.campaign.coreMissions[0].state, 2);
    EXPECT_EQ(scope.campaign.visitedMissions, (std::vector<String>{"farm"}));
    ActionOpenMission open;
    open.missionKey = "farm";
    open.start();
    open.start();
    // Opening the same mission twice records it twice; code that reads the list must cope with
    // duplicates.
    EXPECT_EQ(scope.campaign.openedMissions.size(), 2u);
    ActionSetRandomEncounterEnabled encounter;
    // No force has this name, so the action goes through without touching the wolves, which start
    // disabled.
    encounter.encounter = "bears";
    encounter.enabled = true;
    encounter.start();
    EXPECT_FALSE(scope.campaign.randomForces[0].enabled) << "an unknown name changes nothing";
    encounter.encounter = "wolves";
    encounter.start();
    EXPECT_TRUE(scope.campaign.randomForces[0].enabled);
}

TEST_F(MissionFlowActionsTest, aStoredLowerCaseStateWordLeavesTheConstructedState) {
    ActionSetMissionState written;
    written.missionKey = "farm";
    written.state = 2;
    // The undamaged round trip comes first, so that a failure below can be put down to the changed
    // letter.
    ActionSetMissionState read = copyOf(written);
    EXPECT_EQ(read.state, 2);
    // The same record with the word in lower case.
    Ref<StringFile> file = makeRef<StringFile>();
    {
        // The inner block ends the writer's life before the bytes are taken from the file.
        BOStream out(true, file.get());
        ASSERT_TRUE(writeTriggerProperty(out, written));
    }
    std::string bytes(file->text().c_str(), file->text().length());
    // The state is stored as a word, so state 2 can be found in the bytes as "Visited".
    const std::size_t at = bytes.find("Visited");
    ASSERT_NE(at, std::string::npos);
    // Only one letter changes and the length stays the same, so the rest of the record still reads
    // correctly.
    bytes[at] = 'v';
    Ref<StringFile> damaged = makeRef<StringFile>();
    damaged->write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    // Writing leaves the position at the end, so it is moved back before reading.
    damaged->seek(0);
    BIStream in(true, damaged.get());
    std::unique_ptr<TriggerProperty> loaded(readTriggerProperty(in));
    auto* typed = dynamic_cast<ActionSetMissionState*>(loaded.get());
    ASSERT_NE(typed, nullptr);
    // State words are matched with regard to case. An unknown word does not make the load fail;
    // the field keeps its constructed value, 0.
    EXPECT_EQ(typed->state, 0);
}

TEST_F(MissionFlowActionsTest, recruitsAndStockFollowTheirTaggedRows) {
    worldtest::CampaignScope scope;
    scope.campaign.quarterMasterRows.push_back({String("Armoury"), String("rifle"), 3});
    scope.campaign.quarterMasterRows.push_back({String("other"), String("knife"), 1});
    ActionQuarterMaster stock;
    // Tags match without regard to case, so "armoury" picks the first row. The knife has another
    // tag and stays out of the stock.
    stock.tag = "armoury";
    stock.start();
    EXPECT_EQ(scope.campaign.stockTags, (std::vector<String>{"rifle"}));
    // Tags and counts are parallel lists: index 0 means three rifles.
    EXPECT_EQ(scope.campaign.stockCounts, (std::vector<std::int32_t>{3}));
    scope.campaign.recruitRows.push_back({String("late"), String("chars/ann.ent"), String("disabled")});
    RecruitPoolEntry ann;
    // The entry has the same name as the row's file, so the row changes this entry's state instead
    // of adding a second one; that is why the size stays 1.
    ann.name = "chars/ann.ent";
    scope.campaign.recruitPool.push_back(ann);
    ActionRecruitPool recruits;
    recruits.tag = "LATE";
    recruits.start();
    ASSERT_EQ(scope.campaign.recruitPool.size(), 1u);
    EXPECT_EQ(scope.campaign.recruitPool[0].state, RecruitPoolEntry::Disabled);
    // A tag that no row carries is no error and leaves the pool as it was.
    recruits.tag = "nobody";
    recruits.start();
    EXPECT_EQ(scope.campaign.recruitPool.size(), 1u);
}

TEST_F(MissionFlowActionsTest, missionCompleteRecordsTheMissionAndCreditsTheSinglePlayerSquad) {
    worldtest::CampaignScope scope;
    Member* a = Member::create(true);
    Member* b = Member::create(false);
    give(a, kHuman);
    give(b, kHuman);
    ActionMissionComplete complete;
    complete.missionKey = "farm";
    complete.start();
    // The mission is recorded before the window is needed: without one the record is made, a
    // warning is logged, and the squad gets no credit.
    EXPECT_EQ(scope.campaign.completedMissions, (std::vector<String>{"farm"}));
    ASSERT_EQ(warnings.lines().size(), 1u);
    EXPECT_NE(warnings.lines()[0].find("mission complete - not in game window"), std::string::npos);
    EXPECT_EQ(a->credited + b->credited, 0);
    open();
    complete.start();
    EXPECT_EQ(a->credited, 1);
    EXPECT_EQ(b->credited, 1);
    world->multiplayer = 1;
    complete.start();
    // The count stays at the 1 from the call before, so the multiplayer call reached nobody.
    EXPECT_EQ(a->credited, 1) << "nobody's in a multiplayer game";
    world->multiplayer = 0;
}

}  // namespace

namespace {

// ---- The game window's side ------------------------------------------------------------------------

class GameWindowFlowTest : public MissionFlowActionsTest {};

TEST_F(GameWindowFlowTest, theWorldMapExitHappensAtTheNextFrameWithNoTickBetween) {
    worldtest::CampaignScope scope;
    scope.campaign.currentMissionFile = "missions/here.mis";
    scope.campaign.missionKind = MissionKindCore;
    // This window keeps real timers and state, unlike the scripted one that only counts requests,
    // so the steps after the action can be tested too.
    GameWindowRecord main;
    std::vector<std::int32_t> closes;
    main.closeHook = [&closes](std::int32_t result) { closes.push_back(result); };
    // As the client installs it.
    main.worldMapExitHook = [] { CampaignServices::get().exitToWorldMap(); };
    world->handler = &main;
    auto* end = new ActionEndMission();
    end->exitTo = "World Map";
    runStoredTrigger({end}, 1);
    EXPECT_TRUE(closes.empty()) << "End Mission itself leaves the window open";
    EXPECT_TRUE(world->holdsTicks()) << "no tick before the exit";
    // Plays the next frame. The exit waits for a timer, so the trigger that asked for it is not
    // torn down while it is still running.
    main.runDueTimers();
    EXPECT_EQ(closes, (std::vector<std::int32_t>{16}));
    EXPECT_TRUE(main.closing);
    // The exit has been carried out, but a closing window goes on holding the ticks, so the World
    // does not run on without its mission.
    EXPECT_TRUE(world->holdsTicks());
    // Leaving for the map clears the current mission and its kind, so the campaign does not start
    // the same mission again.
    EXPECT_TRUE(scope.campaign.currentMissionFile.empty());
    EXPECT_EQ(scope.campaign.missionKind, 0);
    EXPECT_TRUE(world->triggers.getTriggers().empty());
    EXPECT_FALSE(missionOutcome().any());
}

TEST_F(GameWindowFlowTest, theMovieTimerShowsTheWindowTakesTheQueueAndReleasesTheTicks) {
    GameWindowRecord main;
    world->handler = &main;
    ActionPlayBink play;
    play.movieFiles = "a.bik;b.bik";
    world->tickCount = 0;
    play.start();
    EXPECT_TRUE(main.hidden);
    EXPECT_TRUE(world->holdsTicks()) << "a live single-player game waits for the movies";
    // One timer does the whole handover: it shows the window, moves the queue into the window's
    // own list and marks the movies as played, which releases both the ticks and the action.
    main.runDueTimers();
    EXPECT_FALSE(main.hidden);
    EXPECT_TRUE(moviesPlayed());
    EXPECT_TRUE(movieQueue().empty());
    EXPECT_EQ(main.moviesTaken, (std::vector<String>{"a.bik", "b.bik"}));
    EXPECT_FALSE(world->holdsTicks());
    EXPECT_TRUE(play.isFinished());
    // Elsewhere nobody holds the ticks for a pop-up or a movie.
    textPopupClosed() = false;
    EXPECT_TRUE(world->holdsTicks());
    world->multiplayer = 1;
    EXPECT_FALSE(world->holdsTicks());
    world->multiplayer = 0;
    world->replaying = true;
    EXPECT_FALSE(world->holdsTicks());
    world->replaying = false;
    textPopupClosed() = true;
}

// A pass that puts a note or a film before the player and then leaves the
// mission (an end, the world map, another mission), in one trigger or in a
// later trigger of the pass, leaves at the pass after: the live game holds
// that pass until the player has closed the note, so the note is read before
// the mission goes; a replay, which holds nothing, leaves at the same tick.
// With nothing shown the mission is left in the pass itself.
TEST_F(GameWindowFlowTest, aMissionIsLeftOnlyOnceTheNoteOrFilmOfItsPassIsDone) {
    enum class Shown { Nothing, Text, Debrief, Film };
    enum class Leave { WinScreen, WorldMap, OtherMission };
    struct Case {
        const char* name;
        Shown shown;
        Leave leave;
        // Puts the leaving action into a trigger of its own, added after the one that shows the
        // note, so the pass itself has to be held and not just the one trigger.
        bool laterTrigger;
        bool replay;
    } const cases[] = {
        {"win screen alone", Shown::Nothing, Leave::WinScreen, false, false},
        {"other mission alone", Shown::Nothing, Leave::OtherMission, false, false},
        {"debrief, win screen", Shown::Debrief, Leave::WinScreen, false, false},
        {"debrief, win screen in a replay", Shown::Debrief, Leave::WinScreen, false, true},
        {"text, world map", Shown::Text, Leave::WorldMap, false, false},
        {"text, then another trigger's win screen", Shown::Text, Leave::WinScreen, true, false},
        {"debrief, then another trigger's world map in a replay", Shown::Debrief, Leave::WorldMap, true, true},
        {"film, other mission", Shown::Film, Leave::OtherMission, false, false},
        {"text, other mission in a replay", Shown::Text, Leave::OtherMission, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        worldtest::CampaignScope scope;
        CoreMission town;
        town.name = "town";
        town.missionFile = "missions/town.mis";
        scope.campaign.coreMissions.push_back(town);
        scope.campaign.currentMissionFile = "missions/here.mis";
        scope.campaign.missionKind = MissionKindCore;
        resetTriggerActionState();
        missionOutcome() = MissionOutcome();
        world->triggers.clear();
        // Tick counts are compared with fixed numbers below, so each case starts its clock from
        // zero.
        world->tickCount = 0;
        world->nextTickTime = 0.0f;
        // Leaving for another mission paused the World of the case before.
        world->paused = 0;
        world->pauseCount = 0;
        world->replaying = c.replay;
        world->speechTexts.insert(String("closing"), String("The journey ends here."));
        GameWindowRecord main;
        int popups = 0;
        bool left = false;
        bool heldWhenLeft = false;
        main.textPopupHook = [&](const String&, const String&) {
            // Returning true tells the action that the pop-up was opened, so it waits; counting
            // the calls shows that the note is not opened twice.
            ++popups;
            return true;
        };
        // Notes a close. The world map case has no exit hook here, so it is recognised further
        // down by the exit being due.
        main.closeHook = [&](std::int32_t) { left = true; };
        world->handler = &main;

        std::vector<TriggerAction*> shows;
        switch (c.shown) {
            case Shown::Nothing:
                break;
            case Shown::Text: {
                auto* text = new ActionDisplayWorldText();
                text->textKey = "closing";
                shows.push_back(text);
                break;
            }
            case Shown::Debrief: {
                // The debrief shows nothing while its list is empty, so an entry is added first,
                // in the same trigger.
                auto* add = new ActionAddDebriefText();
                add->key = "closing";
                shows.push_back(add);
                shows.push_back(new ActionDisplayDebrief());
                break;
            }
            case Shown::Film: {
                auto* film = new ActionPlayBink();
                film->movieFiles = "movies/ending.bik";
                shows.push_back(film);
                break;
            }
        }
        TriggerAction* leave = nullptr;
        if (c.leave == Leave::OtherMission) {
            auto* go = new ActionGotoMission();
            go->missionKey = "town";
            leave = go;
        } else {
            auto* end = new ActionEndMission();
            end->exitTo = c.leave == Leave::WinScreen ? "Win Screen" : "World Map";
            leave = end;
        }
        const auto addTrigger = [&](const char* name, std::vector<TriggerAction*> actions) {
            auto* trigger = new Trigger();
            trigger->name = name;
            trigger->addProperty(new ConditionAlways());
            for (TriggerAction* action : actions) trigger->addProperty(action);
            // Computed after the condition and the actions are in, and before the manager receives
            // the trigger.
            trigger->computeEventMask();
            world->triggers.add(trigger);
        };
        if (c.laterTrigger) {
            addTrigger("note", shows);
            addTrigger("end", {leave});
        } else {
            // In a single trigger the leaving action stands behind the ones that show something,
            // so their order in the trigger is the order being tested.
            shows.push_back(leave);
            addTrigger("note and end", shows);
        }

        // The game's frames: a tick unless the game waits on the player, who
        // closes the note (or sees the film out) after some frames.
        std::int32_t leftAtTick = -1;
        int framesHeld = 0;
        // Forty frames are ample: a live note takes two ticks, ten held frames and a third tick,
        // thirteen frames in all. A game that never leaves ends the loop with -1 and fails the
        // check below.
        for (int frame = 0; frame < 40 && leftAtTick < 0; ++frame) {
            if (world->holdsTicks()) {
                // The first nine held frames change nothing; the tenth closes the note and, for a
                // film, fires the timer that ends it.
                if (++framesHeld % 10 == 0) {
                    textPopupClosed() = true;
                    if (main.movieTimerDue) main.runDueTimers();
                }
                // A held frame does not advance the tick counter, which is why the live game and a
                // replay can leave at the same tick although the live one takes longer.
                continue;
            }
            world->tickStep();
            ++world->tickCount;
            world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
            if (left || main.worldMapExitDue) {
                leftAtTick = world->tickCount;
                // Read in the very frame of leaving, before anything can close the note afterwards
                // and hide a departure that came too early.
                heldWhenLeft = !textPopupClosed() || !moviesPlayed();
            }
        }
        // The triggers' first check falls in the second tick.
        EXPECT_EQ(leftAtTick, c.shown == Shown::Nothing ? 2 : 3) << "the same tick live and in a replay";
        // A replay waits on nobody: there the note stands unread.
        if (!c.replay) {
            EXPECT_FALSE(heldWhenLeft) << "the note was closed before the mission was left";
        }
        if (c.shown == Shown::Text || c.shown == Shown::Debrief) {
            EXPECT_EQ(popups, 1);
            // Exactly the ten frames the loop waited; a different count would mean that the game
            // held on after the note was closed or was let go too soon.
            EXPECT_EQ(framesHeld, c.replay ? 0 : 10) << "the live game stood still under the note";
        }
        EXPECT_EQ(missionOutcome().won, c.leave == Leave::WinScreen);
        // The window is local to this pass of the loop, so the World must let go of it before it
        // is destroyed.
        world->handler = nullptr;
        world->replaying = false;
        world->triggers.clear();
    }
    resetTriggerActionState();
}

TEST_F(GameWindowFlowTest, aPopUpTheWindowDidNotOpenLeavesNothingToWaitOn) {
    // The headless record opens no pop-up: the text action finishes and the
    // ticks and passes go on.
    GameWindowRecord main;
    world->handler = &main;
    world->speechTexts.insert(String("brief"), String("Go."));
    ActionDisplayWorldText show;
    show.textKey = "brief";
    show.start();
    // The action marks the pop-up as open only if the window says it opened one. Otherwise the
    // flag would stay false and hold the ticks with nobody able to close anything.
    EXPECT_TRUE(textPopupClosed());
    EXPECT_TRUE(show.isFinished());
    EXPECT_FALSE(world->holdsTicks());
}

}  // namespace
