// The statistics column of the character window: stat counters with their
// ratings and the buttons that spend points, the level lines and the level
// raise, the condition lines and the derived statistics with their colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/WQELSpinner.h"
#include "common/WQELText.h"
#include "engine/event/EventManager.h"
#include "engine/gui/WButton.h"
#include "game/gui/character/tests/CharacterWindowFixture.h"
#include "game/gui/pick/WKavDesc.h"

namespace {

using charactertest::CharacterWindowTest;

// Opens the character window in review, in creation or with the level raise allowed, and checks
// that its counters, lines and colours follow the sheet. Some tests press buttons through
// pressNow, which drains the posted events; others write to the sheet directly and then have to
// call updateSheet, to recompute the current values, and refreshAll, to redraw them. The base
// holds what was bought, the current values add modifiers and traits, and committedBase is the
// snapshot that undoing a level returns to.
const ColorVector kStatsGreen(60 / 255.0f, 248 / 255.0f, 0.0f);
const ColorVector kStatsBlue(110 / 255.0f, 160 / 255.0f, 1.0f);
const ColorVector kStatsRedOrange(1.0f, 60 / 255.0f, 30 / 255.0f);
const ColorVector kStatsWhite(1.0f, 1.0f, 1.0f);

class CharacterStatsTest : public CharacterWindowTest {
protected:
    // Registers texts that are easy to recognise: rating 7 reads "rate7", and a name text is its
    // own key, so a level line reads "level: 4". They have to be in place before a window is
    // built.
    CharacterStatsTest() {
        for (int v = 1; v <= 10; ++v)
            Language::gameTexts.insert(String(("stat_rate" + std::to_string(v)).c_str()),
                                       String(("rate" + std::to_string(v)).c_str()));
        for (const char* key : {"level", "experience", "nextLevel", "maxHitPoints", "poisoned", "radiated"})
            Language::gameTexts.insert(String((std::string("name_") + key).c_str()), String(key));
    }

    // Returns a raw pointer to a window whose parent is board. Each test closes what it opens, and
    // the actor is passed by handle.
    WCharacter* open(Actor* actor, CharacterWindowFlags flags) {
        return new WCharacter(&board, actor->getHandle(), flags);
    }

    /// A click whose posted events are handled before the test looks.
    void pressNow(WWindow* widget) {
        press(widget);
        // Goes on until _flushEvents returns false, so events posted by the handlers themselves
        // are handled too.
        while (eventManager()._flushEvents()) {
        }
    }

    static std::string text(const WWindow* widget) { return widget->text().c_str(); }

