// The skill chooser over a running game: its counters follow the selected
// members' skills, a pressed skill is armed (or sneaking toggled at once) and
// the chooser hands back to the game view without ever pausing the World.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/Language.h"
#include "common/WQELSpinner.h"
#include "engine/gui/WButton.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/net/NetCommand.h"

namespace {

constexpr std::uint8_t kUseSkillOpcode = 22;

// Adds a second member of the same squad, so the tests can tell the best value of a selection from
// that of one member. The tests fill the static text tables themselves; the destructor empties
// them.
class SkillChooserTest : public gamemaintest::GameMainTest {
protected:
    SkillChooserTest() {
        second = worldtest::TestUnit::create(Vector3(20.0f, 0.0f, 10.0f));
        worldtest::give(*world, second, 1);
    }
    ~SkillChooserTest() override {
        Language::helpTexts.clear();
        Language::gameTexts.clear();
    }

    // Returns what the main window holds after opening, which is null if no chooser came up;
    // callers check this before using it.
    WTalVorn* openChooser() {
        main->openWindow(InGameWindow::kSkillChooser);
        return main->skillChooser;
    }
    std::vector<std::string> counters(WTalVorn& chooser) const {
        std::vector<std::string> shown;
        for (WQELSpinnerLarge* counter : chooser.skillValues) shown.emplace_back(counter->shownText().c_str());
        return shown;
    }
    // Finds the skill by its name in the table. A key that matches no name changes nothing and
    // gives no error.
    static void setSkill(worldtest::TestUnit& member, const char* key, std::int32_t value) {
        for (int i = 0; i < Skills::kCount; ++i)
            if (std::string(Skills::names[i]) == key) member.attributes.skills[i] = value;
    }
    // Calls the handler with the button as the event's source, so the chooser has to work out the
    // skill from the button. No mouse position is involved.
    void press(WTalVorn& chooser, std::size_t skill) {
        ButtonPressEvent event(chooser.skillButtons[skill], Point());
        chooser.onSkillPressed(&event);
    }
    const std::vector<NetCommand>& queued() const { return client.commandQueue(); }

    worldtest::TestUnit* second = nullptr;
};

TEST_F(SkillChooserTest, eachCounterShowsTheBestSelectedValueOfItsSkillAndNeverBelowZero) {
    setSkill(*unit, "sneak", 40);
    setSkill(*unit, "lockpick", -5);
    setSkill(*unit, "steal", 12);
    setSkill(*unit, "repair", 150);
    setSkill(*second, "sneak", 25);
    setSkill(*second, "lockpick", -30);
    setSkill(*second, "steal", 70);
    WTalVorn* chooser = openChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(main->worldView->firstSelectedUnit(), unit->getHandle()) << "opened for the first member";
    // The select helper works on the fixture's first member only; the second is marked by hand
    // below.
    select(false);
    chooser->tick();
    EXPECT_EQ(counters(*chooser), std::vector<std::string>(8, "000")) << "nobody selected";

    select(true);
    second->mapFlags |= MapObject::kMarked;
    chooser->tick();
    // Counters 0, 1, 2 and 7 are sneak, lockpick, steal and repair. The best of 40 and 25 is 040,
    // of 12 and 70 it is 070, and of -5 and -30 it is -5, shown as 000.
    EXPECT_EQ(counters(*chooser), (std::vector<std::string>{"040", "000", "070", "000", "000", "000", "000", "150"}));

    // Each frame follows the selection: the better member leaves it.
    select(false);
    chooser->tick();
    // Only the second member counts now: its 25 and 70 stay, its -30 shows as 000, and repair
    // falls from 150 to 000 because it was never given any.
    EXPECT_EQ(counters(*chooser), (std::vector<std::string>{"025", "000", "070", "000", "000", "000", "000", "000"}));
}

TEST_F(SkillChooserTest, sneakTogglesAtOnceAndAnyOtherSkillIsArmedForTheNextClick) {
    // Taken as a baseline, so the test looks for a change in the count rather than for a fixed
    // number.
    const std::int32_t pausesBefore = world->pauseCount;
    select(true);
    for (std::size_t skill = 0; skill < WTalVorn::kSkillCount; ++skill) {
        SCOPED_TRACE(skill);
        const_cast<std::vector<NetCommand>&>(queued()).clear();
        // An armed skill from the round before would leave this at 1 and hide a press that armed
        // nothing.
        main->worldView->skillTargeting = 0;
        WTalVorn* chooser = openChooser();
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(world->pauseCount, pausesBefore) << "the game goes on under the chooser";
        press(*chooser, skill);
        EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);
        EXPECT_EQ(main->skillChooser, nullptr);
        // The main window lets go of the chooser at once, but the object lives on until the
        // deletes are flushed, so this pointer may still be read here.
        EXPECT_TRUE(chooser->hasState(WWindow::kDeletePending));
        if (skill == 0) {
            ASSERT_EQ(queued().size(), 1u);
            EXPECT_EQ(queued()[0].opcode, kUseSkillOpcode);
            // The command names its actor by the bare index of the handle.
            EXPECT_EQ(queued()[0].actor, unit->getHandle().index);
            EXPECT_EQ(main->worldView->skillTargeting, 0) << "nothing armed";
        } else {
            EXPECT_TRUE(queued().empty()) << "the skill waits for its target";
            EXPECT_EQ(main->worldView->skillTargeting, 1);
            // The button's place in the row is the skill's number, so pressing button 7 arms skill
            // 7.
            EXPECT_EQ(main->worldView->activeSkill, static_cast<std::int32_t>(skill));
        }
        // Must come last in the round, since chooser is dangling after it.
        manager.flushDeletes();
    }
}

