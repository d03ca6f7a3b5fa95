// The character window's optional-traits rows while creating: the traits the
// pending race allows, their boxes and colours, a refused choice, and the
// race limits the statistics column measures against after a choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/WQELSpinner.h"
#include "common/WQELText.h"
#include "engine/event/EventManager.h"
#include "engine/gui/WCheckBox.h"
#include "game/gui/character/tests/CharacterWindowFixture.h"
#include "game/gui/pick/WKavDesc.h"

namespace {

using charactertest::CharacterWindowTest;

const ColorVector kTraitGreen(60 / 255.0f, 248 / 255.0f, 0.0f);
const ColorVector kTraitGrey(160 / 255.0f, 160 / 255.0f, 160 / 255.0f);
const ColorVector kTraitRedOrange(1.0f, 60 / 255.0f, 30 / 255.0f);

class CharacterTraitsTest : public CharacterWindowTest {
protected:
    // Gives each selectable trait a text that differs from its table name, so a test can tell a
    // row that looked its text up from one that shows the bare key.
    CharacterTraitsTest() {
        for (int i = 0; i < OTraits::kSelectableCount; ++i) {
            const std::string key = OTraits::names[i];
            Language::gameTexts.insert(String(("short_" + key).c_str()), String(("trait:" + key).c_str()));
        }
    }

    // Opens the window in creating mode for a new actor of the given race. Each test ends the
    // window with closeWindow.
    WCharacter* create(const char* race) {
        return new WCharacter(&board, makeActor(race)->getHandle(), charflags::kCreating);
    }

    /// A click whose posted events are handled before the test looks.
    void tickBox(WWindow* widget) {
        press(widget);
        // Repeats until a flush returns false, so events posted while handling others have run
        // too.
        while (eventManager()._flushEvents()) {
        }
    }

    /// The row showing the trait; -1 when none does.
    static int rowOf(const WCharacter* window, int trait) {
        for (std::size_t row = 0; row < window->traitRowIndex.size(); ++row)
            if (window->traitRowIndex[row] == trait) return static_cast<int>(row);
        return -1;
    }

    // Steps left in the loop's script are dropped so they cannot run in a later case, and the
    // flush carries out the pending deletes before another window opens. The pointer is not to be
    // used after this.
    void closeWindow(WCharacter* window) {
        window->close(0);
        loop.script.clear();
        manager.flushDeletes();
    }

