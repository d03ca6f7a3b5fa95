// The character window's skills column: values and colours, the tag boxes
// while creating, the slider that spends skill points in review (ten at a
// time with Shift, until refused with Control); and the optional-traits rows
// of creation, limited to what the race allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/WQELSpinner.h"
#include "common/WQELText.h"
#include "engine/event/EventManager.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image.h"
#include "engine/window/KeyState.h"
#include "game/gui/character/tests/CharacterWindowFixture.h"
#include "game/gui/pick/WKavDesc.h"

namespace {

using charactertest::CharacterWindowTest;

// Opens the character window over an actor, presses its widgets and compares the places that have
// to agree: the working sheet, the record of changes and what the widgets show. setSkill brings a
// skill to a known value and makes that the committed step; clickNow then presses a widget and
// drains the posted events before the checks look. Key state lives outside the fixture, so a held
// key is released straight after its click. Where one test opens several windows, closeWindow ends
// each before the next is opened.
const ColorVector kSkillGreen(60 / 255.0f, 248 / 255.0f, 0.0f);
const ColorVector kSkillBlue(110 / 255.0f, 160 / 255.0f, 1.0f);
const ColorVector kSkillRedOrange(1.0f, 60 / 255.0f, 30 / 255.0f);
const ColorVector kSkillGrey(160 / 255.0f, 160 / 255.0f, 160 / 255.0f);
const ColorVector kSkillYellow(252 / 255.0f, 252 / 255.0f, 124 / 255.0f);
const ColorVector kSkillWhite(1.0f, 1.0f, 1.0f);

// Moves each channel two fifths of the way to 1: the green's red part of 60/255, about 0.235,
// becomes about 0.541 and its zero blue becomes 0.4. White stays white, so a whitened highlight of
// a tagged row cannot be told from a plain one.
ColorVector whitened(const ColorVector& c) {
    return ColorVector(c.r + (1.0f - c.r) * 0.4f, c.g + (1.0f - c.g) * 0.4f, c.b + (1.0f - c.b) * 0.4f);
}

class CharacterSkillsTest : public CharacterWindowTest {
protected:
    // Gives each selectable trait a short text made from its own key, before a window is built.
    // The key state is reset here and again in the destructor, so a key held by one test does not
    // reach the next.
    CharacterSkillsTest() {
        for (int i = 0; i < OTraits::kSelectableCount; ++i) {
            const std::string key = OTraits::names[i];
            Language::gameTexts.insert(String(("short_" + key).c_str()), String(("trait:" + key).c_str()));
        }
        resetKeyStateForTests();
    }
    ~CharacterSkillsTest() override { resetKeyStateForTests(); }

    // The window gets the actor's handle, not the pointer, and board as its parent. Tests keep the
    // raw pointer just until closeWindow.
    WCharacter* openOn(Actor* actor, CharacterWindowFlags flags) {
        return new WCharacter(&board, actor->getHandle(), flags);
    }

    /// A click whose posted events are handled before the test looks.
    void clickNow(WWindow* widget) {
        press(widget);
        // Repeats until _flushEvents returns false, so an event posted by a handler during one
        // pass is handled in a later one.
        while (eventManager()._flushEvents()) {
        }
    }

    // The modifiers word is a local that is dropped on return; what lasts is the state kept by
    // updateKeyState, until a second call with down false.
    static void hold(std::uint8_t code, bool down) {
        std::uint16_t modifiers = 0;
        updateKeyState(code, down ? 1 : 0, modifiers);
    }

