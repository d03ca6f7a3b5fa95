// The actions that steer computer sides' controllers and the actions on
// tagged entities and teams: what each hands to whom, their stored forms,
// their warnings, when they finish, and a trigger running them in the World.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/GameData.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/Controller.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/Player.h"
#include "game/world/tests/WorldFixture.h"
#include "script/Conditions.h"
#include "script/EntityActions.h"
#include "script/PlayerControlActions.h"
#include "script/Trigger.h"
#include "script/TriggerManager.h"
#include "script/VariableActions.h"
#include "tests/support/WarningCapture.h"

namespace {

/// Keeps what a controller or a scripted object is told.
class Listener : public Entity {
public:
    // The object is set up under the type of Entity itself, so Listener needs no entity class of
    // its own registered. A null tag leaves the entity untagged. The returned pointer is not for
    // the caller to delete: the tests end an entity with remove() followed by
    // flushDeletedEntities().
    static Listener* create(const char* tag = nullptr) {
        auto* entity = static_cast<Listener*>(Entity::setUpNewEntity(new Listener(), Entity::classType(), true));
        if (tag != nullptr) entity->setTagName(String(tag));
        return entity;
    }
    // These overrides record the call and do nothing else. A Listener that is killed therefore
    // stays in the World and can be told again, which lets a test count the calls.
    void moveFollow(EntityHandle target) override { followed.push_back(target); }
    void kill(const String& cause) override { deaths.emplace_back(cause.c_str()); }
    void setActive(bool on) override { states.push_back(on); }
    // Calls are kept in order and with duplicates, so comparing the whole vector checks both how
    // often and with what the entity was called.
    std::vector<EntityHandle> followed;
    std::vector<std::string> deaths;
    std::vector<bool> states;
};

/// A game window whose view follows focus calls for the player it shows.
class FocusViewHandler : public WorldHandler {
public:
    // Every call is recorded, but the view moves only when the player is the very object that
    // viewer points to. A test can thus tell a focus call for another player from one that changes
    // what is on screen.
    void focusEntity(Player* player, EntityHandle entity) override {
        calls.emplace_back(player, entity);
        if (player == viewer) view = entity;
    }
    Player* getViewingPlayer() override { return viewer; }
    // Not owned. It points into world->players, so the players must not be resized while a view
    // refers to one of them.
    Player* viewer = nullptr;
    EntityHandle view;
    std::vector<std::pair<Player*, EntityHandle>> calls;
};

// These are indices into world->players. Index 0 is left as resizePlayers made it and takes no
// side here.
constexpr std::int32_t kComputerSide = 1;
constexpr std::int32_t kHumanSide = 2;
constexpr std::int32_t kOtherComputer = 3;

// Gives each test a World of four players, two of them with computer controllers, and a filled
// action registry. Tests set up an action, drive it through secondsToFinish and then read the
// controllers, the recording entities or the captured warnings.
class ControlAndEntityActionsTest : public testing::Test {
protected:
    // Both members are already built when this body runs, so world can be used here. The
    // properties are registered first because copyOf and the tests that read a stored trigger
    // build their objects from the registry.
    ControlAndEntityActionsTest() {
        registerTriggerProperties();
        // The rule tables' events: a flee order tells the squad by one of them.
        gameData().resetForTests();
        // Assigned after the reset, so the list is exactly this one whatever an earlier test left
        // in the shared game data.
        gameData().events = {String("seeTarget"),  String("seeCorpse"), String("tookDamage"),
                             String("hearCombat"), String("seeTrap"),   String("overrideFlee")};
        world->resizePlayers(4);
        // The index is written by hand after the resize, so that each player knows its own place
        // in the vector before setComputer and setHuman are called.
        for (std::int32_t i = 0; i < 4; ++i) world->players[static_cast<std::size_t>(i)].index = i;
        world->players[kComputerSide].setComputer();
        world->players[kHumanSide].setHuman();
        world->players[kOtherComputer].setComputer();
        // Only the x bounds differ from a default Zone. The far one, 9, is what the stationary
        // case looks for to see that the zone itself arrived and not just its name.
        Zone yard;
        yard.name = "yard";
        yard.x0 = 2.0f;
        yard.x1 = 9.0f;
        world->zones.push_back(yard);
    }
    // The registry is global and outlives the fixture. Without this the next test would register
    // on top of the old entries, and the comparison of the full list of actions would fail.
    ~ControlAndEntityActionsTest() override { clearTriggerPropertyRegistry(); }

    // Follows the player's handle anew on each call, since setComputer can give a side another
    // controller. The result is null when the handle leads nowhere and also when it leads to an
    // entity that is not a Controller, such as a Listener put in its place.
    Controller* controllerOf(std::int32_t player) {
        return dynamic_cast<Controller*>(world->lookup(world->players[static_cast<std::size_t>(player)].controller));
    }

