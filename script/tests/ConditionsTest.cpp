// The event and state conditions of triggers: the registry, their stored
// fields, and when each holds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ToolBarParam.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/viewer/GameWindowRecord.h"
#include "game/world/CampaignServices.h"
#include "script/Conditions.h"
#include "script/QuantityConditions.h"
#include "script/TriggerManager.h"
#include "script/VariableActions.h"
#include "script/tests/ConditionFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using conditiontest::ScriptUnit;

/// The stored block of a property.
std::string blockOf(TriggerProperty& property) {
    // The file is declared before the stream because the stream is given only its raw pointer:
    // locals are destroyed in reverse order, so the stream ends while the file still exists.
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    // A failed write is recorded against the running test, but the helper carries on and returns
    // whatever text the file holds.
    EXPECT_TRUE(property.writeStream(out, false));
    // Copied with its explicit length, so a zero byte inside the block would not cut the string
    // short.
    return std::string(file->text().c_str(), file->text().length());
}

/// A fresh instance of the property's class read from its stored record.
template <typename T>
std::unique_ptr<T> readBack(TriggerProperty& property) {
    // Declared outside the inner scope so that the same file outlives the writer and can then
    // serve the reader.
    Ref<StringFile> file = makeRef<StringFile>();
    {
        // The inner scope destroys the writer before the file is rewound, so nothing the writer
        // does at its end can touch the file once reading has begun.
        BOStream out(true, file.get());
        EXPECT_TRUE(writeTriggerProperty(out, property));
    }
    file->seek(0);
    BIStream in(true, file.get());
    // The class of the result is decided by the record, not by T, so the object arrives as a base
    // pointer and has to be checked with the cast below.
    std::unique_ptr<TriggerProperty> read(readTriggerProperty(in));
    auto* typed = dynamic_cast<T*>(read.get());
    EXPECT_NE(typed, nullptr);
    // Ownership moves to the typed pointer only when the cast succeeds. On a record of another
    // class `read` keeps the object and deletes it, and the caller gets null along with the
    // recorded failure.
    if (typed != nullptr) read.release();
    return std::unique_ptr<T>(typed);
}

/// Reads a block without records (a record written before the fields existed) into the property.
void readEmptyBlock(TriggerProperty& property) {
    // A condition with no fields of its own supplies a well-formed block that is empty, so the
    // test needs no hand-written copy of the stream format.
    ConditionAlways fieldless;
    const std::string block = blockOf(fieldless);
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        // The bytes go in as they are, without the record that writeTriggerProperty would put
        // around them, because readStream below expects just what writeStream produced in blockOf.
        out.write(block.data(), static_cast<std::int32_t>(block.size()));
    }
    file->seek(0);
    BIStream in(true, file.get());
    // The property may already hold values. Callers rely on the read replacing them with the
    // declared defaults where the block has no such field.
    EXPECT_TRUE(property.readStream(in, false));
}

/// The labels of the rows the trigger editor shows.
std::vector<std::string> rowsOf(TriggerProperty& property) {
    std::vector<ToolBarParam> rows;
    property.describe(rows, false);
    std::vector<std::string> labels;
    for (const ToolBarParam& row : rows) labels.emplace_back(row.label.c_str());
    return labels;
}

/// A campaign with a variable table of its own.
class TestCampaign : public CampaignServices {
public:
    // Campaign variables resolve to this table for the lifetime of the object. Keep just one alive
    // at a time: the destructor installs null, not the services that were there before.
    TestCampaign() { CampaignServices::install(this); }
    ~TestCampaign() override { CampaignServices::install(nullptr); }
    // Hands out the address of a member, so the pointer is good only while the campaign object
    // lives and must not be deleted.
    VariableSet* variables() override { return &table; }
    VariableSet table;
};

// Adds to the shared world a registry that is emptied after each test, a game window made on
// demand, and triggers whose firing can be read back from a mission variable.
class ConditionsTest : public conditiontest::ConditionTest {
protected:
    // Undoes the registration done in the ConditionTest constructor, which runs anew for each
    // test, so entries do not carry over from one test to the next.
    ~ConditionsTest() override { clearTriggerPropertyRegistry(); }

    /// A game window as the in-game screens leave it.
    GameWindowRecord& gameWindow() {
        // Made on the first call and kept by the fixture; the world gets a plain pointer. A test
        // that never calls this has no in-game window at all, which the "Gui Open" test uses for
        // its first checks.
        if (!window_) window_ = std::make_unique<GameWindowRecord>();
        world->handler = window_.get();
        return *window_;
    }

