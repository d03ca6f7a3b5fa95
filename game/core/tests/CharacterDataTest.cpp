/*
 * Checks the plain data behind a character: the record of packed change words with its texts and
 * colour ramps, and the table of sixteen player colours. Records are tested for their empty state,
 * for how an experience gain is split into words, and for copies that outlive their source. Colour
 * lookups are tested for wrapping and for the values stored in the table.
 */
#include <gtest/gtest.h>

#include <memory>

#include "common/colours/ColourTables.h"
#include "common/colours/PlayerColours.h"
#include "game/core/CharacterDelta.h"

namespace {

TEST(CharacterDataTest, aNewRecordIsEmptyWithWhiteRampsAndBeginsWithRaceOnlyAfterARaceWord) {
    CharacterData record;
    EXPECT_TRUE(record.changes.empty());
    EXPECT_FALSE(record.hasRaceFirst());
    EXPECT_EQ(record.stats, Stats());
    EXPECT_TRUE(record.name.empty() && record.raceName.empty() && record.displayName.empty());
    for (const TintEntry* ramp : {&record.hairColour, &record.skinColour, &record.teamColour}) {
        EXPECT_EQ(ramp->color, ColorVector(1.0f, 1.0f, 1.0f));
        EXPECT_EQ(ramp->levelA, 0.0f);
        EXPECT_EQ(ramp->levelS, 0.0f);
    }
    EXPECT_FALSE(record.traitOnAllowed || record.traitOffAllowed || record.tagChangeAllowed);

    // The race word alone decides the answer; raceName is still empty here.
    record.changes.push_back(packChangeWord(ChangeRace, 0, 0));
    EXPECT_TRUE(record.hasRaceFirst());
}

// A gain is split at 65536: 70000 is 1 * 65536 + 4464, so the low word holds 4464 and the high
// word 1. A gain of 1000 has no high part and gets no word for it.
TEST(CharacterDataTest, experienceGainsTakeOneWordBelowSixteenBitsAndTwoAbove) {
    EXPECT_EQ(CharacterData(70000).changes, (std::vector<std::uint32_t>{packChangeWord(ChangeExperienceLow, 0, 4464),
                                                                        packChangeWord(ChangeExperienceHigh, 0, 1)}));
    EXPECT_EQ(CharacterData(1000).changes, (std::vector<std::uint32_t>{packChangeWord(ChangeExperienceLow, 0, 1000)}));
}

TEST(CharacterDataTest, destroyingACopyLeavesTheOtherRecordsTextsIntact) {
    auto original = std::make_unique<CharacterData>();
    original->name = String("Ash");
    original->raceName = String("QEL");
    original->displayName = String("portrait_07");
    CharacterData kept;
    {
        // The copy dies at the end of this block and the original at the reset below. If records
        // shared a text without owning it, kept would be left with freed characters.
        CharacterData copy = *original;
        kept = copy;
        EXPECT_EQ(copy, *original);
    }
    original.reset();
    EXPECT_STREQ(kept.name.c_str(), "Ash");
    EXPECT_STREQ(kept.raceName.c_str(), "QEL");
    EXPECT_STREQ(kept.displayName.c_str(), "portrait_07");
}

// Only number & 15 picks the entry, so negative numbers are valid too: -1 has all low bits set and
// gives 15, -16 has them clear and gives 0. Addresses are compared to prove that the table's own
// entry comes back, not a copy.
TEST(PlayerColoursTest, colourNumbersWrapOnTheirLowFourBits) {
    const struct {
        std::int32_t number;
        std::size_t entry;
    } cases[] = {{0, 0}, {15, 15}, {16, 0}, {17, 1}, {-1, 15}, {-16, 0}, {0x7FFFFFFF, 15}};
    for (const auto& c : cases) EXPECT_EQ(&playerColours(c.number), &Tables::teamColourTable[c.entry]) << c.number;
}

TEST(PlayerColoursTest, entriesHoldTheBytesAndPercentagesOfTheTable) {
    // red, green, blue bytes, then the two factors as percentages.
    const int rows[16][5] = {
        {255, 0, 0, 75, 50},      {255, 135, 0, 100, 50},   {255, 255, 45, 75, 50}, {0, 255, 0, 75, 50},
        {0, 255, 255, 50, 50},    {0, 0, 255, 75, 50},      {135, 90, 255, 75, 50}, {255, 160, 175, 100, 50},
        {255, 255, 255, 75, 100}, {128, 67, 0, 100, 50},    {90, 90, 90, 75, 100},  {0, 65, 0, 75, 50},
        {0, 65, 128, 75, 50},     {255, 128, 120, 75, 100}, {62, 0, 128, 75, 50},   {128, 0, 62, 100, 50}};
    // Colours are stored as fractions of 255 and factors as fractions of 100: row 1 has green 135
    // / 255 and levelA 1.0.
    for (int i = 0; i < 16; ++i) {
        const ColourEntry& e = playerColours(i);
        EXPECT_FLOAT_EQ(e.color.r, static_cast<float>(rows[i][0]) / 255.0f) << i;
        EXPECT_FLOAT_EQ(e.color.g, static_cast<float>(rows[i][1]) / 255.0f) << i;
        EXPECT_FLOAT_EQ(e.color.b, static_cast<float>(rows[i][2]) / 255.0f) << i;
        EXPECT_FLOAT_EQ(e.levelA, static_cast<float>(rows[i][3]) / 100.0f) << i;
        EXPECT_FLOAT_EQ(e.levelS, static_cast<float>(rows[i][4]) / 100.0f) << i;
    }
    const ColourEntry& white = playerColours(8);
    EXPECT_EQ(white.color, ColorVector(1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(white.levelA, 0.75f);
    EXPECT_FLOAT_EQ(white.levelS, 1.0f);
    EXPECT_EQ(playerColours(10).color, ColorVector(90.0f / 255.0f, 90.0f / 255.0f, 90.0f / 255.0f));
    ColourEntry copy;
    copy = playerColours(3);
    EXPECT_EQ(copy, playerColours(3));
}

}  // namespace