    /// Runs the action's first step, then World time until it finishes (at most 20 s).
    static int secondsToFinish(TriggerAction& action) {
        // The result of this first step is dropped; the loop then steps again before any time has
        // passed. The return value counts tenths of a second: 0 means that the second step already
        // finished, 3 means after 0.3 s, and -1 means not within 200 tries. Callers therefore test
        // for at least 0.
        action.step();
        for (int tenths = 0; tenths < 200; ++tenths) {
            if (action.step()) return tenths;
            theWorld->nextTickTime += 0.1f;
        }
        return -1;
    }

    // The copy is not made member by member: it comes back as the stored form would bring it, so a
    // death type of "Normal" returns empty and a team index passes through the team's name. If no
    // copy of the right type results, a default action is returned, and the test goes on with
    // failed checks instead of following a null pointer.
    template <typename Action>
    static Action copyOf(Action& action) {
        std::unique_ptr<TriggerProperty> copy(cloneTriggerProperty(action));
        EXPECT_NE(copy, nullptr);
        auto* typed = dynamic_cast<Action*>(copy.get());
        return typed != nullptr ? *typed : Action();
    }

    // Declared before warnings, so it is built first and destroyed last. Both still exist while
    // the fixture's destructor body runs.
    worldtest::ScopedWorld world;
    testsupport::WarningCapture warnings;
};

// ---- Registry ---------------------------------------------------------------------------------

TEST_F(ControlAndEntityActionsTest, theActionsRegisterInTheEditorsOrder) {
    // The order is part of the expectation. A newly registered action has to be entered here at
    // its own position, and the count below raised with it.
    const std::vector<std::string> expected{"Center View",
                                            "Player Retreat Zone",
                                            "Player Move State - Deactivate",
                                            "Player Move State - Stationary",
                                            "Player Move State - Perimeter",
                                            "Player Move State - Wander",
                                            "Player Move State - Follow",
                                            "Player Move State - WayPoint",
                                            "Player Move State - Flee",
                                            "Player Priority - Move State",
                                            "Player Priority - Aggression",
                                            "Player Priority - Communication",
                                            "Player Priority - Mobility",
                                            "Player Priority - Kill Player",
                                            "Player Priority - Kill Unit",
                                            "Set Variable",
                                            "Set Timer",
                                            "Stop Timer",
                                            "Show Timer",
                                            "Wait",
                                            "Add Objective",
                                            "Complete Objective",
                                            "Set Death Text",
                                            "End Mission",
                                            "Goto Mission",
                                            "Toggle Exit Grids",
                                            "Set Click Speech",
                                            "Set Random Speech",
                                            "Play Wav",
                                            "Kill Entity",
                                            "Set object script state",
                                            "Set Team Alignment Matrix",
                                            "Display World Text",
                                            "Start Combat Mode",
                                            "Add Reputation",
                                            "Add Experience",
                                            "Add Experience To Player",
                                            "Force Speech",
                                            "Change Team",
                                            "Change Player",
                                            "Move Unit",
                                            "Give Item to NPC",
                                            "Give Item from NPC to Human",
                                            "Lock/Unlock Door",
                                            "Jam/Unjam Minimap",
                                            "Ping Minimap",
                                            "Zone of death",
                                            "Brain Extraction",
                                            "Add text to Debrief text list",
                                            "Display Debrief window and text",
                                            "Play Bink Movie",
                                            "Modify RecruitPool list",
                                            "Add items to QuarterMaster list",
                                            "Set Mission State",
                                            "Open Mission",
                                            "Mission Complete",
                                            "Set Random Encounter Enable",
                                            "MP - Team with The Most Wins",
                                            "MP - Team with The Least Wins",
                                            "MP - Team Meeting Condition Wins",
                                            "MP - Team Victory"};
    std::vector<std::string> actions;
    // The registry also holds properties that are not actions. They are skipped, so their places
    // among the actions do not matter to this test.
    for (const auto& prototype : triggerPropertyRegistry()) {
        if (prototype->isAction()) actions.emplace_back(prototype->getName().c_str());
    }
    // The count gives a short message when an action was added or lost; the comparison after it
    // also catches a changed name, a swapped pair or a double entry.
    EXPECT_EQ(actions.size(), 61u);
    EXPECT_EQ(actions, expected);
}

// ---- Controllers ------------------------------------------------------------------------------

struct ControlCase {
    // Shown by SCOPED_TRACE, so a failed check inside the loop names its case.
    const char* name;
    // Returns a new action that the caller must own. Its player is left unset, because the loop
    // fills that in for all cases alike.
    std::function<TriggerAction*()> make;
    // Receives the controller of the selected side after the action has finished.
    std::function<void(Controller&)> check;
};

TEST_F(ControlAndEntityActionsTest, eachActionSetsTheSelectedControllerOnly) {
    // A copy taken before any action runs. The perimeter case refers to it by reference, which is
    // sound because the table lives in the same scope.
    const Zone anywhere = world->findZone(String("Anywhere"));
    const std::vector<ControlCase> cases{
        {"retreat",
         [] {
             auto* a = new ActionPlayerRetreatZone();
             a->zone = "yard";
             return a;
         },
         [](Controller& c) {
             // A retreat zone is kept apart from the working zone. The move type stays
             // "Stationary", which is also what a new controller has, so it is the zone that shows
             // the action arrived.
             EXPECT_STREQ(c.getRetreatZone().name.c_str(), "yard");
             EXPECT_EQ(c.getControllerType(), "Stationary");
         }},
        {"stationary",
         [] {
             auto* a = new ActionPlayerMoveStateStationary();
             a->zone = "yard";
             return a;
         },
         [](Controller& c) {
             EXPECT_STREQ(c.getWorkingZone().name.c_str(), "yard");
             // The bound comes from the fixture's zone, so the name was looked up in the World and
             // the whole zone was handed over.
             EXPECT_FLOAT_EQ(c.getWorkingZone().x1, 9.0f);
             EXPECT_EQ(c.getControllerType(), "Stationary");
         }},
        {"perimeter at an unknown zone",
         [] {
             auto* a = new ActionPlayerMoveStatePerimeter();
             a->zone = "nowhere";
             return a;
         },
         [&](Controller& c) {
             // A name that no zone bears becomes the zone "Anywhere", bounds included. The action
             // still switches the move type and does not warn.
             EXPECT_STREQ(c.getWorkingZone().name.c_str(), "Anywhere");
             EXPECT_FLOAT_EQ(c.getWorkingZone().x1, anywhere.x1);
             EXPECT_EQ(c.getControllerType(), "PerimeterZone");
         }},
        {"flee", [] { return new ActionPlayerMoveStateFlee(); },
         [](Controller& c) {
             EXPECT_STREQ(c.getWorkingZone().name.c_str(), "Anywhere");
             EXPECT_EQ(c.getControllerType(), "Flee");
         }},
        {"deactivate", [] { return new ActionPlayerMoveStateDeactivate(); },
         [](Controller& c) { EXPECT_EQ(c.getControllerType(), "Deactivate"); }},
        {"way points",
         [] {
             auto* a = new ActionPlayerMoveStateWayPoint();
             a->firstPoint = "wp1";
             return a;
         },
         [](Controller& c) {
             // No entity carries the tag "wp1" here. The controller keeps the tag and the move
             // type regardless, and the resulting warning about missing way points is the one the
             // loop below lets pass.
             EXPECT_EQ(c.getMoveTargetTag(), "wp1");
             EXPECT_EQ(c.getControllerType(), "Waypoints");
         }},
        {"move state priority",
         [] {
             auto* a = new ActionPlayerPriorityMoveState();
             a->level = 7;
             return a;
         },
         [](Controller& c) { EXPECT_EQ(c.getMoveTypePriority(), 7); }},
        {"aggression is not clamped",
         [] {
             auto* a = new ActionPlayerPriorityAggression();
             a->level = 15;
             return a;
         },
         [](Controller& c) { EXPECT_EQ(c.getAggression(), 15); }},
        {"communication is kept within 10",
         [] {
             auto* a = new ActionPlayerPriorityCommunication();
             a->level = 15;
             return a;
         },
         [](Controller& c) { EXPECT_EQ(c.getCommunicate(), 10); }},
        {"mobility is not clamped",
         [] {
             auto* a = new ActionPlayerPriorityMobility();
             a->level = 15;
             return a;
         },
         [](Controller& c) { EXPECT_EQ(c.getMobility(), 15); }},
        {"kill player passes the urgency as aggression",
         [] {
             auto* a = new ActionPlayerPriorityKillPlayer();
             // The target names the player to kill, while player, set in the loop, names the side
             // that gets the order. The two must not be confused when reading a case.
             a->target = PlayerSelection{PlayerSelection::One, kHumanSide};
             a->urgency = 3;
             return a;
         },
         [](Controller& c) { EXPECT_EQ(c.getAggression(), 3); }},
        {"kill unit keeps the tag",
         [] {
             auto* a = new ActionPlayerPriorityKillUnit();
             // Nothing in this World is tagged "boss". If something were, the action would hold
             // until it was gone and secondsToFinish would return -1.
             a->unit = "boss";
             return a;
         },
         [](Controller& c) { EXPECT_EQ(c.getPriorityTargetTag(), "boss"); }},
    };
    for (const ControlCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Clearing before setComputer gives both sides newly constructed controllers. Without it
        // the aggression of 15 from one case would still be there in the next, and the check that
        // the other side is untouched would mean nothing.
        world->players[kComputerSide].clearController();
        world->players[kOtherComputer].clearController();
        world->players[kComputerSide].setComputer();
        world->players[kOtherComputer].setComputer();
        std::unique_ptr<TriggerAction> action(test.make());
        // The table hands out plain trigger actions, but the player selection belongs to
        // PlayerControlAction, so the cast is needed to set it. The assertion stops the test
        // before a null pointer is used.
        auto* control = dynamic_cast<PlayerControlAction*>(action.get());
        ASSERT_NE(control, nullptr);
        control->player = PlayerSelection{PlayerSelection::One, kComputerSide};
        // This is the World time between two polls of a running action, in seconds. It does not
        // delay these cases beyond the 20 s limit, though it decides how late Kill Unit notices
        // that its target is gone.
        EXPECT_EQ(control->pollInterval(), 3.0f);
        EXPECT_GE(secondsToFinish(*action), 0) << "finishes";
        ASSERT_NE(controllerOf(kComputerSide), nullptr);
        // The controller is looked up only now, because the one from before clearController is no
        // longer the side's own.
        test.check(*controllerOf(kComputerSide));
        // The other computer side keeps its constructed state.
        Controller* other = controllerOf(kOtherComputer);
        ASSERT_NE(other, nullptr);
        // These five values are the state of a controller nobody has ordered about: an action that
        // ignored its player selection would change at least one of them in the matching case.
        EXPECT_EQ(other->getControllerType(), "Stationary");
        EXPECT_EQ(other->getAggression(), 10);
        EXPECT_EQ(other->getCommunicate(), 10);
        EXPECT_EQ(other->getMobility(), 10);
        EXPECT_TRUE(other->getPriorityTargetTag().empty());
        // The way-point move type says so when the squad has no way points; nothing else may warn.
        for (const std::string& line : warnings.lines())
            EXPECT_NE(line.find("has no waypoints"), std::string::npos) << line;
    }
}

TEST_F(ControlAndEntityActionsTest, allPlayersReachesHumanSidesWhoseMissingControllerIgnoresTheCall) {
    // A stale controller handle on a side is cleared, not followed.
    Controller* gone = controllerOf(kOtherComputer);
    ASSERT_NE(gone, nullptr);
    const EntityHandle stale = gone->getHandle();
    // Both calls are needed to make the handle stale: remove() marks the entity and the flush
    // takes it out of the World. The player's own handle is left as it was, so the action is the
    // first to meet it.
    gone->remove();
    world->flushDeletedEntities();
    ActionPlayerPriorityAggression action;
    // With All, the index beside it plays no part: all four players are selected, the human side
    // among them.
    action.player = PlayerSelection{PlayerSelection::All, 0};
    action.level = 4;
    EXPECT_GE(secondsToFinish(action), 0);
    EXPECT_EQ(controllerOf(kComputerSide)->getAggression(), 4);
    // The human side has no controller to begin with, and the order must not create one. The
    // action passes it by and still reaches the computer side.
    EXPECT_TRUE(world->players[kHumanSide].controller.isNull());
    // The check is for a null handle, which is stricter than one that merely leads nowhere:
    // reaching for the missing controller has to wipe the handle in the player.
    EXPECT_TRUE(world->players[kOtherComputer].controller.isNull()) << stale.index;
    // Nobody selected: nothing happens and it finishes.
    ActionPlayerPriorityAggression nobody;
    // Index 9 lies beyond the four players. The selection is then empty, which counts as done and
    // not as an error, so the aggression stays at 4 and does not become 1.
    nobody.player = PlayerSelection{PlayerSelection::One, 9};
    nobody.level = 1;
    EXPECT_GE(secondsToFinish(nobody), 0);
    EXPECT_EQ(controllerOf(kComputerSide)->getAggression(), 4);
}

TEST_F(ControlAndEntityActionsTest, wanderOnlyWarnsAndFollowPassesTheFirstTaggedUnit) {
    Controller* controller = controllerOf(kComputerSide);
    ActionPlayerMoveStateWander wander;
    wander.player = PlayerSelection{PlayerSelection::All, 0};
    wander.zone = "yard";
    for (int run = 0; run < 2; ++run) {
        // A finished action does nothing more until it is reset, so the second run needs this to
        // start again.
        wander.reset();
        EXPECT_GE(secondsToFinish(wander), 0);
    }
    // Two runs give two warnings although All selects four players, so the warning belongs to the
    // start of the action and not to each player.
    EXPECT_EQ(warnings.lines().size(), 2u) << "each start warns";
    ASSERT_FALSE(warnings.lines().empty());
    EXPECT_NE(warnings.lines()[0].find("Wander Zone disabled"), std::string::npos);
    EXPECT_EQ(controller->getControllerType(), "Stationary");
    // The zone set on the action must not reach the controller either: apart from its warning the
    // action has no effect.
    EXPECT_STRNE(controller->getWorkingZone().name.c_str(), "yard");
    // Cleared so that the counts for the follow action below start from nothing.
    warnings.clear();

    // A recording controller on the other side shows the handle passed.
    Listener* recorder = Listener::create();
    // The side now has a Listener for its controller, which works because moveFollow is declared
    // in Entity. From here on controllerOf gives null for this side, while the other side keeps a
    // real controller to compare with.
    world->players[kOtherComputer].controller = recorder->getHandle();
    ActionPlayerMoveStateFollow follow;
    follow.player = PlayerSelection{PlayerSelection::All, 0};
    follow.unit = "leader";
    // No entity is tagged "leader" yet. That gives one warning for the whole action, and no
    // controller is called, not even with a null handle.
    EXPECT_GE(secondsToFinish(follow), 0);
    ASSERT_EQ(warnings.lines().size(), 1u);
    EXPECT_NE(warnings.lines()[0].find("script did not specify a unit - aborting"), std::string::npos);
    EXPECT_TRUE(recorder->followed.empty());
    EXPECT_EQ(controller->getControllerType(), "Stationary");

    // Two entities share the tag from here on. Only the one created first may be passed, and the
    // exact comparison below also fails if the second were sent after it.
    Listener* first = Listener::create("leader");
    Listener::create("leader");
    follow.reset();
    EXPECT_GE(secondsToFinish(follow), 0);
    EXPECT_EQ(recorder->followed, std::vector<EntityHandle>{first->getHandle()});
    EXPECT_EQ(controller->getControllerType(), "Follow");
}

TEST_F(ControlAndEntityActionsTest, killUnitHoldsUntilThePollAfterItsTagIsGoneAndKillPlayerFinishesAtOnce) {
    Listener* boss = Listener::create("boss");
    ActionPlayerPriorityKillUnit killUnit;
    killUnit.unit = "boss";
    killUnit.player = PlayerSelection{PlayerSelection::One, kComputerSide};
    // The first step starts the action and gives the order. The steps after it only ask whether
    // the tagged unit still exists.
    killUnit.step();
    // One hundred tenths make 10 s, which spans several polls of 3 s each. The action has to say
    // no at all of them while the boss is there.
    for (int tenths = 0; tenths < 100; ++tenths) {
        world->nextTickTime += 0.1f;
        EXPECT_FALSE(killUnit.step());
    }
    // Polled every 3 seconds: the last poll was at most 3 s ago.
    const float lastPoll = killUnit.nextTick - 3.0f;
    boss->remove();
    // Until the flush the removed entity may still be found by its tag, so the wait below is
    // measured from here.
    world->flushDeletedEntities();
    int ticks = 0;
    // The limit of 100 steps keeps a never-ending action from hanging the test; the check of
    // finished afterwards tells the two ways out of the loop apart.
    while (!killUnit.step() && ticks < 100) {
        world->nextTickTime += 0.1f;
        ++ticks;
    }
    EXPECT_TRUE(killUnit.finished);
    // If the last poll was at 9.0, the next is due at 12.0 and the action must be done by 12.2.
    // The extra 0.2 is two ticks, room for stepping in tenths and for rounding in the float sum.
    EXPECT_LE(world->nextTickTime, lastPoll + 3.0f + 0.2f) << "at the first poll after";

    ActionPlayerPriorityKillPlayer killPlayer;
    killPlayer.setBlocking(true);
    // The second step, a tenth of a second later, already finishes. The 3 s poll interval is not
    // waited for, and no target has to die first, unlike with Kill Unit.
    killPlayer.step();
    world->nextTickTime += 0.1f;
    EXPECT_TRUE(killPlayer.step()) << "a blocking one must not hold its trigger for good";
}

TEST_F(ControlAndEntityActionsTest, descriptionsAndStoredForms) {
    ActionPlayerMoveStateStationary stationary;
    stationary.player = PlayerSelection{PlayerSelection::One, kComputerSide};
    stationary.zone = "yard";
    // Player 1 is printed as "Human" although the fixture made that side a computer. The text
    // follows the player's index and not who controls it.
    EXPECT_STREQ(stationary.getDescription().c_str(), "Set Human to Stationary at yard");
    ActionPlayerPriorityKillPlayer killPlayer;
    killPlayer.player = PlayerSelection{PlayerSelection::All, 0};
    killPlayer.urgency = 8;
    // The target was never set, so its default shows in the text as "Scenery".
    EXPECT_STREQ(killPlayer.getDescription().c_str(), "Set All players to Kill Scenery with Urgency 8");
    ActionPlayerPriorityMoveState priority;
    // A negative priority is kept and printed with its sign.
    priority.level = -3;
    EXPECT_STREQ(priority.getDescription().c_str(), "Set Scenery to Move State Priority -3");
    ActionPlayerPriorityKillUnit killUnit;
    killUnit.player = PlayerSelection{PlayerSelection::EnemiesOf, kComputerSide};
    killUnit.unit = "boss";
    killUnit.urgency = 0;
    const ActionPlayerPriorityKillUnit copy = copyOf(killUnit);
    // The comparison covers the kind of selection and its index together, so "enemies of" must not
    // come back as a single player.
    EXPECT_EQ(copy.player, killUnit.player);
    EXPECT_STREQ(copy.unit.c_str(), "boss");
    // A stored 0 has to come back as 0 and must not be taken for a missing value.
    EXPECT_EQ(copy.urgency, 0);
    const ActionPlayerMoveStateStationary zoneCopy = copyOf(stationary);
    EXPECT_STREQ(zoneCopy.zone.c_str(), "yard");
}

// ---- Tagged entities ---------------------------------------------------------------------------

TEST_F(ControlAndEntityActionsTest, killEntityStoresANormalDeathAsEmptyAndSparesTheDead) {
    struct Case {
        // The death type as picked in the editor.
        const char* chosen;
        // The text that the stored copy must hold and that the victims must be told.
        const char* passed;
    };
    for (const Case& test : {Case{"Normal", ""}, Case{"Fire", "Fire"}, Case{"", ""}}) {
        SCOPED_TRACE(test.chosen);
        // Two entities share the tag, because this action goes to all of them, unlike the focus
        // and follow actions, which take the first.
        Listener* a = Listener::create("crates");
        Listener* b = Listener::create("crates");
        ActionKillEntity action;
        action.unit = "crates";
        action.deathType = test.chosen;
        // As the editor leaves it, then as a trigger file brings it back.
        ActionKillEntity stored = copyOf(action);
        // The text "Normal" is already gone from the copy, before the action runs. Changing it
        // only when the entity is killed would fail here.
        EXPECT_STREQ(stored.deathType.c_str(), test.passed);
        EXPECT_EQ(stored.pollInterval(), 0.0f);
        EXPECT_GE(secondsToFinish(stored), 0);
        EXPECT_EQ(a->deaths, std::vector<std::string>{test.passed});
        EXPECT_EQ(b->deaths, std::vector<std::string>{test.passed});
        // Both are taken out before the next case, so each round deals with its own two. The
        // pointers must not be used after the flush.
        a->remove();
        b->remove();
        world->flushDeletedEntities();
    }
    // An actor already dead keeps the death it had.
    Actor* corpse = Actor::createRegistered();
    ASSERT_NE(corpse, nullptr);
    corpse->setTagName(String("corpse"));
    // Zero hit points make the actor dead without going through kill(), which leaves the death
    // type free to be set by hand.
    corpse->status.hitPoints = 0;
    corpse->deathType = "Melt";
    // The case rests on the actor counting as dead, so the test stops here if it does not.
    ASSERT_FALSE(corpse->isAlive());
    ActionKillEntity again;
    again.unit = "corpse";
    again.deathType = "Fire";
    EXPECT_GE(secondsToFinish(again), 0);
    // The action found its unit and finished without a warning, yet "Fire" did not replace "Melt".
    EXPECT_STREQ(corpse->deathType.c_str(), "Melt");
    EXPECT_TRUE(warnings.lines().empty());
}

TEST_F(ControlAndEntityActionsTest, untaggedUnitsWarnAndChangeNothing) {
    Listener* lamp = Listener::create("lamp");
    FocusViewHandler view;
    // The World keeps a plain pointer to this local object. It has to be set back to null before
    // the test ends, or the World's teardown would meet a dead handler.
    world->handler = &view;
    std::vector<std::unique_ptr<TriggerAction>> actions;
    actions.emplace_back(new ActionCenterView());
    actions.emplace_back(new ActionKillEntity());
    actions.emplace_back(new ActionObjectScriptState());
    for (auto& action : actions) {
        SCOPED_TRACE(action->getName().c_str());
        // Each action gets its own count; a warning from the previous one would break the check
        // for exactly one.
        warnings.clear();
        EXPECT_GE(secondsToFinish(*action), 0);
        ASSERT_EQ(warnings.lines().size(), 1u);
        EXPECT_NE(warnings.lines()[0].find("script did not specify a unit - aborting"), std::string::npos);
    }
    // The view and the lamp stand by to show that a missing unit is not replaced by some other
    // entity.
    EXPECT_TRUE(view.calls.empty());
    EXPECT_TRUE(lamp->deaths.empty());
    EXPECT_TRUE(lamp->states.empty());

    ActionObjectScriptState off;
    off.unit = "lamp";
    off.state = false;
    ActionObjectScriptState stored = copyOf(off);
    // The text names the unit but not the state, so the state that travelled is checked by what
    // the lamp is told.
    EXPECT_STREQ(stored.getDescription().c_str(), "Set lamp script state");
    ActionObjectScriptState run = stored;
    EXPECT_GE(secondsToFinish(run), 0);
    // One entry of false means one call with the stored value; a lost field would have shown up as
    // a different state.
    EXPECT_EQ(lamp->states, std::vector<bool>{false});
    world->handler = nullptr;
}

TEST_F(ControlAndEntityActionsTest, centerViewFocusesEachSelectedPlayerOnTheFirstTaggedUnit) {
    FocusViewHandler view;
    // The player looking at the window is 2, while the first run selects player 1. That difference
    // lets the test see a call that leaves the view alone.
    view.viewer = &world->players[kHumanSide];
    Listener* hero = Listener::create("hero");
    Listener::create("hero");
    ActionCenterView action;
    action.unit = "hero";
    action.player = PlayerSelection{PlayerSelection::One, kComputerSide};
    EXPECT_STREQ(action.getDescription().c_str(), "Center View for Human on hero");
    // No game window: nothing to tell.
    EXPECT_GE(secondsToFinish(action), 0);
    world->handler = &view;
    action.reset();
    EXPECT_GE(secondsToFinish(action), 0);
    ASSERT_EQ(view.calls.size(), 1u);
    EXPECT_EQ(view.calls[0].first, &world->players[kComputerSide]);
    EXPECT_EQ(view.calls[0].second, hero->getHandle());
    EXPECT_TRUE(view.view.isNull()) << "the viewer was not selected";
    // All adds four calls, one for each player, to the one already recorded, which makes five. The
    // viewer is now among them, so the view moves to the first "hero".
    action.player = PlayerSelection{PlayerSelection::All, 0};
    action.reset();
    EXPECT_GE(secondsToFinish(action), 0);
    EXPECT_EQ(view.calls.size(), 5u);
    EXPECT_EQ(view.view, hero->getHandle());
    world->handler = nullptr;
}

// ---- Teams --------------------------------------------------------------------------------------

TEST_F(ControlAndEntityActionsTest, teamAlignmentChangesOneDirectionAndSurvivesAReset) {
    // Both tables are nine by nine, stored row by row: the entry for one team towards another is
    // at from * 9 + towards. Filling both with 5 makes any write visible.
    world->relations.fill(5);
    world->defaultRelations.fill(5);
    ActionSetTeamAlignment same;
    same.fromTeam = 2;
    // A team's stance towards itself is left alone. Entry 2 * 9 + 2 = 20 stays 5 in both tables
    // although -10 was asked for.
    same.towardsTeam = 2;
    same.alignment = -10;
    EXPECT_GE(secondsToFinish(same), 0);
    EXPECT_EQ(world->relations[2 * 9 + 2], 5);
    EXPECT_EQ(world->defaultRelations[2 * 9 + 2], 5);

    ActionSetTeamAlignment change;
    change.fromTeam = 1;
    change.towardsTeam = 3;
    change.alignment = -10;
    EXPECT_STREQ(change.getDescription().c_str(), "Change Team 1's Alignment towards Team 3 to -10");
    EXPECT_GE(secondsToFinish(change), 0);
    // Entry 12 holds team 1 towards team 3 and entry 28 the reverse. Only the first may change,
    // since feelings between teams need not be mutual.
    EXPECT_EQ(world->relations[1 * 9 + 3], -10);
    EXPECT_EQ(world->relations[3 * 9 + 1], 5);
    // The reset puts the relations back to their starting values. That -10 is still there
    // afterwards means the action changed those values too.
    world->resetRelations();
    EXPECT_EQ(world->relations[1 * 9 + 3], -10);
    EXPECT_EQ(world->relations[3 * 9 + 1], 5);

    // Outside -10..10 it is stored as a signed byte.
    change.alignment = 300;
    change.reset();
    EXPECT_GE(secondsToFinish(change), 0);
    // 300 does not fit into eight signed bits; 300 - 256 leaves 44, so the action must not clamp
    // it to 10 or to 127.
    EXPECT_EQ(world->relations[1 * 9 + 3], static_cast<std::int8_t>(300));
}

TEST_F(ControlAndEntityActionsTest, teamsTravelByNameAndAnUnknownNameReadsAsTeamZero) {
    // The stored form holds team names, so the names have to be in the World both when the action
    // is written and when it is read.
    world->teams[2].name = "Blue";
    world->teams[5].name = "Red";
    ActionSetTeamAlignment action;
    action.fromTeam = 5;
    action.towardsTeam = 2;
    action.alignment = 7;
    const ActionSetTeamAlignment same = copyOf(action);
    EXPECT_EQ(same.fromTeam, 5);
    EXPECT_EQ(same.towardsTeam, 2);
    EXPECT_EQ(same.alignment, 7);

    Ref<StringFile> file = makeRef<StringFile>();
    {
        // The inner scope ends the output stream before the file is rewound and read.
        BOStream out(true, file.get());
        ASSERT_TRUE(writeTriggerProperty(out, action));
    }
    // The teams move: "Blue" is now team 4; "Red" was renamed.
    world->teams[2].name = "Team 2";
    world->teams[4].name = "Blue";
    world->teams[5].name = "Crimson";
    file->seek(0);
    BIStream in(true, file.get());
    std::unique_ptr<TriggerProperty> read(readTriggerProperty(in));
    auto* back = dynamic_cast<ActionSetTeamAlignment*>(read.get());
    ASSERT_NE(back, nullptr);
    // "Red" no longer belongs to a team, so it reads as 0. "Blue" has moved from team 2 to team 4
    // and is followed there, while the alignment is a plain number and does not depend on names.
    EXPECT_EQ(back->fromTeam, 0);
    EXPECT_EQ(back->towardsTeam, 4);
    EXPECT_EQ(back->alignment, 7);

    // Teams sharing a name: the name reads back as the last of them.
    world->teams[6].name = "Blue";
    // Team 4 is written as "Blue", which teams 4 and 6 now share, and reading gives 6. A copy can
    // thus differ from its original when names are not unique.
    action.towardsTeam = 4;
    EXPECT_EQ(copyOf(action).towardsTeam, 6);
    // An index out of range is read as the nearest team.
    action.fromTeam = 40;
    // The nine teams run from 0 to 8, so 40 becomes 8 on the way through the stored form.
    EXPECT_EQ(copyOf(action).fromTeam, 8);
}

// ---- In the World -------------------------------------------------------------------------------

TEST_F(ControlAndEntityActionsTest, aTriggerInTheRunningWorldSteersTheComputerSide) {
    // The trigger as a mission stores it: an always-true condition and two actions.
    auto* trigger = new Trigger();
    trigger->name = "ambush";
    // The trigger takes over the properties added to it; the test deletes the trigger alone and
    // never the conditions and actions.
    trigger->addProperty(new ConditionAlways());
    auto* stationary = new ActionPlayerMoveStateStationary();
    stationary->player = PlayerSelection{PlayerSelection::One, kComputerSide};
    stationary->zone = "yard";
    // A blocking action holds back the ones behind it until it has finished. The alignment change
    // after it therefore shows that this one does finish.
    stationary->setBlocking(true);
    trigger->addProperty(stationary);
    auto* alignment = new ActionSetTeamAlignment();
    alignment->fromTeam = 1;
    alignment->towardsTeam = 2;
    alignment->alignment = -10;
    trigger->addProperty(alignment);
    // Computed once all properties are in, since the mask has to cover what was added.
    trigger->computeEventMask();
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        ASSERT_TRUE(trigger->write(out));
    }
    // Only the trigger read back from the file may act in the World, so the original is gone
    // before anything runs.
    delete trigger;
    file->seek(0);
    BIStream in(true, file.get());
    auto* loaded = new Trigger();
    ASSERT_TRUE(loaded->read(in));
    world->triggers.add(loaded);

    Controller* controller = controllerOf(kComputerSide);
    ASSERT_NE(controller, nullptr);
    for (int tick = 0; tick < 60; ++tick) {
        world->tickStep();
        ++world->tickCount;
        // The time is worked out from the tick count and not summed up, so rounding errors do not
        // pile up over the 60 ticks.
        world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
    }
    EXPECT_EQ(controller->getControllerType(), "Stationary");
    // The move type alone would prove little, because a new controller is already "Stationary".
    // The zone shows that the stored action reached this side.
    EXPECT_STREQ(controller->getWorkingZone().name.c_str(), "yard");
    EXPECT_EQ(world->relations[1 * 9 + 2], -10);
    EXPECT_TRUE(world->triggers.getTriggers().empty()) << "the trigger ran through and is gone";
}

}  // namespace