    /// A trigger holding the condition whose action sets the mission variable "fired" to "yes".
    Trigger* addTrigger(TriggerCondition* condition) {
        // The condition must come from new and must not be deleted by the test afterwards: it is
        // handed to the trigger, and the trigger to the world.
        auto* trigger = new Trigger();
        trigger->name = "t";
        auto* action = new ActionSetVariable();
        action->variable = "fired";
        action->value = "yes";
        trigger->addProperty(action);
        trigger->addProperty(condition);
        // Computed after the condition has been added, since the mask depends on which events the
        // conditions wait for; a skill use condition, for example, gives TriggerEventSkillUse.
        trigger->computeEventMask();
        world->triggers.add(trigger);
        return trigger;
    }
    // The variable stays set once an action has run. A test that tries several cases has to empty
    // the mission variables between them, or an earlier "yes" would count for a later case.
    bool fired() { return world->variables.get("fired") == "yes"; }

    std::unique_ptr<GameWindowRecord> window_;
};

// ---- Registry ------------------------------------------------------------------------------

TEST_F(ConditionsTest, theTwentyConditionsFollowTheActionsInTheEditorsOrder) {
    // Compared as a whole with the registry, so number, order and exact spelling are all fixed
    // here. Adding, moving or renaming a condition means changing this list too.
    const std::vector<std::string> expected{"Always",
                                            "Never",
                                            "Speech Occured",
                                            "Skill Use Occured",
                                            "Variable",
                                            "Timer",
                                            "Quantity - Team",
                                            "Quantity - Player",
                                            "Quantity - Player Kills",
                                            "Quantity - Unit",
                                            "Object Script State",
                                            "WeaponMode is",
                                            "World mode of play is",
                                            "Gui Open",
                                            "Right Click on Tab",
                                            "All Alive at Exit Grid",
                                            "Can See",
                                            "Brain Extraction Complete",
                                            "MP - Game Timed Out",
                                            "Main Actor Alive"};
    const auto& registry = triggerPropertyRegistry();
    std::vector<std::string> conditions;
    std::vector<std::string> hidden;
    bool conditionSeen = false;
    for (const auto& prototype : registry) {
        // Actions are skipped, but one that appears after the first condition fails the test: the
        // registry has to keep all its actions in front.
        if (prototype->isAction()) {
            EXPECT_FALSE(conditionSeen) << "action after a condition: " << prototype->getName().c_str();
            continue;
        }
        conditionSeen = true;
        conditions.emplace_back(prototype->getName().c_str());
        if (prototype->isHidden()) hidden.emplace_back(prototype->getName().c_str());
        // The clone belongs to the caller, hence the unique_ptr. The assertion stops the test
        // before a null clone would be used in the lines below.
        std::unique_ptr<TriggerProperty> fresh(prototype->clone());
        ASSERT_NE(fresh, nullptr);
        EXPECT_STREQ(fresh->getName().c_str(), prototype->getName().c_str());
        EXPECT_FALSE(fresh->isAction());
    }
    EXPECT_EQ(conditions, expected);
    EXPECT_EQ(hidden,
              (std::vector<std::string>{"WeaponMode is", "World mode of play is", "Gui Open", "Right Click on Tab"}));
}

TEST_F(ConditionsTest, descriptionsShowTheFieldsInTheirFixedTexts) {
    ConditionSkillUseOccured skill;
    skill.user = "thief";
    skill.skill = "lockpick";
    skill.target = "chest";
    ConditionVariable mission;
    mission.variable = "door";
    mission.value = "open";
    // Copied after variable and value are set, so the two expected texts differ only in the word
    // "mission" or "campaign".
    ConditionVariable campaign = mission;
    campaign.campaign = true;
    ConditionTimer timer;
    timer.timer = "bomb";
    // Two different bounds make both visible in the text, as "3-9". Equal bounds would not show
    // whether the second one is printed.
    timer.number = QualifiedNumber{QualifiedNumber::MoreThan, 3, 9};
    ConditionWeaponModeEquals weapon;
    weapon.weapon = "rifle";
    weapon.mode = "Burst";
    ConditionGUIOpen gui;
    gui.gui = "Loot";
    ConditionAllAliveAtExitGrids exits;
    exits.players = PlayerSelection{PlayerSelection::All, 0};
    ConditionSpeechOccured speech;
    speech.event = "greeting";
    ConditionRightClickOnTab tab;
    tab.entity = "medic";
    ConditionObjectScriptState state;
    state.unit = "switch";
    ConditionWorldPlayModeEquals mode;
    mode.mode = "CTB";
    // The table holds addresses of the local conditions above, which stay in scope until the loop
    // is done.
    const std::vector<std::pair<TriggerProperty*, std::string>> cases{
        {&skill, "'thief' used skill 'lockpick' on 'chest'"},
        {&mission, "If mission variable 'door' is 'open'"},
        {&campaign, "If campaign variable 'door' is 'open'"},
        {&timer, "If Timer 'bomb' is More than 3-9"},
        {&weapon, "Weapon rifle mode is Burst"},
        {&gui, "Gui 'Loot' is open"},
        {&exits, "All players has all alive at exid grids"},
        {&speech, "Speech Event greeting Occured"},
        {&tab, "user right clicked on medic tab"},
        {&state, "Object Script State of switch"},
        {&mode, "World mode is CTB"},
    };
    // The expected side is a std::string, so this compares characters and not the addresses of two
    // C strings.
    for (const auto& [property, text] : cases) EXPECT_EQ(property->getDescription().c_str(), text);
}