    /// Puts the skill's shown value at the value, with the points to spend, as the last committed step.
    static void setSkill(WCharacter* window, int skill, bool tagged, std::int32_t shown, std::int32_t points) {
        // The tag goes in before the bonus is measured, because tagging can change the difference
        // between the current and the base value. With a bonus of 15, a wanted 20 is stored as a
        // base of 5, and the second updateSheet brings the current value to 20. This holds while
        // the bonus does not depend on the base value itself.
        window->sheet.base.skills.tags[static_cast<std::size_t>(skill)] = tagged ? 1 : 0;
        window->sheet.base.traits[Traits::SkillPoints] = points;
        window->updateSheet();
        const std::int32_t bonus = window->sheet.current.skills[skill] - window->sheet.base.skills[skill];
        window->sheet.base.skills[skill] = shown - bonus;
        window->updateSheet();
        // Committing the prepared sheet makes the shown value the floor for the minus button and
        // keeps the preparation from counting as points spent.
        window->committedBase = window->sheet.base;
        window->refreshAll();
    }

    // The order matters: close first, then drop the scripted steps left over, then let the manager
    // carry out its deletes. The pointer must not be used afterwards.
    void closeWindow(WCharacter* window) {
        window->close(0);
        loop.script.clear();
        manager.flushDeletes();
    }

    static std::size_t skillWords(const WCharacter* window) {
        std::size_t n = 0;
        // The kind is taken out of each packed word, so changes of other kinds in the same record
        // do not disturb the count.
        for (std::uint32_t word : window->changes.changes) n += changeKind(word) == ChangeSkillPoints ? 1 : 0;
        return n;
    }