    WWindow board{&manager, Rect(0, 0, 800, 600)};
};

TEST_F(CharacterTraitsTest, rowsShowTheTraitsTheRaceAllowsInTableOrder) {
    struct Case {
        const char* race;
        std::vector<int> shown;
    };
    // The lists may have gaps, which the rows close up. Gearframe has 13 traits, so row 9 holds
    // trait 23 straight after trait 9 in row 8, and the rows from 13 on must be empty.
    const Case cases[] = {
        {"QEL", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"Gearframe", {1, 2, 3, 4, 5, 6, 7, 8, 9, 23, 24, 25, 26}},
        {"Sereth", {2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
    };
    for (const Case& c : cases) {
        WCharacter* window = create(c.race);
        ASSERT_NE(window->traitTexts[0], nullptr) << c.race;
        EXPECT_EQ(window->tabGroup, nullptr) << c.race << ": no record tabs while creating";
        for (std::size_t row = 0; row < WCharacter::kTraitRows; ++row) {
            const WQELSelectText* text = window->traitTexts[row];
            const WImageCheckBox* box = window->traitBoxes[row];
            if (row < c.shown.size()) {
                const int trait = c.shown[row];
                const std::string key = OTraits::names[trait];
                EXPECT_EQ(window->traitRowIndex[row], trait) << c.race << " row " << row;
                // The name keeps the table key while the text holds the looked-up words, so both
                // are checked.
                EXPECT_EQ(std::string(text->name.c_str()), key) << c.race << " row " << row;
                EXPECT_EQ(std::string(text->text().c_str()), "trait:" + key) << c.race << " row " << row;
                EXPECT_TRUE(box->isVisible()) << c.race << " row " << row;
                EXPECT_FALSE(box->isChecked()) << c.race << " row " << row;
                EXPECT_EQ(text->color(), kTraitGreen) << c.race << " row " << row;
            } else {
                // A row without a trait must be cleared in full: index -1, no name, no text and a
                // hidden box.
                EXPECT_EQ(window->traitRowIndex[row], -1) << c.race << " row " << row;
                EXPECT_TRUE(text->name.empty()) << c.race << " row " << row;
                EXPECT_TRUE(text->text().empty()) << c.race << " row " << row;
                EXPECT_FALSE(box->isVisible()) << c.race << " row " << row;
            }
        }
        // The second column: rows 8 to 15, boxes on the right.
        EXPECT_EQ(window->traitBoxes[8]->rect().left, 279);
        // Row 15 is the eighth of its column, so it lies seven steps of 13 below the first: 346 +
        // 91 - 1 = 436.
        EXPECT_EQ(window->traitTexts[15]->rect().top, 346 + 13 * 7 - 1);
        closeWindow(window);
    }
}

TEST_F(CharacterTraitsTest, aBoxTakesTheTraitUntilTheRulesRefuseAndThenShowsTheRealState) {
    WCharacter* window = create("QEL");
    const int first = rowOf(window, 3);
    const int second = rowOf(window, 7);
    const int third = rowOf(window, 12);
    // A -1 would turn into a huge index in the cast below, so the test stops here.
    ASSERT_GE(first, 0);
    tickBox(window->traitBoxes[static_cast<std::size_t>(first)]);
    EXPECT_TRUE(window->sheet.base.optionalTraits.has(3));
    EXPECT_TRUE(window->traitBoxes[static_cast<std::size_t>(first)]->isChecked());
    // Grey marks a trait already taken, green one that is not.
    EXPECT_EQ(window->traitTexts[static_cast<std::size_t>(first)]->color(), kTraitGrey);
    EXPECT_EQ(window->description->currentKey(), "gunSlinger");
    tickBox(window->traitBoxes[static_cast<std::size_t>(second)]);
    EXPECT_TRUE(window->sheet.base.optionalTraits.has(7));

    // Two is the most a character takes.
    std::string message;
    // Queued before the click, because the message is up only while the click is being handled:
    // the step reads its text and then sends the key.
    then([&] {
        message = topMessage();
        key(10);
    });
    // Holds the record with traits 3 and 7 taken; the refused third choice must leave it equal.
    const std::vector<std::uint32_t> before = window->changes.changes;
    tickBox(window->traitBoxes[static_cast<std::size_t>(third)]);
    EXPECT_EQ(message, "shown:char_traitserr");
    EXPECT_FALSE(window->sheet.base.optionalTraits.has(12));
    EXPECT_FALSE(window->traitBoxes[static_cast<std::size_t>(third)]->isChecked());
    EXPECT_EQ(window->traitTexts[static_cast<std::size_t>(third)]->color(), kTraitGreen);
    EXPECT_EQ(window->changes.changes, before);

    // Unticking gives the trait back and takes its word out of the record.
    tickBox(window->traitBoxes[static_cast<std::size_t>(first)]);
    EXPECT_FALSE(window->sheet.base.optionalTraits.has(3));
    // Only the word of trait 3 goes; the rest of the record stays, hence exactly one fewer.
    EXPECT_EQ(window->changes.changes.size(), before.size() - 1);
    closeWindow(window);
}

TEST_F(CharacterTraitsTest, aTraitThatRaisesAStatAboveTheRaceMaximumShowsItRedOrange) {
    WCharacter* window = create("QEL");
    const int s = Stats::Strength;
    // Stale limits, as a race change would leave them: the toggle reads the race's again.
    const RaceStats& limits = lookupRaceBaseStats(window->sheet.base.traits[Traits::Race]);
    // With 99 left in place, strength two above the real maximum would still count as within the
    // limit and the colour check at the end would fail.
    window->raceBaseStats.maximum[s] = 99;
    // Exactly at the maximum is still allowed, so the counter must not be red-orange until the
    // trait is added.
    window->sheet.base.stats[s] = limits.maximum[s];
    window->updateSheet();
    window->refreshAll();
    EXPECT_NE(window->statCounters[s]->color(), kTraitRedOrange);

    // The second trait adds two to strength.
    const int hulking = rowOf(window, 1);
    ASSERT_GE(hulking, 0);
    tickBox(window->traitBoxes[static_cast<std::size_t>(hulking)]);
    ASSERT_TRUE(window->sheet.base.optionalTraits.has(1));
    EXPECT_GT(window->sheet.current.stats[s], limits.maximum[s]);
    // Compares the limits of every stat, not strength alone, since the toggle has to reload the
    // whole set.
    EXPECT_EQ(window->raceBaseStats.maximum.values, limits.maximum.values);
    EXPECT_EQ(window->statCounters[s]->color(), kTraitRedOrange);
    closeWindow(window);
}

}  // namespace