TEST_F(ConditionsTest, editedFieldsReadBackAndConstructedValuesDifferFromDeclaredDefaults) {
    // Constructed empty, an empty value is stored; a record without the field reads the declared default.
    ConditionWeaponModeEquals weapon;
    EXPECT_TRUE(weapon.mode.empty());
    // A stored empty value wins over the declared default: the mode comes back empty here, while
    // the block without fields read next gives "Single".
    EXPECT_TRUE(readBack<ConditionWeaponModeEquals>(weapon)->mode.empty());
    readEmptyBlock(weapon);
    EXPECT_STREQ(weapon.mode.c_str(), "Single");
    ConditionWorldPlayModeEquals mode;
    EXPECT_TRUE(mode.mode.empty());
    readEmptyBlock(mode);
    EXPECT_STREQ(mode.mode.c_str(), "TB");

    ConditionTimer timer;
    timer.timer = "bomb";
    // A negative first number and a different second one show that the sign and both bounds
    // survive storing, even though the qualifier is Exactly.
    timer.number = QualifiedNumber{QualifiedNumber::Exactly, -4, 12};
    auto timerBack = readBack<ConditionTimer>(timer);
    EXPECT_STREQ(timerBack->timer.c_str(), "bomb");
    EXPECT_EQ(timerBack->number, timer.number);

    ConditionCanSee see;
    // The two selections differ in kind and in player, so fields that were swapped or written
    // twice would be noticed.
    see.first = PlayerSelection{PlayerSelection::EnemiesOf, 3};
    see.second = PlayerSelection{PlayerSelection::All, 0};
    auto seeBack = readBack<ConditionCanSee>(see);
    EXPECT_EQ(seeBack->first, see.first);
    EXPECT_EQ(seeBack->second, see.second);

    ConditionObjectScriptState state;
    state.unit = "switch";
    // A new condition asks for the active state, so only a false that was really stored and read
    // can make the last check pass.
    state.scriptState = false;
    auto stateBack = readBack<ConditionObjectScriptState>(state);
    EXPECT_STREQ(stateBack->unit.c_str(), "switch");
    EXPECT_FALSE(stateBack->scriptState);
}

// ---- Fields that depend on others -------------------------------------------------------------

TEST_F(ConditionsTest, aSneakConditionsTargetIsItsUserAndItsTargetIsNeitherStoredNorShown) {
    ConditionSkillUseOccured sneak;
    sneak.user = "thief";
    sneak.skill = "sneak";
    sneak.target = "guard";
    // Searches the stored text for the label of the target field. The value "guard" is set on
    // purpose, so the field is left out because of the skill and not because it is empty.
    EXPECT_EQ(blockOf(sneak).find("on Entity"), std::string::npos);
    EXPECT_EQ(rowsOf(sneak), (std::vector<std::string>{"Entity", "used Skill"}));
    auto back = readBack<ConditionSkillUseOccured>(sneak);
    // "guard" is lost in storing, and reading fills the target from the user: a sneak by "thief"
    // comes back with "thief" as its target.
    EXPECT_STREQ(back->target.c_str(), "thief");

    // The same object with another skill gets its third row and its stored target back, so the
    // skill alone decides.
    ConditionSkillUseOccured pick = sneak;
    pick.skill = "lockpick";
    pick.target = "chest";
    EXPECT_EQ(rowsOf(pick), (std::vector<std::string>{"Entity", "used Skill", "on Entity"}));
    EXPECT_STREQ(readBack<ConditionSkillUseOccured>(pick)->target.c_str(), "chest");
}

TEST_F(ConditionsTest, onlyTheWindowsWithAnotherPartyAskForOtherUnit) {
    // Covers the eleven names the editor offers plus two it does not. "loot" in lower case counts
    // as a window without another party, so the names are matched with regard to case.
    for (const char* gui : {"None", "Inv", "Main", "Char", "Loot", "Steal", "Barter", "Options", "Talvorn", "Kavdex",
                            "Speech", "loot", "Nothing"}) {
        ConditionGUIOpen condition;
        condition.gui = gui;
        condition.otherUnit = "trader";
        const std::string name(gui);
        const bool party = name == "Loot" || name == "Steal" || name == "Barter";
        EXPECT_EQ(rowsOf(condition).size(), party ? 2u : 1u) << gui;
        EXPECT_EQ(blockOf(condition).find("Other Unit") != std::string::npos, party) << gui;
        // otherUnit was set to "trader" in each round. It comes back empty for the other windows
        // because the field was never written.
        EXPECT_STREQ(readBack<ConditionGUIOpen>(condition)->otherUnit.c_str(), party ? "trader" : "") << gui;
    }
}

