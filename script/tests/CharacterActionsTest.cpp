// The actions on characters, squads and sides: who they reach, what they
// warn about, their stored forms and a stored trigger running them in the World.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/ToolBarParam.h"
#include "engine/map/tests/MapTestScene.h"
#include "game/entity/actor/Actor.h"
#include "game/world/SpeechNode.h"
#include "script/CharacterActions.h"
#include "script/tests/ActionFixture.h"

namespace {

using actiontest::ActionTest;
using actiontest::Figure;
using actiontest::kComputer;
using actiontest::kHuman;

// A second computer player next to kComputer; makePlayers(4) creates indexes 0 to 3, and this is
// the last of them.
constexpr int kOther = 3;

class CharacterActionsTest : public ActionTest {
protected:
    // Creates players 0 to 3, with player 1 human and the rest computer. Tests use indexes such as
    // 17, 30 and 40 to mean a player that does not exist.
    CharacterActionsTest() { makePlayers(4); }

    /// A node of the kind with one line whose text the mission has.
    void addNode(const char* name, std::uint8_t kind) {
        // The node stores a key, not the text itself: "greeting" gets the line "greeting_line",
        // which speechTexts maps to "Line of greeting". The node is complete before push_back
        // copies it into the World.
        SpeechNode node;
        node.name = name;
        node.kind = kind;
        node.lines[0] = String(name) + "_line";
        world->speechTexts.insert(node.lines[0], String("Line of ") + name);
        world->speechNodes.push_back(node);
    }
};

// ---- Fields and texts --------------------------------------------------------------------------

TEST_F(CharacterActionsTest, descriptionsNameTheFieldsAndTheStoredFormsKeepThem) {
    // Descriptions show a player by name, so this has to be set before the texts with "Raiders"
    // are compared.
    world->players[kComputer].name = "Raiders";
    ActionAddReputation reputation;
    reputation.amount = -5;
    // The text is taken from a copy that went through the stored form, so a field lost in writing
    // or reading shows up as a wrong description.
    EXPECT_STREQ(copyOf(reputation).getDescription().c_str(), "Add -5 reputation to main character");
    ActionAddExperience experience;
    experience.unit = "scout";
    experience.amount = 250;
    EXPECT_STREQ(copyOf(experience).getDescription().c_str(), "Add 250 xp to scout");
    ActionPlayerAddExperience playerExperience;
    playerExperience.player = PlayerSelection{PlayerSelection::One, kComputer};
    playerExperience.amount = 40;
    EXPECT_STREQ(copyOf(playerExperience).getDescription().c_str(), "Add 40 xp to Raiders");
    ActionForceSpeech speech;
    speech.unit = "mayor";
    speech.node = "greeting";
    EXPECT_STREQ(copyOf(speech).getDescription().c_str(), "Entity 'mayor' will use speech node 'greeting'");
    ActionChangeTeam team;
    // With All, the text names "All players" instead of a single player; the possessive is simply
    // appended, which gives "All players's".
    team.player = PlayerSelection{PlayerSelection::All, 0};
    team.team = "Blue";
    EXPECT_STREQ(copyOf(team).getDescription().c_str(), "Change player All players's team to Blue");
    ActionChangePlayer change;
    change.unit = "guard";
    change.player = PlayerSelection{PlayerSelection::One, kComputer};
    EXPECT_STREQ(copyOf(change).getDescription().c_str(), "Change unit guard's player to Raiders");
    ActionMoveUnit move;
    move.unit = "guard";
    move.location = "post";
    EXPECT_STREQ(copyOf(move).getDescription().c_str(), "Move unit guard to post");
    // This action has no fields set here, so its description is read directly and not from a
    // stored copy.
    ActionStartCombatMode combat;
    EXPECT_STREQ(combat.getDescription().c_str(), "Start Combat Mode");
    for (TriggerAction* action : std::vector<TriggerAction*>{&reputation, &experience, &playerExperience, &speech,
                                                             &team, &change, &move, &combat}) {
        // None of these actions has been stepped yet, but each already reports itself finished and
        // asks for no polling delay: they do their work in one step and have nothing to wait for.
        EXPECT_EQ(action->pollInterval(), 0.0f) << action->getName().c_str();
        EXPECT_TRUE(action->isFinished()) << action->getName().c_str();
        std::unique_ptr<TriggerProperty> fresh(action->clone());
        EXPECT_EQ(fresh->getName(), action->getName());
    }
}

TEST_F(CharacterActionsTest, theChoicesListTheSpeechNodesByKindAndTheTeamsInUse) {
    addNode("windowed", SpeechNode::Windowed);
    addNode("floating", SpeechNode::Floating);
    world->teams[1].name = "Blue";
    world->teams[2].name = "Red";
    // A team with mpEnabled at 0 is left out of the choices even though it has a name. "Blue"
    // keeps the default and is offered.
    world->teams[2].mpEnabled = 0;
    std::vector<ToolBarParam> speechRows;
    ActionForceSpeech speech;
    speech.describe(speechRows, false);
    std::vector<ToolBarParam> teamRows;
    ActionChangeTeam team;
    team.describe(teamRows, false);
    const auto choicesOf = [](const std::vector<ToolBarParam>& rows, const char* label) {
        std::vector<std::string> out;
        for (const ToolBarParam& row : rows) {
            if (row.label != label) continue;
            for (const String& choice : row.choices) out.emplace_back(choice.c_str());
            // The list height follows from the number of choices at 18 each plus 5, so the three
            // speech choices give 3 * 18 + 5 = 59.
            EXPECT_EQ(row.listHeight, static_cast<std::int32_t>(row.choices.size()) * 18 + 5) << label;
        }
        return out;
    };
    // Windowed nodes come first and floating ones last, with a separate entry between the two
    // groups.
    EXPECT_EQ(choicesOf(speechRows, "will use speech node"), (std::vector<std::string>{"windowed", "", "floating"}));
    const std::vector<std::string> teamChoices = choicesOf(teamRows, "Team");
    ASSERT_FALSE(teamChoices.empty());
    EXPECT_EQ(teamChoices.front(), "None");
    EXPECT_NE(std::find(teamChoices.begin(), teamChoices.end(), "Blue"), teamChoices.end());
    EXPECT_EQ(std::find(teamChoices.begin(), teamChoices.end(), "Red"), teamChoices.end()) << "not in use";
}

// ---- Reputation and experience ---------------------------------------------------------------------

TEST_F(CharacterActionsTest, reputationGoesToTheMainCharacterOfASinglePlayerGameOnly) {
    Figure* hero = Figure::create("hero");
    Figure* pet = Figure::create();
    pet->actor = false;
    // The pet joins the squad before the hero, so it is the first member. Since it is not an
    // actor, the reputation has to pass over it and reach the hero.
    give(pet, kHuman);
    give(hero, kHuman);
    struct Case {
        const char* name;
        bool multiplayer;
        bool humanPlayer;
        std::int32_t expected;
    };
    for (const Case& c : {Case{"single player", false, true, 7}, Case{"multiplayer", true, true, 0},
                          Case{"player 1 not human", false, false, 0}}) {
        SCOPED_TRACE(c.name);
        // The hero is shared by the three cases, so the 7 points of the first would otherwise
        // still be there in the next two.
        hero->reputation = 0;
        world->multiplayer = c.multiplayer ? 1 : 0;
        world->players[kHuman].controlType = c.humanPlayer ? Player::Human : Player::Computer;
        ActionAddReputation action;
        action.amount = 7;
        // secondsToFinish returns -1 if the action is still running after 200 tenths, so a result
        // of 0 or more means that it finished.
        EXPECT_GE(secondsToFinish(action), 0);
        EXPECT_EQ(hero->reputation, c.expected) << "the first member that is an actor";
        EXPECT_EQ(pet->reputation, 0);
    }
    // The multiplayer case and the one without a human player are skipped silently, not reported.
    EXPECT_EQ(warnings.count(), 0u);
}

TEST_F(CharacterActionsTest, experienceGoesToEveryTaggedUnitAndAnUnknownTagWarns) {
    ActionAddExperience action;
    action.unit = "scouts";
    action.amount = 30;
    // No figure carries the tag yet, so this run must finish with one warning instead of waiting
    // for a unit to appear.
    EXPECT_GE(secondsToFinish(action), 0);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_TRUE(warnings.contains("script did not specify a unit - aborting"));

    Figure* a = Figure::create("scouts");
    Figure* b = Figure::create("scouts");
    warnings.clear();
    // The same action object is run a second time, so it is reset first; the warnings are cleared
    // too, so the final count covers this run alone.
    action.reset();
    EXPECT_GE(secondsToFinish(action), 0);
    // Each tagged unit receives the full 30; the amount is not divided between them.
    EXPECT_EQ(a->experience, 30);
    EXPECT_EQ(b->experience, 30);
    EXPECT_EQ(warnings.count(), 0u);
}

TEST_F(CharacterActionsTest, playerExperienceIsSharedByAHumanAndKeptPendingByOthers) {
    Figure* member = Figure::create();
    Figure* dead = Figure::create();
    // A dead member stays in the squad but must receive nothing, which leaves the other member
    // with the whole 12.
    dead->alive = false;
    give(member, kHuman);
    give(dead, kHuman);
    Figure* raider = Figure::create();
    give(raider, kComputer);
    ActionPlayerAddExperience action;
    // Selects players 0 to 3 in one run, so the human and the computer branch are both taken. A
    // human player's experience goes to the squad at once, while a computer player's is added to
    // pendingExperience and its units get nothing.
    action.player = PlayerSelection{PlayerSelection::All, 0};
    action.amount = 12;
    EXPECT_GE(secondsToFinish(action), 0);
    EXPECT_EQ(member->experience, 12);
    EXPECT_EQ(dead->experience, 0);
    EXPECT_EQ(world->players[kHuman].pendingExperience, 0.0f);
    EXPECT_EQ(raider->experience, 0);
    EXPECT_EQ(world->players[kComputer].pendingExperience, 12.0f);
    action.reset();
    EXPECT_GE(secondsToFinish(action), 0);
    // The second run adds to the pending amount instead of replacing it: 12 + 12 = 24.
    EXPECT_EQ(world->players[kComputer].pendingExperience, 24.0f) << "it adds up";
    // A selection naming no player does nothing.
    ActionPlayerAddExperience nobody;
    // Index 40 is outside the four players, so the selection is empty.
    nobody.player = PlayerSelection{PlayerSelection::One, 40};
    nobody.amount = 5;
    EXPECT_GE(secondsToFinish(nobody), 0);
    // 24 is the two earlier runs of 12; the 5 from the empty selection went nowhere.
    EXPECT_EQ(member->experience, 24);
}

// ---- Speech -------------------------------------------------------------------------------------------

TEST_F(CharacterActionsTest, aWindowedNodeIsSpokenByTheFirstAbleSpeakerAndAFloatingOneByEveryone) {
    worldtest::RecordingHandler window;
    // The handler is a local, while the World is a fixture member that outlives the test body. The
    // pointer is therefore cleared at the end, before the handler is destroyed.
    world->handler = &window;
    addNode("greeting", SpeechNode::Windowed);
    addNode("chatter", SpeechNode::Floating);
    Figure* silent = Figure::create("crowd");
    // Created first, this figure would be the first speaker with the tag, but it is not alive and
    // has to be passed over.
    silent->alive = false;
    Figure* first = Figure::create("crowd");
    Figure* second = Figure::create("crowd");

    ActionForceSpeech windowed;
    windowed.unit = "crowd";
    windowed.node = "greeting";
    EXPECT_GE(secondsToFinish(windowed), 0);
    // Two living figures share the tag, yet a windowed node is spoken once, so there is a single
    // entry with a single line.
    ASSERT_EQ(world->dataEntryLines.size(), 1u) << "one line said";
    ASSERT_EQ(world->dataEntryLines[0].size(), 1u);
    EXPECT_STREQ(world->dataEntryLines[0][0].c_str(), "Line of greeting");

    // The three kinds of output are summed because the test does not depend on which one a
    // floating line arrives through; only the growth in their total counts.
    const std::size_t before = window.speech.size() + window.popups.size() + window.messages.size();
    ActionForceSpeech floating;
    floating.unit = "crowd";
    floating.node = "chatter";
    EXPECT_GE(secondsToFinish(floating), 0);
    const std::size_t after = window.speech.size() + window.popups.size() + window.messages.size();
    EXPECT_GE(after - before, 2u) << "both living speakers say a line";

    // A node no one has, and any node in a multiplayer game, say nothing.
    world->dataEntryLines.clear();
    ActionForceSpeech unknown;
    unknown.unit = "crowd";
    // Differs from the existing "greeting" only in its capital letter, so this also shows that
    // node names are compared with case.
    unknown.node = "Greeting";
    EXPECT_GE(secondsToFinish(unknown), 0);
    world->multiplayer = 1;
    // The windowed action that spoke earlier is run again, so its silence now can come only from
    // the multiplayer flag.
    windowed.reset();
    EXPECT_GE(secondsToFinish(windowed), 0);
    EXPECT_TRUE(world->dataEntryLines.empty());
    EXPECT_EQ(window.speech.size() + window.popups.size() + window.messages.size(), after);
    EXPECT_EQ(warnings.count(), 0u);
    (void)first;
    (void)second;
    world->handler = nullptr;
}

// ---- Teams and players ----------------------------------------------------------------------------------

TEST_F(CharacterActionsTest, changeTeamTakesTheFirstRecordOfThatExactName) {
    // Two records share the name, and the lower index must win, so the expected team is 3 and not
    // 5.
    world->teams[3].name = "Blue";
    world->teams[5].name = "Blue";
    // Both players start on team 1, so an unchanged value can be told apart from the teams 3, 5
    // and 6 used here.
    world->players[kComputer].info.team = 1;
    world->players[kOther].info.team = 1;
    struct Case {
        const char* team;
        std::uint16_t expected;
    };
    // "Blue" comes last because the player is not put back between cases: the earlier ones must
    // each leave team 1 in place. "blue" fails on case, and "None" fails because no record has
    // that name yet.
    for (const Case& c : {Case{"None", 1}, Case{"blue", 1}, Case{"", 1}, Case{"Blue", 3}}) {
        SCOPED_TRACE(c.team);
        ActionChangeTeam action;
        action.player = PlayerSelection{PlayerSelection::One, kComputer};
        action.team = c.team;
        EXPECT_GE(secondsToFinish(action), 0);
        EXPECT_EQ(world->players[kComputer].info.team, c.expected);
        EXPECT_EQ(world->players[kOther].info.team, 1) << "not selected";
    }
    // A record named "None" is a team like any other.
    world->teams[6].name = "None";
    ActionChangeTeam none;
    none.player = PlayerSelection{PlayerSelection::One, kOther};
    none.team = "None";
    EXPECT_GE(secondsToFinish(none), 0);
    // Once a record is named "None", the same choice that changed nothing above moves the player
    // to that record's index, 6.
    EXPECT_EQ(world->players[kOther].info.team, 6);
}

TEST_F(CharacterActionsTest, changePlayerMovesTheFirstTaggedUnitToTheFirstSelectedPlayer) {
    Figure* first = Figure::create("deserters");
    Figure* second = Figure::create("deserters");
    give(first, kComputer);
    give(second, kComputer);
    ActionChangePlayer action;
    action.unit = "deserters";
    // A unit can have one owner, so a selection of several players is ambiguous: the action warns
    // but still goes ahead with the first.
    action.player = PlayerSelection{PlayerSelection::All, 0};
    EXPECT_GE(secondsToFinish(action), 0);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_TRUE(warnings.contains("change player - more than 1 player specified (using 1st player found)"));
    // "All players" begins with player 0.
    EXPECT_EQ(first->playerIndex, 0);
    // Player 0's squad was empty before, so the unit becomes its first member, at index 0.
    EXPECT_EQ(world->players[0].indexOfMember(first->getHandle()), 0);
    // The second figure has the same tag but must stay: only the first match changes sides, and it
    // is also removed from its old squad.
    EXPECT_EQ(world->players[kComputer].squad.size(), 1u);
    EXPECT_EQ(world->players[kComputer].squad.front(), second->getHandle());
    EXPECT_EQ(second->playerIndex, kComputer);

    // An owner outside the player list: the unit is only added.
    Figure* stray = Figure::create("stray");
    // Index 17 is past the four players, so there is no old squad to take the unit out of, and
    // that must not stop the move or cause a warning.
    stray->playerIndex = 17;
    ActionChangePlayer adopt;
    adopt.unit = "stray";
    adopt.player = PlayerSelection{PlayerSelection::One, kHuman};
    warnings.clear();
    EXPECT_GE(secondsToFinish(adopt), 0);
    EXPECT_EQ(stray->playerIndex, kHuman);
    EXPECT_LT(world->players[kHuman].indexOfMember(stray->getHandle()),
              static_cast<std::int32_t>(world->players[kHuman].squad.size()));
    EXPECT_EQ(warnings.count(), 0u);

    struct Case {
        const char* unit;
        PlayerSelection player;
        const char* warning;
    };
    // One case fails to find a unit and the other a player. Each gives its own single warning and
    // leaves the stray with the human player set above.
    for (const Case& c :
         {Case{"nobody", PlayerSelection{PlayerSelection::One, kHuman}, "change player - no unit found"},
          Case{"stray", PlayerSelection{PlayerSelection::One, 30}, "change player - no player specified"}}) {
        warnings.clear();
        ActionChangePlayer failing;
        failing.unit = c.unit;
        failing.player = c.player;
        EXPECT_GE(secondsToFinish(failing), 0);
        ASSERT_EQ(warnings.count(), 1u) << c.warning;
        EXPECT_TRUE(warnings.contains(c.warning)) << c.warning;
        EXPECT_EQ(stray->playerIndex, kHuman);
    }
}

// ---- Moving units ---------------------------------------------------------------------------------------

TEST_F(CharacterActionsTest, unitsGoToTheirOwnLocationOrElseToTheFirst) {
    const std::vector<Vector3> posts{Vector3(20.0f, 0.0f, 20.0f), Vector3(30.0f, 0.0f, 30.0f)};
    struct Case {
        int locations;
        std::vector<int> expected;
    };
    // Units and locations are paired by index. With two locations, units 0 and 1 go to their own
    // and unit 2, which has none, falls back to the first: {0, 1, 0}. With one location, all three
    // go there.
    for (const Case& c : {Case{2, {0, 1, 0}}, Case{1, {0, 0, 0}}}) {
        SCOPED_TRACE(c.locations);
        std::vector<Figure*> units;
        for (int i = 0; i < 3; ++i) {
            Figure* unit = Figure::create("squad", Vector3(5.0f + static_cast<float>(i), 0.0f, 5.0f));
            // A Figure can stand nowhere until this is set, and the action would then leave it
            // where it is.
            unit->standable = [](const Vector3&) { return true; };
            units.push_back(unit);
        }
        std::vector<Figure*> marks;
        for (int i = 0; i < c.locations; ++i)
            marks.push_back(Figure::create("posts", posts[static_cast<std::size_t>(i)], false));
        ActionMoveUnit action;
        action.unit = "squad";
        action.location = "posts";
        EXPECT_GE(secondsToFinish(action), 0);
        for (std::size_t i = 0; i < units.size(); ++i) {
            EXPECT_EQ(units[i]->worldPosition(), posts[static_cast<std::size_t>(c.expected[i])]) << i;
        }
        // Both passes use the same tags, so the figures of the first must be gone before the
        // second starts, or they would be found as extra units and locations.
        for (Figure* f : units) f->remove();
        for (Figure* f : marks) f->remove();
        world->flushDeletedEntities();
    }
    EXPECT_EQ(warnings.count(), 0u);
}

TEST_F(CharacterActionsTest, aUnitWithoutRoomStaysAndMissingTagsWarn) {
    // No standable function is set, so this figure refuses every place and has to stay where it
    // is, without holding back the next unit.
    Figure* blocked = Figure::create("squad", Vector3(5.0f, 0.0f, 5.0f));
    Figure* free = Figure::create("squad", Vector3(6.0f, 0.0f, 5.0f));
    free->standable = [](const Vector3& at) { return at.x == 20.0f; };
    Figure::create("post", Vector3(20.0f, 0.0f, 20.0f), false);
    ActionMoveUnit action;
    action.unit = "squad";
    action.location = "post";
    EXPECT_GE(secondsToFinish(action), 0);
    EXPECT_EQ(blocked->worldPosition(), Vector3(5.0f, 0.0f, 5.0f));
    EXPECT_EQ(free->worldPosition(), Vector3(20.0f, 0.0f, 20.0f));
    // The figure's corner lies 0.125 before its position, and there are 4 cells to a map unit: (20
    // - 0.125) * 4 = 79.5, cut to 79.
    EXPECT_EQ(free->position, Integer3(79, 0, 79)) << "filed again at its new place";
    EXPECT_EQ(warnings.count(), 0u);

    struct Case {
        const char* unit;
        const char* location;
        const char* warning;
    };
    for (const Case& c : {Case{"nobody", "post", "move unit - no unit found"},
                          Case{"squad", "nowhere", "move unit - no location found"}}) {
        // Cleared for each case, so the count of one below belongs to this failure alone.
        warnings.clear();
        ActionMoveUnit failing;
        failing.unit = c.unit;
        failing.location = c.location;
        EXPECT_GE(secondsToFinish(failing), 0);
        ASSERT_EQ(warnings.count(), 1u) << c.warning;
        EXPECT_TRUE(warnings.contains(c.warning)) << c.warning;
    }
    // The "nowhere" case did find the squad, so this confirms that a missing location leaves its
    // units in place.
    EXPECT_EQ(free->worldPosition(), Vector3(20.0f, 0.0f, 20.0f));
}

TEST_F(CharacterActionsTest, aCharacterIsPlacedOnlyWhereItsBodyFitsOnAFloor) {
    // A real Actor is used because Figure replaces canStandAt with a test function, which would
    // bypass the check of body and floor.
    auto* actor = Entity::createOfClass<Actor>(Actor::classType(), true);
    actor->setTagName(String("runner"));
    actor->status.hitPoints = 10;
    // The body fills 2 x 9 x 2 cells, and standHeight is set to the same 9 as the box height.
    actor->position = Integer3(0, 0, 0);
    actor->farCorner = Integer3(2, 9, 2);
    actor->standHeight = 9;
    const Vector3 start = actor->worldPosition();
    // Cells 199..201 under (50, 1, 50) carry a floor; nothing lies under (80, 1, 80).
    ASSERT_NE(maptest::placeTile(world->map, 1, {199, 3, 199}, {201, 4, 201}), nullptr);
    Figure* air = Figure::create("air", Vector3(80.0f, 1.0f, 80.0f), false);
    ActionMoveUnit nowhere;
    nowhere.unit = "runner";
    nowhere.location = "air";
    EXPECT_GE(secondsToFinish(nowhere), 0);
    EXPECT_EQ(actor->worldPosition(), start);
    // Asking the World directly gives the same refusal, so the actor stayed because the place was
    // rejected and not because the action failed to find its unit or location.
    EXPECT_FALSE(world->placeEntityAt(actor->getHandle(), air->worldPosition()));

    Figure::create("floor", Vector3(50.0f, 1.0f, 50.0f), false);
    ActionMoveUnit onto;
    onto.unit = "runner";
    onto.location = "floor";
    EXPECT_GE(secondsToFinish(onto), 0);
    EXPECT_EQ(actor->worldPosition(), Vector3(50.0f, 1.0f, 50.0f)) << "exactly there, not near it";
    // Being turned away for lack of a floor is not reported; the action warns about missing tags
    // only.
    EXPECT_EQ(warnings.count(), 0u);
}

// ---- Combat -----------------------------------------------------------------------------------------------

TEST_F(CharacterActionsTest, combatStartsOnlyWhenTheSettingAllowsAndNotAgainWhileRunning) {
    Figure* raider = Figure::create();
    // Gives a computer player a unit, so that there is someone to form a turn group when combat
    // starts.
    give(raider, kComputer);
    ActionStartCombatMode action;
    world->gameSettings.turnBasedSingle = 0;
    EXPECT_GE(secondsToFinish(action), 0);
    EXPECT_EQ(world->turnMode, 0) << "the setting is off";

    world->gameSettings.turnBasedSingle = 2;
    // The action finished without effect while the setting was off, so it is reset before being
    // tried with the setting on.
    action.reset();
    EXPECT_GE(secondsToFinish(action), 0);
    ASSERT_NE(world->turnMode, 0);
    const std::size_t groups = world->turnGroups.size();
    ASSERT_GT(groups, 0u);
    // The 7 is a marker: starting combat over would be expected to set the current group again.
    // Together with the late unit of another player, which could add a group, it reveals a
    // restart.
    world->currentTurnGroup = 7;
    Figure* late = Figure::create();
    give(late, kOther);
    action.reset();
    EXPECT_GE(secondsToFinish(action), 0);
    EXPECT_EQ(world->turnGroups.size(), groups) << "running combat is left as it is";
    EXPECT_EQ(world->currentTurnGroup, 7);
}

// ---- In the World -------------------------------------------------------------------------------------------

TEST_F(CharacterActionsTest, aStoredTriggerMovesAUnitToAnotherPlayerAndTeam) {
    world->teams[4].name = "Rebels";
    Figure* guard = Figure::create("guard", Vector3(5.0f, 0.0f, 5.0f));
    // Without this the figure would refuse the gate's position and the move would leave it at its
    // start.
    guard->standable = [](const Vector3&) { return true; };
    give(guard, kComputer);
    Figure::create("gate", Vector3(40.0f, 0.0f, 12.0f), false);
    auto* change = new ActionChangePlayer();
    change->unit = "guard";
    change->player = PlayerSelection{PlayerSelection::One, kOther};
    // Only this first action is made blocking, so the stored trigger holds a mix of blocking and
    // non-blocking actions.
    change->setBlocking(true);
    auto* team = new ActionChangeTeam();
    team->player = PlayerSelection{PlayerSelection::One, kOther};
    team->team = "Rebels";
    auto* move = new ActionMoveUnit();
    move->unit = "guard";
    move->location = "gate";
    auto* experience = new ActionAddExperience();
    experience->unit = "guard";
    experience->amount = 100;
    // The trigger takes over the four actions and is deleted once written, so these pointers must
    // not be used after this call. What runs in the World is the trigger read back from the file,
    // for the default 30 ticks.
    runStoredTrigger({change, team, move, experience});
    // The change of player, the new team, the position and the experience each come from a
    // different action, so together these checks show that all four survived storing and ran.
    EXPECT_EQ(guard->playerIndex, kOther);
    EXPECT_EQ(world->players[kOther].squad.size(), 1u);
    // The guard was the computer player's only member, so its old squad must end up empty.
    EXPECT_TRUE(world->players[kComputer].squad.empty());
    EXPECT_EQ(world->players[kOther].info.team, 4);
    EXPECT_EQ(guard->worldPosition(), Vector3(40.0f, 0.0f, 12.0f));
    EXPECT_EQ(guard->experience, 100);
    EXPECT_TRUE(world->triggers.getTriggers().empty()) << "the trigger ran through and is gone";
    EXPECT_EQ(warnings.count(), 0u);
}

}  // namespace