TEST_F(SkillChooserTest, theCloseButtonReturnsToTheGameViewWithNothingArmed) {
    WTalVorn* chooser = openChooser();
    ASSERT_NE(chooser, nullptr);
    ButtonPressEvent event(chooser->closeButton, Point());
    chooser->onClose(&event);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);
    EXPECT_EQ(main->worldView->skillTargeting, 0);
    EXPECT_TRUE(queued().empty());
}

// The number is the skill's index plus one: sneak at 0 gives key 1 and repair at 7 gives key 8. A
// format is filled only with the label first and the number second; swapped or other marks leave
// the text unchanged.
TEST_F(SkillChooserTest, eachTooltipIsTheHelpFormatWithTheLabelAndNumberOrTheTextAsItStands) {
    Language::gameTexts.insert(String("name_sneak"), String("Sneak"));
    Language::gameTexts.insert(String("name_repair"), String("Repair"));
    struct TooltipCase {
        const char* format;
        const char* sneak;
        const char* repair;
    };
    for (const TooltipCase& c : std::vector<TooltipCase>{
             {"Use %s (key %d)", "Use Sneak (key 1)", "Use Repair (key 8)"},
             {"Use %d on %s", "Use %d on %s", "Use %d on %s"},
             {"Use %s %n", "Use %s %n", "Use %s %n"},
         }) {
        SCOPED_TRACE(c.format);
        // Leaves the new format as the only help text, set before the chooser is opened so that
        // its tooltips are made from it.
        Language::helpTexts.clear();
        Language::helpTexts.insert(String("useskill"), String(c.format));
        WTalVorn* chooser = openChooser();
        ASSERT_NE(chooser, nullptr);
        EXPECT_STREQ(chooser->skillButtons[0]->helpText.c_str(), c.sneak);
        EXPECT_STREQ(chooser->skillButtons[7]->helpText.c_str(), c.repair);
        EXPECT_STREQ(chooser->skillButtons[0]->label().c_str(), "Sneak");
        // Closes this chooser and frees it, so the next round opens a new one with the next
        // format.
        main->openWindow(InGameWindow::kGameView);
        manager.flushDeletes();
    }
}

}  // namespace