TEST_F(ConditionsTest, theEditorIsOfferedChoiceListsWithTheirHeights) {
    ConditionWeaponModeEquals weapon;
    std::vector<ToolBarParam> rows;
    weapon.describe(rows, false);
    // Asserted, not just expected, because the next lines index into the rows and would read past
    // the end if one were missing.
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[1].choices.size(), 11u);
    EXPECT_STREQ(rows[1].choices.front().c_str(), "Single");
    EXPECT_STREQ(rows[1].choices.back().c_str(), "Reload");
    EXPECT_EQ(rows[1].listHeight, 220);

    ConditionSkillUseOccured skill;
    rows.clear();
    skill.describe(rows, false);
    // A new condition has no skill yet and so is not a sneak; that is why the target row is
    // present as the third one.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].choices.size(), 8u);
    // Eight choices at 18 each plus 5 make 149, whereas the two lists of eleven choices in this
    // test use a height of 220.
    EXPECT_EQ(rows[1].listHeight, 8 * 18 + 5);

    ConditionGUIOpen gui;
    rows.clear();
    gui.describe(rows, false);
    // No window is chosen in a new condition, so the row for the other unit is absent and only the
    // choice list remains.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].choices.size(), 11u);
    EXPECT_EQ(rows[0].listHeight, 220);
}

// ---- Always, Never and the events ----------------------------------------------------------------

TEST_F(ConditionsTest, alwaysFiresAtTheFirstCheckAndNeverNever) {
    world->nextTickTime = 0.0001f;
    addTrigger(new ConditionNever());
    for (int i = 0; i < 50; ++i) {
        // The clock is moved on by one tick before each update, so the trigger gets fifty separate
        // chances to fire, not fifty looks at the same moment.
        world->nextTickTime += world->tickLength;
        world->triggers.update();
    }
    EXPECT_FALSE(fired());
    // Removes the Never trigger so that the next result comes from the Always trigger alone. The
    // variable needs no reset, because it was just shown to be unset.
    world->triggers.clear();
    addTrigger(new ConditionAlways());
    world->nextTickTime += world->tickLength;
    world->triggers.update();
    EXPECT_TRUE(fired()) << "the action started in the pass of the first check";
}

TEST_F(ConditionsTest, skillUseMatchesSkillUserAndTargetOfTheEvent) {
    ScriptUnit* thief = unit(Vector3(10.0f, 0.0f, 10.0f), "thief");
    ScriptUnit* chest = unit(Vector3(12.0f, 0.0f, 10.0f), "chest");
    ScriptUnit* door = unit(Vector3(14.0f, 0.0f, 10.0f), "door");
    struct Case {
        const char* skill;
        const char* target;
        const char* usedSkill;
        Entity* usedOn;
        bool holds;
    };
    // The user is "thief" throughout, and each row varies one thing: the entity used on, the skill
    // used, or the case of the skill name, which must match exactly. The sneak rows leave the
    // target empty; after storing it becomes the user, so the event holds on the thief and not on
    // the chest.
    const Case cases[] = {
        {"lockpick", "chest", "lockpick", chest, true},
        {"lockpick", "chest", "lockpick", door, false},
        {"lockpick", "chest", "steal", chest, false},
        {"Lockpick", "chest", "lockpick", chest, false},
        {"sneak", "", "sneak", thief, true},
        {"sneak", "", "sneak", chest, false},
    };
    for (const Case& c : cases) {
        // Both resets are needed: a trigger left from the last case could fire too, and a "yes"
        // left behind would make a case that should fail look fired.
        world->triggers.clear();
        world->variables.removeAll();
        auto* condition = new ConditionSkillUseOccured();
        condition->user = "thief";
        condition->skill = c.skill;
        condition->target = c.target;
        // The stored form decides the target of a sneak.
        Trigger* trigger = addTrigger(readBack<ConditionSkillUseOccured>(*condition).release());
        // The trigger received the copy read back from storage, so the original still belongs to
        // the test and is deleted here.
        delete condition;
        EXPECT_EQ(trigger->eventMask, TriggerEventSkillUse);
        // No update follows before the result is read, so the condition is tested and the action
        // run within the call that fires the event.
        world->triggers.fireSkillUseEvent(thief->getHandle(), c.usedOn->getHandle(), String(c.usedSkill));
        EXPECT_EQ(fired(), c.holds) << c.skill << " " << c.usedSkill << " on " << c.usedOn->tagName.c_str();
    }
    // Outside the event the fields are empty.
    ConditionSkillUseOccured outside;
    outside.user = "thief";
    outside.skill = "lockpick";
    EXPECT_FALSE(outside.test());
}