    // Built from the manager of the base class, which exists before this member does. It is the
    // parent of the windows opened here.
    WWindow board{&manager, Rect(0, 0, 800, 600)};
};

// Null counts as not shown, so the check holds both for a box that was not created and for one
// that is hidden.
bool skillWidgetShown(const WWindow* widget) { return widget != nullptr && widget->isVisible(); }

TEST_F(CharacterSkillsTest, creationShowsTagBoxesAndTagsLeftWhileReviewShowsTheSliderAndSkillPoints) {
    Actor* actor = makeActor();
    Attributes base = actor->getBaseAttributes();
    // 17 differs from the three tags expected while creating, so the counter's value tells which
    // of the two numbers it reads.
    base.traits[Traits::SkillPoints] = 17;
    actor->setAttributes(base);

    WCharacter* create = openOn(actor, charflags::kCreating);
    for (std::size_t i = 0; i < create->tagBoxes.size(); ++i) {
        EXPECT_TRUE(skillWidgetShown(create->tagBoxes[i])) << i;
        ASSERT_NE(create->skillTexts[i], nullptr);
        EXPECT_EQ(create->skillTexts[i]->name, Skills::names[i]);
        EXPECT_EQ(std::string(create->skillTexts[i]->hiliteText().c_str()),
                  std::to_string(create->sheet.current.skills[static_cast<int>(i)]) + "%");
    }
    EXPECT_EQ(create->skillSlider, nullptr);
    ASSERT_NE(create->skillCounter, nullptr);
    EXPECT_EQ(create->skillCounter->name, "tagSkills");
    EXPECT_EQ(create->skillCounter->value(), 3);
    closeWindow(create);

    WCharacter* review = openOn(actor, 0);
    for (WImageCheckBox* box : review->tagBoxes) EXPECT_FALSE(skillWidgetShown(box));
    ASSERT_NE(review->skillSlider, nullptr);
    EXPECT_EQ(review->skillCounter->name, "skillPoints");
    EXPECT_EQ(review->skillCounter->value(), 17);
    EXPECT_EQ(review->skillSlider->rect().top, 58);
    // Clicking a row describes the skill and puts the slider on it.
    for (int row : {5, 17, 0}) {
        // From row 5 the slider goes down to row 17 and then back to 0, so the last step is a real
        // move and not the opening state. At ten pixels a row from 58, the tops are 108, 228 and
        // 58.
        clickNow(review->skillTexts[static_cast<std::size_t>(row)]);
        EXPECT_EQ(review->selectedSkill, row);
        EXPECT_EQ(review->skillSlider->rect().top, 10 * row + 58) << row;
        EXPECT_EQ(review->description->currentKey(), Skills::names[row]);
    }
    closeWindow(review);

    // The recruit screen's review only describes: no slider to spend with.
    WCharacter* embedded = openOn(actor, charflags::kEmbedded);
    EXPECT_EQ(embedded->skillSlider, nullptr);
    clickNow(embedded->skillTexts[4]);
    // The selection stays on row 0 although row 4 was clicked: without a slider there is nothing
    // to move.
    EXPECT_EQ(embedded->selectedSkill, 0);
    closeWindow(embedded);
}

// One point adds two to a tagged skill and one to an untagged one, and the whole step has to fit
// under 300. Tagged, 298 becomes 300 for six points, leaving 94, while 299 would become 301 and is
// refused without a charge. Untagged, 40 becomes 41 for one point, leaving 99.
TEST_F(CharacterSkillsTest, theSliderStopsAtThreeHundredAndChargesThePointsOfTheBracket) {
    struct Case {
        const char* what;
        bool tagged;
        std::int32_t shown;
        std::int32_t expected;
        std::int32_t pointsLeft;
    };
    const Case cases[] = {
        {"tagged at 298 takes one more", true, 298, 300, 94},
        {"tagged at 299 would pass 300", true, 299, 299, 100},
        {"untagged at 300", false, 300, 300, 100},
        {"untagged below 100 costs one", false, 40, 41, 99},
    };
    const int s = Skills::Science;
    for (const Case& c : cases) {
        WCharacter* window = openOn(makeActor(), 0);
        setSkill(window, s, c.tagged, c.shown, 100);
        // Proves that setSkill reached the wanted value; otherwise the click would be judged from
        // the wrong starting point.
        ASSERT_EQ(window->sheet.current.skills[s], c.shown) << c.what;
        clickNow(window->skillTexts[s]);
        clickNow(window->skillPlus);
        EXPECT_EQ(window->sheet.current.skills[s], c.expected) << c.what;
        EXPECT_EQ(window->sheet.base.traits[Traits::SkillPoints], c.pointsLeft) << c.what;
        EXPECT_EQ(window->skillCounter->value(), c.pointsLeft) << c.what;
        EXPECT_EQ(std::string(window->skillTexts[s]->hiliteText().c_str()), std::to_string(c.expected) + "%") << c.what;
        // An accepted click adds one word of this kind however many points it cost: the step from
        // 298 costs six and still records one.
        EXPECT_EQ(skillWords(window), c.expected != c.shown ? 1u : 0u) << c.what << ": a refused point records nothing";
        closeWindow(window);
    }
}

// From 20 with ten points, two pluses and a minus leave 21 and nine points. One word remains after
// three clicks, so the minus takes back a recorded point instead of recording a change of its own.
TEST_F(CharacterSkillsTest, loweringBelowTheCommittedValueIsRefusedEvenWithPointsToGainBack) {
    WCharacter* window = openOn(makeActor(), 0);
    const int s = Skills::Doctor;
    setSkill(window, s, false, 20, 10);
    clickNow(window->skillTexts[s]);
    clickNow(window->skillPlus);
    clickNow(window->skillPlus);
    clickNow(window->skillMinus);
    EXPECT_EQ(window->sheet.current.skills[s], 21);
    EXPECT_EQ(window->sheet.base.traits[Traits::SkillPoints], 9);
    ASSERT_EQ(skillWords(window), 1u);

    // A committed step (a level raise, a perk) makes the point permanent, though the record could give it back.
    window->committedBase = window->sheet.base;
    // The record still holds one word, but the committed value is now 21 as well. The floor
    // decides, so the value, the points and the record all stay as they were.
    clickNow(window->skillMinus);
    EXPECT_EQ(window->sheet.current.skills[s], 21);
    EXPECT_EQ(window->sheet.base.traits[Traits::SkillPoints], 9);
    EXPECT_EQ(skillWords(window), 1u);
    closeWindow(window);
}

// Shift repeats the single step up to ten times and Control repeats it until a refusal. With five
// points, restricted Shift stops at 25 with none left, while the unrestricted window goes on to 30
// and ends at -5. Control stops at zero points even when unrestricted. In the last case it spends
// 1030 of 2000 points, so 300 is what stops it, with 970 left.
TEST_F(CharacterSkillsTest, shiftSpendsTenAndControlSpendsUntilTheRulesRefuse) {
    struct Case {
        const char* what;
        CharacterWindowFlags flags;
        std::uint8_t held;  // 0: no key
        std::int32_t points;
        std::int32_t spentBefore;
        bool minus;
        std::int32_t expected;  // the shown value, from 20
        std::int32_t pointsLeft;
    };
    const Case cases[] = {
        {"one point", 0, 0, 25, 0, false, 21, 24},
        {"shift: ten", 0, key::kLeftShift, 25, 0, false, 30, 15},
        {"shift: ten, refused past the points", 0, key::kRightShift, 5, 0, false, 25, 0},
        {"control: every point", 0, key::kLeftControl, 25, 0, false, 45, 0},
        {"control minus: back to the committed value", 0, key::kRightControl, 25, 3, true, 20, 25},
        {"unrestricted shift: past the points", charflags::kUnrestricted, key::kLeftShift, 5, 0, false, 30, -5},
        {"unrestricted control: still until refused", charflags::kUnrestricted, key::kLeftControl, 25, 0, false, 45, 0},
        // 80 at 1, then 25 each at 2, 3, 4 and 5, then 100 at 6.
        {"unrestricted control: at most 300", charflags::kUnrestricted, key::kLeftControl, 2000, 0, false, 300,
         2000 - 80 - 50 - 75 - 100 - 125 - 600},
    };
    const int s = Skills::Doctor;
    for (const Case& c : cases) {
        WCharacter* window = openOn(makeActor(), c.flags);
        setSkill(window, s, false, 20, c.points);
        clickNow(window->skillTexts[s]);
        // These clicks come before the key is held, so each spends one point. In the Control minus
        // case they lead from 20 to 23 and from 25 points to 22, and the held click then undoes
        // all three.
        for (int i = 0; i < c.spentBefore; ++i) clickNow(window->skillPlus);
        if (c.held != 0) hold(c.held, true);
        clickNow(c.minus ? window->skillMinus : window->skillPlus);
        // Released after clickNow has drained the events, so the key is down while the press is
        // handled and up again for the next case.
        if (c.held != 0) hold(c.held, false);
        EXPECT_EQ(window->sheet.current.skills[s], c.expected) << c.what;
        EXPECT_EQ(window->sheet.base.traits[Traits::SkillPoints], c.pointsLeft) << c.what;
        EXPECT_EQ(window->skillCounter->value(), c.pointsLeft) << c.what;
        // The warning colour starts below zero: a counter at exactly 0 is still white.
        EXPECT_EQ(window->skillCounter->color(), c.pointsLeft < 0 ? kSkillRedOrange : kSkillWhite) << c.what;
        closeWindow(window);
    }
}

// Three rules combine. The tag picks the text and highlight colours, a modifier recolours just the
// value, and a point spent since the committed step whitens whatever the first two gave. Tagged,
// raised and spent thus gives a whitened grey text beside a whitened blue value.
TEST_F(CharacterSkillsTest, valuesColourByTagModifierAndPointsSpentSinceTheCommittedStep) {
    struct Case {
        const char* what;
        CharacterWindowFlags flags;
        bool tagged;
        std::int32_t modifier;
        bool spent;
        ColorVector text, highlight, value;
    };
    const Case cases[] = {
        {"untagged", 0, false, 0, false, kSkillGreen, kSkillYellow, kSkillGreen},
        {"tagged", 0, true, 0, false, kSkillGrey, kSkillWhite, kSkillGrey},
        {"raised by a modifier", 0, false, 5, false, kSkillGreen, kSkillYellow, kSkillBlue},
        {"lowered by a modifier", 0, true, -5, false, kSkillGrey, kSkillWhite, kSkillRedOrange},
        {"spent in review", 0, false, 0, true, whitened(kSkillGreen), whitened(kSkillYellow), whitened(kSkillGreen)},
        {"spent and raised", 0, true, 5, true, whitened(kSkillGrey), whitened(kSkillWhite), whitened(kSkillBlue)},
        {"creation never whitens", charflags::kCreating, false, 0, true, kSkillGreen, kSkillYellow, kSkillGreen},
    };
    const int s = Skills::Repair;
    for (const Case& c : cases) {
        WCharacter* window = openOn(makeActor(), c.flags);
        window->sheet.base.skills.tags[s] = c.tagged ? 1 : 0;
        window->sheet.modifiers.skills[s] = c.modifier;
        // committedBase is left as the window opened it, so this one point is the difference that
        // review whitens. The tag set above also differs from the committed base, yet the tagged
        // row without a spent point is expected unwhitened.
        if (c.spent) window->sheet.base.skills[s] += 1;
        window->updateSheet();
        window->refreshAll();
        const WQELSelectText* row = window->skillTexts[s];
        EXPECT_EQ(row->color(), c.text) << c.what;
        EXPECT_EQ(row->hiliteColor(), c.highlight) << c.what;
        EXPECT_EQ(row->normalColor(), c.value) << c.what;
        // The other rows keep their plain colours.
        EXPECT_EQ(window->skillTexts[Skills::Barter]->color(), kSkillGreen) << c.what;
        closeWindow(window);
    }
}

TEST_F(CharacterSkillsTest, tagBoxesTagWhileTagsLastAndARefusalShowsItsTextAndTheRealState) {
    WCharacter* window = openOn(makeActor(), charflags::kCreating);
    for (int skill : {0, 1, 2}) clickNow(window->tagBoxes[static_cast<std::size_t>(skill)]);
    EXPECT_EQ(window->skillCounter->value(), 0);
    // The description follows the last box clicked, which is index 2.
    EXPECT_EQ(window->description->currentKey(), "energyWeapons");
    for (int skill : {0, 1, 2}) {
        EXPECT_TRUE(window->tagBoxes[static_cast<std::size_t>(skill)]->isChecked()) << skill;
        EXPECT_EQ(window->skillTexts[static_cast<std::size_t>(skill)]->color(), kSkillGrey) << skill;
    }

    // No tag left: the fourth is refused with its message; the box shows the skill untagged.
    std::string message;
    // Queued before the click, because the step has to run while the refusal's message is open: it
    // reads the text and then sends the key that closes it.
    then([&] {
        message = topMessage();
        key(10);
    });
    const std::vector<std::uint32_t> before = window->changes.changes;
    clickNow(window->tagBoxes[Skills::Sneak]);
    EXPECT_EQ(message, "shown:char_tagserr");
    // The press alone would have left the box ticked, so this shows that the refusal sets it back
    // from the sheet.
    EXPECT_FALSE(window->tagBoxes[Skills::Sneak]->isChecked());
    EXPECT_EQ(window->sheet.base.skills.tags[Skills::Sneak], 0);
    EXPECT_EQ(window->changes.changes, before);

    // Untagging gives the tag back.
    clickNow(window->tagBoxes[1]);
    EXPECT_FALSE(window->tagBoxes[1]->isChecked());
    EXPECT_EQ(window->skillCounter->value(), 1);
    EXPECT_EQ(window->skillTexts[1]->color(), kSkillGreen);
    closeWindow(window);
}

TEST_F(CharacterSkillsTest, untaggingASkillATraitTagsIsRefusedWithNoTagLeftAndTheBoxStaysTicked) {
    WCharacter* window = openOn(makeActor("Brakka"), charflags::kCreating);
    // The martial trait tags unarmed; the race offers it in its rows.
    const auto row = std::find(window->traitRowIndex.begin(), window->traitRowIndex.end(), 20);
    // The iterator is turned into an index just below; at end() that index would lie past the
    // trait rows.
    ASSERT_NE(row, window->traitRowIndex.end());
    clickNow(window->traitBoxes[static_cast<std::size_t>(row - window->traitRowIndex.begin())]);
    // The tag is read from the current sheet, where the trait's effect is applied, and not from
    // the tags of the base.
    ASSERT_TRUE(window->sheet.current.skills.tags[Skills::Unarmed] != 0);
    EXPECT_TRUE(window->tagBoxes[Skills::Unarmed]->isChecked());
    for (int skill : {Skills::Sneak, Skills::Steal, Skills::Traps})
        clickNow(window->tagBoxes[static_cast<std::size_t>(skill)]);
    // Three further tags bring the counter to exactly 0, so the one given by the trait used none
    // of the three.
    ASSERT_EQ(window->skillCounter->value(), 0);

    std::string message;
    then([&] {
        message = topMessage();
        key(10);
    });
    const std::vector<std::uint32_t> before = window->changes.changes;
    clickNow(window->tagBoxes[Skills::Unarmed]);
    EXPECT_EQ(message, "shown:char_tagserr");
    EXPECT_TRUE(window->tagBoxes[Skills::Unarmed]->isChecked());
    EXPECT_EQ(window->changes.changes, before);
    EXPECT_EQ(window->skillCounter->value(), 0);
    closeWindow(window);
}

TEST_F(CharacterSkillsTest, aStatPointShowsAtOnceInTheSkillsItFeeds) {
    WCharacter* window = openOn(makeActor(), charflags::kCreating);
    const std::int32_t before = window->sheet.current.skills[Skills::SmallGuns];
    clickNow(window->statPlus[Stats::Agility]);
    // One point of agility is worth four here, and the row has to show it without a click on the
    // skill itself.
    ASSERT_EQ(window->sheet.current.skills[Skills::SmallGuns], before + 4);
    EXPECT_EQ(std::string(window->skillTexts[Skills::SmallGuns]->hiliteText().c_str()),
              std::to_string(before + 4) + "%");
    closeWindow(window);
}

TEST_F(CharacterSkillsTest, theStarterSliderLeavesTheValuesOfTheRowsItSpansClear) {
    // Read in binary mode, so the picture's bytes arrive unchanged.
    std::ifstream in(std::filesystem::path(QEL_STARTER_DATA) / "gui/btn/sk_slider.zar", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    // Has to come before the window opens, since the slider's picture is loaded from these files.
    files.set("gui/btn/sk_slider.zar", bytes);
    WCharacter* review = openOn(makeActor(), 0);
    ASSERT_NE(review->skillSlider, nullptr);
    Image* slider = review->skillSlider->upImage();
    ASSERT_NE(slider, nullptr);
    const Rect at = review->skillSlider->rect();
    // On its first row the slider spans the first two rows: their widest value is "100%".
    for (std::size_t row : {0u, 1u}) {
        WQELSelectText* text = review->skillTexts[row];
        ASSERT_NE(text, nullptr);
        // The fake font's glyphs are as wide as the starter font's, six pixels.
        const std::int32_t width = controltest::FakeFont().textSize(String("100%")).x;
        // hiliteTextX is measured from the row's left edge, so adding that edge puts the value in
        // the same coordinates as the slider's rectangle.
        const Rect value(text->rect().left + text->hiliteTextX, text->rect().top,
                         text->rect().left + text->hiliteTextX + width, text->rect().bottom);
        const Rect under = value.intersected(at);
        // Guards against an empty pass: without an overlap the loops would count no pixel and the
        // test would succeed while proving nothing.
        ASSERT_FALSE(under.isEmpty()) << "the slider reaches the values' column";
        // The picture is locked while its pixels are read. Subtracting the slider's corner turns
        // window coordinates into picture coordinates, and a pixel counts as drawn when its alpha
        // is not zero.
        slider->lock();
        int drawn = 0;
        for (std::int32_t y = under.top; y < under.bottom; ++y)
            for (std::int32_t x = under.left; x < under.right; ++x)
                drawn += slider->getPixel(Point(x - at.left, y - at.top)).a != 0 ? 1 : 0;
        slider->unlock();
        EXPECT_EQ(drawn, 0) << "row " << row << ": the slider's pixels over its value";
    }
    closeWindow(review);
}

}  // namespace