    // Uses the manager inherited from the base fixture, which is constructed before this member.
    WWindow board{&manager, Rect(0, 0, 800, 600)};
};

// Ratings exist for 1 to 10, so -3 and 0 read as 1 and 12 reads as 10. scaleExperience picks one
// divisor for both numbers from the size of the next threshold: 999999 stays as it is, 1500000 is
// shown in thousands and 120000000 in millions. The division drops the remainder, so 1250000 in
// millions is shown as 1.
TEST_F(CharacterStatsTest, ratingsClampTheStatAndExperienceIsShownInThousandsOrMillions) {
    const std::pair<std::int32_t, const char*> ratings[] = {{0, "rate1"},   {1, "rate1"},   {7, "rate7"},
                                                            {10, "rate10"}, {12, "rate10"}, {-3, "rate1"}};
    for (const auto& [value, expected] : ratings) EXPECT_EQ(WCharacter::statRateText(value), expected) << value;

    struct Case {
        std::int64_t experience, next;
        std::int64_t shownExperience, shownNext;
        const char* suffix;
    };
    const Case cases[] = {
        {1250000, 1500000, 1250, 1500, "K"},
        {1250000, 120000000, 1, 120, "M"},
        {5000, 999999, 5000, 999999, ""},
        {99000000, 99999999, 99000, 99999, "K"},
        // Past the 32-bit range the numbers still divide exactly.
        {3000000000, 3500000000, 3000, 3500, "M"},
    };
    for (const Case& c : cases) {
        // scaleExperience changes both arguments in place and returns the suffix, so it works on
        // copies and the table keeps its input.
        std::int64_t experience = c.experience;
        std::int64_t next = c.next;
        EXPECT_STREQ(WCharacter::scaleExperience(experience, next), c.suffix) << c.next;
        EXPECT_EQ(experience, c.shownExperience) << c.next;
        EXPECT_EQ(next, c.shownNext) << c.next;
    }
}

TEST_F(CharacterStatsTest, reviewShowsRatingsAndTheLevelLinesWhileCreationShowsButtonsAndPoints) {
    Actor* actor = makeActor();
    ASSERT_NE(actor, nullptr);
    Attributes base = actor->getBaseAttributes();
    // Five past the threshold lies inside level 4, so the level, the experience and the next
    // threshold are three different numbers and a mixed-up line would show.
    base.traits[Traits::Experience] = experienceForLevel(4) + 5;
    actor->setAttributes(base);

    WCharacter* review = open(actor, 0);
    for (int i = 0; i < Stats::kCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        ASSERT_NE(review->statCounters[slot], nullptr);
        EXPECT_EQ(review->statCounters[slot]->value(), review->sheet.current.stats[i]);
        // The rating is taken from the current value, the same one the counter shows, and not from
        // the base.
        EXPECT_EQ(review->statRatings[slot]->text(), WCharacter::statRateText(review->sheet.current.stats[i]));
        EXPECT_EQ(review->statPlus[slot], nullptr) << "no buttons in review";
    }
    // Review has no stat points to spend, so the counter is not created at all and code that
    // serves both modes has to test for null.
    EXPECT_EQ(review->pointsCounter, nullptr);
    ASSERT_NE(review->levelText, nullptr);
    EXPECT_EQ(text(review->levelText), "level: 4");
    EXPECT_EQ(text(review->experienceText), "experience: " + std::to_string(experienceForLevel(4) + 5));
    EXPECT_EQ(text(review->nextLevelText), "nextLevel: " + std::to_string(experienceForLevel(5)));
    EXPECT_EQ(review->levelUpButton, nullptr) << "the level raise is for the editors";
    review->close(0);

    WCharacter* create = open(makeActor(), charflags::kCreating);
    EXPECT_EQ(create->levelText, nullptr);
    ASSERT_NE(create->pointsCounter, nullptr);
    // A new creation sheet starts with five points to spend; the other tests of creation here
    // count from that number.
    EXPECT_EQ(create->pointsCounter->value(), 5);
    for (std::size_t i = 0; i < create->statPlus.size(); ++i) {
        ASSERT_NE(create->statPlus[i], nullptr);
        ASSERT_NE(create->statMinus[i], nullptr);
        EXPECT_EQ(create->statPlus[i]->pressSound, "sound/game/BUTN_Number.wav");
    }
    create->close(0);
}

TEST_F(CharacterStatsTest, plusAndMinusMovePointsWithinTheRaceLimitsAndDescribeTheStat) {
    WCharacter* window = open(makeActor(), charflags::kCreating);
    const int s = Stats::Strength;
    const std::int32_t start = window->sheet.base.stats[s];
    const std::int32_t minimum = window->raceBaseStats.minimum[s];
    // The stat has to start above the race minimum, or the way down would not go below the
    // starting value.
    ASSERT_GT(start, minimum);

    pressNow(window->statPlus[s]);
    EXPECT_EQ(window->sheet.base.stats[s], start + 1);
    EXPECT_EQ(window->statCounters[s]->value(), start + 1);
    EXPECT_EQ(window->pointsCounter->value(), 4);
    EXPECT_EQ(window->description->currentKey(), "strength");

    // Down to the race minimum, then one press more is refused.
    for (std::int32_t v = start + 1; v >= minimum; --v) pressNow(window->statMinus[s]);
    // The loop presses once more than needed. With a start of 5 and a minimum of 1, the stat
    // stands at 6 and needs five presses, and the sixth is refused. The points then read 5 + 5 - 1
    // = 9: each accepted press gives one back and the refused one gives none.
    EXPECT_EQ(window->sheet.base.stats[s], minimum);
    EXPECT_EQ(window->pointsCounter->value(), 5 + start - minimum);
    EXPECT_EQ(window->statCounters[s]->value(), minimum);

    // Raising spends every point and stops at none left or the race maximum.
    const int p = Stats::Perception;
    // Far more presses than there are points or steps, so the loop ends well inside the refused
    // range and shows that refusals there change nothing.
    for (int i = 0; i < 40; ++i) pressNow(window->statPlus[p]);
    const std::int32_t left = window->sheet.base.traits[Traits::StatsAvailable];
    EXPECT_GE(left, 0);
    // Which limit comes first depends on the race and on the points given back above, so either
    // one is accepted; the check before it rules out overspending.
    EXPECT_TRUE(left == 0 || window->sheet.current.stats[p] >= window->raceBaseStats.maximum[p]);
    EXPECT_EQ(window->pointsCounter->value(), left);
    window->close(0);
}

// The two kinds of colouring are independent. A modifier turns both the stat and the action points
// that follow from it blue or red-orange, while a race limit marks the stat alone, and just while
// creating. The points counter turns red-orange below zero and is white at 0.
TEST_F(CharacterStatsTest, valuesColourAgainstTheUnmodifiedValueAndTheRaceLimits) {
    struct Case {
        const char* what;
        CharacterWindowFlags flags;
        std::int32_t modifier;  // on agility, as a drug would give
        std::int32_t limits;    // a trait's race limits: 1 lifts the minimum over agility, -1 the maximum under it
        std::int32_t pointsLeft;
        ColorVector stat;
        ColorVector actionPoints;
        ColorVector points;
    };
    const Case cases[] = {
        {"plain review", 0, 0, 0, 0, kStatsGreen, kStatsGreen, kStatsWhite},
        {"raised by a drug", 0, 3, 0, 0, kStatsBlue, kStatsBlue, kStatsWhite},
        {"lowered by a drug", 0, -3, 0, 0, kStatsRedOrange, kStatsRedOrange, kStatsWhite},
        {"creation below the race minimum", charflags::kCreating, 0, 1, 0, kStatsRedOrange, kStatsGreen, kStatsWhite},
        {"creation above the race maximum", charflags::kCreating, 0, -1, 0, kStatsRedOrange, kStatsGreen, kStatsWhite},
        {"review ignores the race limits", 0, 0, 1, 0, kStatsGreen, kStatsGreen, kStatsWhite},
        {"creation overspent", charflags::kCreating, 0, 0, -1, kStatsGreen, kStatsGreen, kStatsRedOrange},
    };
    for (const Case& c : cases) {
        WCharacter* window = open(makeActor(), c.flags);
        window->sheet.modifiers.stats[Stats::Agility] = c.modifier;
        // Review has no points counter, so the table's points are written just for a creating
        // window.
        if (window->creating) window->sheet.base.traits[Traits::StatsAvailable] = c.pointsLeft;
        window->updateSheet();
        const std::int32_t agility = window->sheet.current.stats[Stats::Agility];
        // Set after updateSheet, because the limit is placed one step past the agility just
        // computed: at 5 the minimum becomes 6, or the maximum 4. The stat is then out of range
        // without its own value changing.
        if (c.limits > 0) window->raceBaseStats.minimum[Stats::Agility] = agility + 1;
        if (c.limits < 0) window->raceBaseStats.maximum[Stats::Agility] = agility - 1;
        window->refreshAll();
        EXPECT_EQ(window->statCounters[Stats::Agility]->color(), c.stat) << c.what;
        // Row 6 is the action points, which follow agility.
        EXPECT_EQ(window->derivedLines[6]->normalColor(), c.actionPoints) << c.what;
        // Null in review, so the colour given for the points in those rows of the table is not
        // compared.
        if (window->pointsCounter != nullptr) {
            EXPECT_EQ(window->pointsCounter->color(), c.points) << c.what;
        }
        window->close(0);
    }
}

// The lines have fixed places: 0 for hit points, 1 for poison, 2 for radiation and the states from
// 3 on. A place that does not apply is hidden and the later ones do not move up, so with no poison
// the radiation still stands at 2.
TEST_F(CharacterStatsTest, conditionLinesShowHitPointsPoisonRadiationAndTheFirstSixStates) {
    struct Case {
        const char* what;
        std::int32_t poison, radiation;
        bool injured;
        std::vector<std::string> states;
    };
    const Case cases[] = {
        {"healthy", 0, 0, false, {}},
        {"poisoned and irradiated", 1, 1, false, {}},
        {"seven states", 0, 2, true, {"blind", "concussed", "stunned", "cripRArm", "cripLArm", "cripRLeg"}},
    };
    for (const Case& c : cases) {
        Actor* actor = makeActor();
        actor->status.poisonPoints = c.poison;
        actor->status.radLevel = c.radiation;
        if (c.injured) {
            // Six injuries and the stun make seven states, one more than the list expects to see.
            // The stun comes third in that list, so the lines follow an order of their own and not
            // the order of setting here.
            for (int location : {2, 3, 4, 5, 7, 8}) actor->injured[static_cast<std::size_t>(location)] = 1;
            actor->stunned = 1;
        }
        WCharacter* window = open(actor, 0);
        const auto& lines = window->conditionLines;
        EXPECT_EQ(text(lines[0]), "maxHitPoints") << c.what;
        EXPECT_EQ(std::string(lines[0]->hiliteText().c_str()),
                  "10/" + std::to_string(window->sheet.current.derived[Derived::MaxHitPoints]))
            << c.what;
        EXPECT_EQ(lines[1]->isVisible(), c.poison >= 1) << c.what;
        if (c.poison >= 1) {
            EXPECT_EQ(lines[1]->name, "poisoned");
            // The red part grows with the amount: one point of poison gives 0.21. For radiation
            // below, level 1 gives 0.6 and level 2 gives 0.8.
            EXPECT_EQ(lines[1]->color(), ColorVector(0.2f + 0.01f * c.poison, 60 / 255.0f, 30 / 255.0f));
        }
        EXPECT_EQ(lines[2]->isVisible(), c.radiation >= 1) << c.what;
        if (c.radiation >= 1) {
            EXPECT_EQ(lines[2]->name, "radiated");
            EXPECT_EQ(lines[2]->color(), ColorVector(0.4f + 0.2f * c.radiation, 60 / 255.0f, 30 / 255.0f));
        }
        for (std::size_t k = 3; k < lines.size(); ++k) {
            const std::size_t shown = k - 3;
            if (shown < c.states.size()) {
                EXPECT_TRUE(lines[k]->isVisible()) << c.what << " " << k;
                EXPECT_EQ(std::string(lines[k]->name.c_str()), c.states[shown]) << c.what;
                EXPECT_EQ(lines[k]->color(), kStatsRedOrange);
            } else {
                EXPECT_FALSE(lines[k]->isVisible()) << c.what << " " << k;
            }
        }
        window->close(0);
    }
}

TEST_F(CharacterStatsTest, derivedRowsShowTheirValuesInTheirFormats) {
    WCharacter* window = open(makeActor(), 0);
    const std::pair<int, const char*> rows[] = {
        {0, "armorClass"}, {2, "bonusDamage"}, {5, "radiationResist"}, {11, "levelsPerPerk"}};
    for (const auto& [row, key] : rows) {
        WQELSelectText* line = window->derivedLines[static_cast<std::size_t>(row)];
        EXPECT_EQ(line->name, key);
        EXPECT_EQ(line->hiliteTextX, 87);
        // Looked up by key while the line is looked up by row, so a row bound to the wrong
        // statistic fails even if its name is right.
        std::string expected = std::to_string(window->sheet.current.derived.getByName(String(key)));
        // Of the four rows tried, bonus damage and radiation resistance are percentages; the other
        // two are plain numbers.
        if (row == 2 || row == 5) expected += "%";
        EXPECT_EQ(std::string(line->hiliteText().c_str()), expected) << key;
    }
    // A click on a row describes its key.
    pressNow(window->derivedLines[5]);
    EXPECT_EQ(window->description->currentKey(), "radiationResist");
    window->close(0);
}

// The raise lifts the experience to the next level's threshold: from 0 it becomes exactly
// experienceForLevel(2). Where that threshold is not above the experience there is nothing to
// grant, and the press must leave the sheet, the snapshot and the record alone.
TEST_F(CharacterStatsTest, theLevelRaiseGrantsTheMissingExperienceOrLeavesEverythingWhenNoneIsMissing) {
    struct Case {
        const char* what;
        std::int32_t experience;
        std::int32_t expectedExperience;
    };
    const Case cases[] = {
        {"level 1", 0, experienceForLevel(2)},
        // At the last level the next threshold lies below the experience.
        {"past the last level", experienceForLevel(51) + 10, experienceForLevel(51) + 10},
    };
    for (const Case& c : cases) {
        Actor* actor = makeActor();
        Attributes base = actor->getBaseAttributes();
        base.traits[Traits::Experience] = c.experience;
        actor->setAttributes(base);
        WCharacter* window = open(actor, charflags::kAllowLevelRaise);
        ASSERT_NE(window->levelUpButton, nullptr) << c.what;
        // Taken after opening and before the press, so both hold the window's own starting state
        // and not the actor's.
        const Attributes before = window->sheet.base;
        const Attributes committedBefore = window->committedBase;
        pressNow(window->levelUpButton);
        EXPECT_EQ(window->sheet.base.traits[Traits::Experience], c.expectedExperience) << c.what;
        // Equal numbers in the table mark the case where nothing is granted.
        if (c.expectedExperience == c.experience) {
            EXPECT_TRUE(window->sheet.base == before) << c.what;
            EXPECT_TRUE(window->committedBase == committedBefore) << c.what;
            EXPECT_TRUE(window->changes.changes.empty()) << c.what;
        } else {
            EXPECT_EQ(text(window->levelText), "level: 2") << c.what;
            // The raise commits the sheet as it stood before the experience was added, which is
            // what undoLevel can go back to.
            EXPECT_TRUE(window->committedBase == before) << c.what;
        }
        window->close(0);
        // The loop opens another window on the same board, so leftover steps and pending deletes
        // are cleared first.
        loop.script.clear();
        manager.flushDeletes();
    }
}

// The first undo finds a raise and puts back the snapshot. The second finds none and starts the
// sheet over as in creation, carrying just the stats across.
TEST_F(CharacterStatsTest, undoingALevelRestoresTheSnapshotOrRestartsCreationKeepingTheStats) {
    Actor* actor = makeActor();
    WCharacter* window = open(actor, charflags::kAllowLevelRaise);
    const Attributes opened = window->sheet.base;
    pressNow(window->levelUpButton);
    // Without a real gain in experience, the comparison after the undo would hold trivially.
    ASSERT_GT(window->sheet.base.traits[Traits::Experience], opened.traits[Traits::Experience]);
    window->undoLevel();
    EXPECT_TRUE(window->sheet.base == opened);
    EXPECT_TRUE(window->committedBase == opened);
    EXPECT_EQ(text(window->levelText), "level: 1");

    // Nothing left to undo: a fresh creation sheet with the stats kept.
    Stats raised = window->sheet.base.stats;
    // The two added points of luck survive the restart and are not charged: the points to spend
    // still read 5. The age of 40 set below is lost and goes back to 19.
    raised[Stats::Luck] += 2;
    window->sheet.base.stats = raised;
    window->sheet.base.traits[Traits::Age] = 40;
    window->undoLevel();
    EXPECT_EQ(window->sheet.base.stats.values, raised.values);
    EXPECT_EQ(window->sheet.base.traits[Traits::Age], 19);
    EXPECT_EQ(window->sheet.base.traits[Traits::StatsAvailable], 5);
    window->close(0);
}

TEST_F(CharacterStatsTest, aTraitThatLowersAStatUnderTheRaceMinimumShowsItRedOrangeWhileCreating) {
    const int p = Stats::Perception;
    WCharacter* window = open(makeActor(), charflags::kCreating);
    // The starter races all allow a perception of 1: this one asks for 2.
    window->raceBaseStats.minimum[p] = 2;
    // Putting the base exactly on the minimum shows that the limit itself is still allowed; the
    // colour changes below it.
    window->sheet.base.stats[p] = window->raceBaseStats.minimum[p];
    window->updateSheet();
    window->refreshAll();
    EXPECT_EQ(window->statCounters[p]->color(), kStatsGreen) << "at the minimum";
    // The 18th optional trait costs a point of perception.
    window->sheet.base.optionalTraits.flags[17] = 1;
    window->updateSheet();
    window->refreshAll();
    // The base is still 2 and the trait brings the current value under it, so the colour has to be
    // judged from the current value. Comparing the base would leave the counter green.
    ASSERT_LT(window->sheet.current.stats[p], window->raceBaseStats.minimum[p]);
    EXPECT_EQ(window->statCounters[p]->color(), kStatsRedOrange);
    window->close(0);
}

}  // namespace