TEST_F(ConditionsTest, aStaleEventHandleIsClearedAndStandsForTheNullEntity) {
    ScriptUnit* medic = unit(Vector3(10.0f, 0.0f, 10.0f), "medic");
    ConditionRightClickOnTab tab;
    tab.entity = "medic";
    // The event's field is set directly, without firing, so that test() can be called alone and
    // its effect on the handle observed.
    world->triggers.rightClickedEntity = medic->getHandle();
    EXPECT_TRUE(tab.test());
    EntityHandle handle = medic->getHandle();
    world->queueEntityDeletion(handle);
    EXPECT_FALSE(tab.test());
    // Testing the condition changes the manager's state: a handle that no longer resolves is
    // replaced by the null handle, not merely ignored.
    EXPECT_TRUE(world->triggers.rightClickedEntity.isNull()) << "the stale handle was cleared";
    // The stale handle is put back, since the previous test cleared it. It resolves to the null
    // entity, whose empty tag equals the empty name, so the condition holds.
    tab.entity = "";
    world->triggers.rightClickedEntity = medic->ownHandle;
    EXPECT_TRUE(tab.test()) << "the null entity has no tag";
}

TEST_F(ConditionsTest, rightClickAndSpeechHoldForTheirEventOnly) {
    ScriptUnit* medic = member(1, Vector3(10.0f, 0.0f, 10.0f), "medic");
    ScriptUnit* other = member(1, Vector3(12.0f, 0.0f, 10.0f), "other");
    auto* tab = new ConditionRightClickOnTab();
    tab->entity = "medic";
    addTrigger(tab);
    // The wrong tab comes first: it must leave the trigger unfired yet still able to fire, because
    // the same trigger then has to answer to the right one.
    world->triggers.fireRightClickOnTabEvent(other->getHandle());
    EXPECT_FALSE(fired());
    world->triggers.fireRightClickOnTabEvent(medic->getHandle());
    EXPECT_TRUE(fired());

    struct Case {
        const char* event;
        const char* spoken;
        bool holds;
    };
    // Speech names must match in case, and an empty event name holds for nothing, not even for an
    // empty speech. This differs from the tab condition, where an empty name matches the null
    // entity.
    for (const Case& c : {Case{"greeting", "greeting", true}, Case{"greeting", "Greeting", false}, Case{"", "", false},
                          Case{"", "greeting", false}}) {
        world->triggers.clear();
        world->variables.removeAll();
        auto* speech = new ConditionSpeechOccured();
        speech->event = c.event;
        addTrigger(speech);
        world->triggers.fireSpeechEvent(String(c.spoken));
        EXPECT_EQ(fired(), c.holds) << "'" << c.event << "' at '" << c.spoken << "'";
    }
}

// ---- Variables and timers -------------------------------------------------------------------------

TEST_F(ConditionsTest, variablesCompareNameAndValueWithoutRegardToCase) {
    TestCampaign campaign;
    // "Door" exists only among the mission variables and "town" only in the campaign table, so a
    // lookup in the wrong table shows up as a wrong result.
    world->variables.set("Door", "Open");
    campaign.table.set("town", "burnt");
    struct Case {
        bool campaign;
        const char* name;
        const char* value;
        bool holds;
    };
    // A missing variable reads as empty, so it equals an empty value: "missing" holds against ""
    // but not against "x", and "door" holds against "" in the campaign table. An empty variable
    // name is the exception and never holds, even against an empty value.
    const Case cases[] = {
        {false, "", "", false},           {false, "door", "OPEN", true}, {false, "DOOR", "open", true},
        {false, "door", "closed", false}, {false, "missing", "", true},  {false, "missing", "x", false},
        {false, "town", "burnt", false},  {true, "TOWN", "Burnt", true}, {true, "door", "open", false},
        {true, "door", "", true},
    };
    for (const Case& c : cases) {
        ConditionVariable condition;
        condition.campaign = c.campaign;
        condition.variable = c.name;
        condition.value = c.value;
        EXPECT_EQ(condition.test(), c.holds) << c.campaign << " '" << c.name << "' '" << c.value << "'";
    }
}

TEST_F(ConditionsTest, aCampaignVariableWithoutACampaignReadsEmpty) {
    ConditionVariable condition;
    condition.campaign = true;
    condition.variable = "town";
    // With no campaign installed the lookup yields an empty text and no failure. The condition's
    // own value is still empty here, so the two are equal and it holds.
    EXPECT_TRUE(condition.test());
    condition.value = "burnt";
    EXPECT_FALSE(condition.test());
}

