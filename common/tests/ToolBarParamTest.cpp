// Property records: the blank record, choice rows and copies.

#include <gtest/gtest.h>

#include "common/ToolBarParam.h"

namespace {

// Most checks compare against literals, so changing a default in the record means changing it here
// too. The modifier and random range are compared with default-built objects instead, and follow
// their own types' defaults.
TEST(ToolBarParamTest, blankRecordHoldsTheEditorsStartingValues) {
    const ToolBarParam r;
    EXPECT_EQ(r.type, ToolBarParam::Blank);
    EXPECT_EQ(r.editor, nullptr);
    EXPECT_TRUE(r.label.empty());
    EXPECT_TRUE(r.inventoryList.empty());
    EXPECT_TRUE(r.choices.empty());
    EXPECT_EQ(r.tint, (TintEntry{ColorVector::white, 0.0f, 0.0f}));
    EXPECT_EQ(r.player, (PlayerSelection{1, 0}));
    EXPECT_EQ(r.qualifiedNumber, (QualifiedNumber{0, 1, 1}));
    EXPECT_EQ(std::string(r.quantity.quantity.c_str()), "Alive");
    EXPECT_TRUE(r.quantity.second.empty());
    EXPECT_EQ(r.modifier, StatModifier());
    EXPECT_EQ(r.random, RandomRange());
    EXPECT_FALSE(r.getBool());
}

TEST(ToolBarParamTest, choiceRowReplacesItsChoicesInOrder) {
    ToolBarParam r;
    // The earlier entry shows that setChoice replaces the list: appending would give four choices,
    // not the three checked below.
    r.choices = {String("old")};
    r.setChoice(String("Mood"), String("b"), {String("a"), String("b"), String("c")}, 60, String("hint"));
    EXPECT_EQ(r.type, ToolBarParam::PullDownList);
    EXPECT_EQ(std::string(r.label.c_str()), "Mood");
    EXPECT_EQ(std::string(r.secondText.c_str()), "hint");
    EXPECT_EQ(std::string(r.choice.c_str()), "b");
    EXPECT_EQ(r.listHeight, 60);
    ASSERT_EQ(r.choices.size(), 3u);
    EXPECT_EQ(std::string(r.choices[0].c_str()), "a");
    EXPECT_EQ(std::string(r.choices[2].c_str()), "c");
}

TEST(ToolBarParamTest, copiesShareTextsAndOwnTheirLists) {
    ToolBarParam r;
    r.label = "Items";
    r.inventoryList = {InventoryListEntry{String("a.ent"), 1, 0}};
    r.choices = {String("x")};
    ToolBarParam copy = r;
    // The two sides are char pointers, so this compares addresses and not characters: equal text
    // in separate buffers would fail.
    EXPECT_EQ(copy.label.c_str(), r.label.c_str()) << "one shared text";
    copy.inventoryList[0].count = 5;
    copy.choices.push_back(String("y"));
    EXPECT_EQ(r.inventoryList[0].count, 1);
    EXPECT_EQ(r.choices.size(), 1u);
}

TEST(ToolBarParamTest, scalarHoldsABoolAnIntOrAFloat) {
    ToolBarParam r;
    r.setInt(-7);
    EXPECT_EQ(r.getInt(), -7);
    r.setFloat(2.5f);
    EXPECT_EQ(r.getFloat(), 2.5f);
    r.setBool(true);
    EXPECT_TRUE(r.getBool());
    // The bool and the int share one scalar, so true reads back as the integer 1.
    EXPECT_EQ(r.getInt(), 1);
}

TEST(ToolBarParamTest, inventoryListHelpers) {
    // The target starts longer than the source, so equality also shows that the surplus entry is
    // dropped.
    std::vector<InventoryListEntry> target{InventoryListEntry{String("z"), 9, 9}, InventoryListEntry()};
    const std::vector<InventoryListEntry> source{InventoryListEntry{String("abc"), 1, 2}};
    assignInventoryList(target, source);
    EXPECT_EQ(target, source);
    // An empty list takes 4 bytes. One entry adds 12 plus its name's length, 3 for "abc" with no
    // terminator counted: 19 in total.
    EXPECT_EQ(inventoryListPayloadSize(source), 4u + 12u + 3u);
    EXPECT_EQ(inventoryListPayloadSize({}), 4u);
    EXPECT_TRUE((InventoryListEntry{String("a"), 1, 0} != InventoryListEntry{String("a"), 1, 1}));
}

}  // namespace