TEST_F(ConditionsTest, timersCompareWholeSecondsWithOneDrawPerTest) {
    struct Case {
        const char* timer;
        std::int64_t startSeconds;
        bool countdown;
        std::int64_t elapsedMs;
        QualifiedNumber number;
        bool holds;
    };
    // Milliseconds are cut toward zero. A countdown from 0 after 1,500 ms stands at -1.5 s and
    // compares as -1, where rounding down would give -2; one from 2 has 0.5 s left and compares as
    // 0.
    const Case cases[] = {
        {"t", 9, false, 999, {QualifiedNumber::MoreThan, 9, 9}, false},  // 9,999 ms is 9 seconds
        {"t", 9, false, 1000, {QualifiedNumber::MoreThan, 9, 9}, true},  // 10 seconds
        {"none", 0, false, 0, {QualifiedNumber::LessThan, 1, 1}, true},  // no such timer: 0
        {"none", 0, false, 0, {QualifiedNumber::Exactly, 0, 0}, true},   // 0 exactly
        {"t", 0, true, 1500, {QualifiedNumber::Exactly, -1, -1}, true},  // run out 1.5 s ago
        {"t", 2, true, 1500, {QualifiedNumber::Exactly, 0, 0}, true},    // 0.5 s left
    };
    for (const Case& c : cases) {
        world->timers.removeAll();
        // The clock is set before the timer starts and then advanced, so the time that passes for
        // the timer is exactly elapsedMs.
        world->gameClock = 100000;
        world->timers.start("t", c.startSeconds, c.countdown);
        world->gameClock += c.elapsedMs;
        ConditionTimer condition;
        condition.timer = c.timer;
        condition.number = c.number;
        // Marked directly before the test, so anything drawn while setting up the case is not
        // counted.
        markDraws();
        EXPECT_EQ(condition.test(), c.holds) << c.timer << " " << c.startSeconds << " +" << c.elapsedMs;
        // One draw is made even when both bounds are equal or the timer does not exist. Skipping
        // it in such cases would shift the numbers that everything after it gets from the World's
        // generator.
        EXPECT_EQ(drawsSince(), 1);
    }
}

// ---- Tagged entities --------------------------------------------------------------------------------

TEST_F(ConditionsTest, withoutTaggedEntitiesWeaponModeHoldsAndScriptStateDoesNotBothWarningEachTest) {
    testsupport::WarningCapture warnings;
    ConditionWeaponModeEquals weapon;
    weapon.weapon = "rifle";
    weapon.mode = "Single";
    ConditionObjectScriptState state;
    state.unit = "switch";
    // Run twice to show that the warnings are not limited to the first time: two conditions in two
    // rounds give the four warnings counted below.
    for (int i = 1; i <= 2; ++i) {
        EXPECT_TRUE(weapon.test());
        EXPECT_FALSE(state.test());
    }
    ASSERT_EQ(warnings.count(), 4u);
    EXPECT_TRUE(warnings.contains("script did not specify a weapon - aborting"));
    EXPECT_TRUE(warnings.contains("script did not specify a unit - aborting"));
}

TEST_F(ConditionsTest, weaponModeMatchesTheAnimationNameOrReloadForADisabledMode) {
    ScriptUnit* pistol = unit(Vector3(10.0f, 0.0f, 10.0f), "gun");
    ScriptUnit* rifle = unit(Vector3(12.0f, 0.0f, 10.0f), "gun");
    // Both units carry the tag "gun" but differ in mode, so a match on either one is enough:
    // "Single" holds through the pistol and "Burst" through the rifle.
    pistol->weaponMode.animationName = "Single";
    pistol->weaponMode.enabled = 1;
    rifle->weaponMode.animationName = "Burst";
    rifle->weaponMode.enabled = 1;
    struct Case {
        const char* mode;
        bool rifleEnabled;
        bool holds;
    };
    for (const Case& c : {Case{"Single", true, true}, Case{"Burst", true, true}, Case{"Throw", true, false},
                          Case{"Reload", true, false}, Case{"Reload", false, true}, Case{"burst", true, false}}) {
        // Set in each round because the units are shared by the cases. With the rifle disabled
        // "Reload" holds although its animation name is still "Burst"; with both enabled it does
        // not.
        rifle->weaponMode.enabled = c.rifleEnabled ? 1 : 0;
        ConditionWeaponModeEquals condition;
        condition.weapon = "gun";
        condition.mode = c.mode;
        EXPECT_EQ(condition.test(), c.holds) << c.mode << " " << c.rifleEnabled;
    }
}

TEST_F(ConditionsTest, scriptStateHoldsWhenAnyTaggedEntityHasIt) {
    ScriptUnit* a = unit(Vector3(10.0f, 0.0f, 10.0f), "switch");
    ScriptUnit* b = unit(Vector3(12.0f, 0.0f, 10.0f), "switch");
    ConditionObjectScriptState on;
    on.unit = "switch";
    // Copied before scriptState is changed, so both conditions look at the same tag and ask for
    // opposite states.
    ConditionObjectScriptState off = on;
    off.scriptState = false;
    EXPECT_FALSE(on.test());
    EXPECT_TRUE(off.test());
    b->scriptActive = true;
    // With one switch active and the other not, both conditions hold at once. They are not
    // negations of each other: each asks whether some tagged entity has its state.
    EXPECT_TRUE(on.test());
    EXPECT_TRUE(off.test());
    a->scriptActive = true;
    EXPECT_FALSE(off.test());
}

// ---- World and windows ----------------------------------------------------------------------------------

TEST_F(ConditionsTest, worldModeOfPlayFollowsTheTurnMode) {
    struct Case {
        const char* mode;
        std::int32_t turnMode;
        bool holds;
    };
    // Turn mode 0 is "CTB", both 1 and 2 are "TB", and 3 is neither. The names must match in case,
    // and an empty name holds for no mode, not even 0.
    for (const Case& c : {Case{"CTB", 0, true}, Case{"CTB", 1, false}, Case{"TB", 0, false}, Case{"TB", 1, true},
                          Case{"TB", 2, true}, Case{"TB", 3, false}, Case{"tb", 1, false}, Case{"", 0, false}}) {
        world->turnMode = c.turnMode;
        ConditionWorldPlayModeEquals condition;
        condition.mode = c.mode;
        EXPECT_EQ(condition.test(), c.holds) << c.mode << " " << c.turnMode;
    }
}

TEST_F(ConditionsTest, guiOpenNamesTheOpenInGameWindow) {
    const char* const names[] = {"None",   "Inv",    "Main",    "Char", "Options", "Talvorn",
                                 "Kavdex", "Speech", "Unknown", "Loot", "Steal",   "Barter"};
    // Without an in-game main window nothing is open, not even "None".
    for (const char* name : names) {
        ConditionGUIOpen condition;
        condition.gui = name;
        // No window has been made yet, so the world has no handler from this fixture. The call to
        // gameWindow() has to stay below this loop.
        EXPECT_FALSE(condition.test()) << name;
    }
    GameWindowRecord& window = gameWindow();
    const std::pair<const char*, std::int32_t> windows[] = {{"None", 0},    {"Inv", 1},     {"Main", 2},
                                                            {"Char", 3},    {"Options", 9}, {"Talvorn", 10},
                                                            {"Kavdex", 11}, {"Speech", 12}};
    for (const auto& [name, id] : windows) {
        // Also runs through ids that belong to none of the names in the table, such as 4 to 6 for
        // loot, steal and barter, to show that each name answers to its own id alone.
        for (std::int32_t open : {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14}) {
            window.windowId = open;
            ConditionGUIOpen condition;
            condition.gui = name;
            EXPECT_EQ(condition.test(), open == id) << name << " with window " << open;
        }
    }
    window.windowId = 0;
    ConditionGUIOpen unknown;
    unknown.gui = "Unknown";
    // Window 0 is the one "None" stands for, so an unknown name is not treated as "None".
    EXPECT_FALSE(unknown.test());

    // The speech window answers for itself, whatever id the window recorded.
    ConditionGUIOpen speech;
    speech.gui = "Speech";
    // The window id is still 0 here, so it is the flag alone that makes the condition hold. In the
    // loop above, id 12 was enough without the flag being set.
    window.speechWindowOpen = true;
    EXPECT_TRUE(speech.test());
    window.speechWindowOpen = false;
    EXPECT_FALSE(speech.test());
}

TEST_F(ConditionsTest, lootStealAndBarterAskForTheOtherPartysTag) {
    ScriptUnit* trader = unit(Vector3(10.0f, 0.0f, 10.0f), "trader");
    ScriptUnit* stranger = unit(Vector3(12.0f, 0.0f, 10.0f), "stranger");
    GameWindowRecord& window = gameWindow();
    // Each row names the handle field in which that window keeps its other party, as a pointer to
    // member, so one loop can serve three different fields.
    const std::tuple<const char*, std::int32_t, EntityHandle GameWindowRecord::*> windows[] = {
        {"Loot", 4, &GameWindowRecord::lootPartner},
        {"Steal", 5, &GameWindowRecord::stealPartner},
        {"Barter", 6, &GameWindowRecord::barterPartner},
    };
    for (const auto& [name, id, party] : windows) {
        ConditionGUIOpen condition;
        condition.gui = name;
        condition.otherUnit = "trader";
        window.windowId = id;
        // The window id is already right, so only the tag of the other party can make this check
        // fail.
        window.*party = stranger->getHandle();
        EXPECT_FALSE(condition.test()) << name << " on an entity without the tag";
        window.*party = trader->getHandle();
        EXPECT_TRUE(condition.test()) << name;
        // The partner is still the trader, which shows that the right partner does not count
        // unless its window is the open one.
        window.windowId = 0;
        EXPECT_FALSE(condition.test()) << name << " closed";
        // Cleared so that the next window cannot pass by way of a partner left from this one.
        window.*party = EntityHandle();
    }
}

TEST_F(ConditionsTest, worldFlagsAndTheMainCharacter) {
    ConditionBrainExtractionComplete brain;
    ConditionMulitplayerTimedOut timedOut;
    EXPECT_FALSE(brain.test());
    EXPECT_FALSE(timedOut.test());
    world->brainExtractionComplete = 1;
    world->multiplayerTimedOut = 1;
    EXPECT_TRUE(brain.test());
    EXPECT_TRUE(timedOut.test());

    ConditionObjDudeAlive alive;
    EXPECT_FALSE(alive.test()) << "no main character";
    // Player 1 is the human player, and its first squad member is what gives the game a main
    // character.
    ScriptUnit* dude = member(1);
    EXPECT_TRUE(alive.test());
    world->multiplayer = 1;
    EXPECT_FALSE(alive.test()) << "a multiplayer game has no main character";
    world->multiplayer = 0;
    dude->alive = false;
    EXPECT_FALSE(alive.test());
}

// ---- Players ----------------------------------------------------------------------------------------------

class ExitGridTest : public ConditionsTest {
protected:
    // The place constants and the condition are initialized before this body runs, so they can be
    // used here. The grid unit joins no squad; the main character is the only member at first, and
    // it already stands on the grid.
    ExitGridTest() {
        world->exitGridsOn = 1;
        exitGridAt(Vector3(20.0f, 0.0f, 20.0f));
        dude = member(1, onGrid);
        condition.players = PlayerSelection{PlayerSelection::One, 1};
    }

    // The fixture multiplies places by 4: the grid at 20 covers map units 80 to 81 in x and z,
    // which a member at the same place overlaps. A member at 60 stands at 240, well away from it.
    const Vector3 onGrid{20.0f, 0.0f, 20.0f};
    const Vector3 offGrid{60.0f, 0.0f, 60.0f};
    ScriptUnit* dude = nullptr;
    ConditionAllAliveAtExitGrids condition;
};

TEST_F(ExitGridTest, holdsOnceEveryLivingMemberStandsOnAnOpenExitGrid) {
    EXPECT_TRUE(condition.test());
    world->exitGridsOn = 0;
    EXPECT_FALSE(condition.test()) << "exit grids not enabled";
    world->exitGridsOn = 1;
    // Stays off the grid for the rest of the test, so the later results change only through its
    // alive and actor settings.
    ScriptUnit* straggler = member(1, offGrid);
    EXPECT_FALSE(condition.test());
    straggler->alive = false;
    EXPECT_TRUE(condition.test()) << "the dead stay behind";
    straggler->alive = true;
    straggler->actor = false;
    EXPECT_TRUE(condition.test()) << "only actors are counted";
}

TEST_F(ExitGridTest, aMemberInAVehicleLeavesWhereTheVehicleStands) {
    // The driver itself never moves onto the grid. The condition can hold only because the place
    // of the vehicle is taken instead of the driver's own.
    ScriptUnit* driver = member(1, offGrid);
    ScriptUnit* truck = unit(onGrid);
    truck->actor = false;
    truck->vehicleKind = true;
    driver->vehicle = truck->getHandle();
    EXPECT_TRUE(condition.test());
    ScriptUnit* farTruck = unit(offGrid);
    driver->vehicle = farTruck->getHandle();
    EXPECT_FALSE(condition.test());
    EntityHandle gone = farTruck->getHandle();
    world->queueEntityDeletion(gone);
    EXPECT_FALSE(condition.test()) << "a vehicle that is gone leaves the member where it stands";
    driver->vehicle = EntityHandle();
    EXPECT_FALSE(condition.test());
}

TEST_F(ExitGridTest, needsALivingMainCharacterAndMembersInEverySelectedPlayer) {
    worldtest::makePlayers(*world, 3);
    condition.players = PlayerSelection{PlayerSelection::All, 0};
    EXPECT_FALSE(condition.test()) << "players 0 and 2 have no squad";
    condition.players = PlayerSelection{PlayerSelection::One, 2};
    EXPECT_FALSE(condition.test());
    // Player 2 now has a member on the grid. The dude, who belongs to player 1, is still required:
    // the next check fails on his death although the selection names only player 2.
    member(2, onGrid);
    EXPECT_TRUE(condition.test());
    dude->alive = false;
    EXPECT_FALSE(condition.test()) << "the main character is dead";
    dude->alive = true;
    world->multiplayer = 1;
    EXPECT_FALSE(condition.test()) << "a multiplayer game has no main character";
    world->multiplayer = 0;
    // The condition asks each selected player in turn, so with none selected nothing can fail and
    // it holds. The main character is alive again and multiplayer is off by now, as both are still
    // required.
    condition.players = PlayerSelection{PlayerSelection::AlliesOf, 0};
    EXPECT_TRUE(condition.test()) << "a selection of nobody";
}

TEST_F(ConditionsTest, canSeeLooksForASquadMemberOfTheSecondPlayersSeenByTheFirst) {
    worldtest::makePlayers(*world, 3, {1, 2});
    member(1, Vector3(10.0f, 0.0f, 10.0f));
    ConditionCanSee see;
    see.first = PlayerSelection{PlayerSelection::One, 1};
    see.second = PlayerSelection{PlayerSelection::One, 1};
    EXPECT_TRUE(see.test()) << "a player sees its own squad";
    see.second = PlayerSelection{PlayerSelection::One, 2};
    // The second selection has a player but no squad, so no one can be found and the condition
    // fails. Unlike the exit grid condition, this one needs at least one member to hold.
    EXPECT_FALSE(see.test()) << "player 2 has nobody to see";
}

}  // namespace
