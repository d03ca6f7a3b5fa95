// The starter data the pick lists show: the chooser's texts, and for every
// perk of the table a name, a description and a picture, with no picture
// left over that no stat, skill or named perk uses; every race a player may
// choose has a name and a description.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "engine/dictionary/Dictionary.h"
#include "game/core/attribs/Attributes.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPickStarterRoot = QEL_STARTER_DATA;

Dictionary starterTable(const char* relative) {
    std::ifstream in(kPickStarterRoot / "locale" / relative, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Dictionary table;
    EXPECT_TRUE(table.parse(text.c_str(), String(relative))) << relative;
    return table;
}

TEST(PickStarterDataTest, theChooserHasItsTextsAndEveryPerkANameADescriptionAndAPicture) {
    const Dictionary gui = starterTable("gui/gui_text.txt");
    for (const char* key : {"char_pickPerk", "genericGui_done", "genericGui_cancel"})
        EXPECT_FALSE(gui.Find(String(key)).empty()) << key;
    EXPECT_TRUE(fs::is_regular_file(kPickStarterRoot / "gui/back/Perks.zar"));

    const Dictionary perks = starterTable("game/perk.txt");
    std::set<std::string> pictured;
    for (const char* stat : Stats::names) pictured.insert(stat);
    for (const char* skill : Skills::names) pictured.insert(skill);
    // Every perk a character can be offered: the chooser shows no empty row.
    int offered = 0;
    for (const PerkRecord& record : Perks::perkTable) {
        if (record.key[0] == '\0') continue;
        ++offered;
        pictured.insert(record.key);
        EXPECT_FALSE(perks.Find(String("name_") + record.key).empty()) << record.key;
        EXPECT_FALSE(perks.Find(String("desc_") + record.key).empty()) << record.key;
    }
    EXPECT_EQ(offered, 101);
    for (const std::string& key : pictured)
        EXPECT_TRUE(fs::is_regular_file(kPickStarterRoot / "gui/kav" / (key + ".zar"))) << key;
    for (const fs::directory_entry& file : fs::directory_iterator(kPickStarterRoot / "gui/kav"))
        EXPECT_EQ(pictured.count(file.path().stem().string()), 1u) << file.path() << " shows nothing named";
}

TEST(PickStarterDataTest, everyStatAndSkillTellsWhatItIs) {
    // The character window describes each one when it is picked, from the
    // game texts those files make up.
    Dictionary texts;
    for (const char* file : {"game/stat.txt", "game/skill.txt", "game/misc.txt"}) {
        const Dictionary part = starterTable(file);
        for (const auto& entry : part.entries()) texts.insert(entry.first, entry.second);
    }
    for (const char* stat : Stats::names) EXPECT_FALSE(texts.Find(String("desc_") + stat).empty()) << stat;
    for (const char* skill : Skills::names) EXPECT_FALSE(texts.Find(String("desc_") + skill).empty()) << skill;
}

/// How many of the keys the table names; each named one must have a description.
template <typename Keys>
int namedAndDescribed(const Dictionary& table, const Keys& keys) {
    int named = 0;
    for (const char* key : keys) {
        if (table.Find(String("name_") + key).empty()) continue;
        ++named;
        EXPECT_FALSE(table.Find(String("desc_") + key).empty()) << key;
    }
    return named;
}

TEST(PickStarterDataTest, everyNamedOptionalTraitAndAddictionTellsWhatItIs) {
    EXPECT_GE(namedAndDescribed(starterTable("game/trait.txt"), OTraits::names), 20);
    EXPECT_GE(namedAndDescribed(starterTable("game/chems.txt"), Chems::names), 8);
}

TEST(PickStarterDataTest, everyRaceAPlayerMayChooseReadsAsANameWithADescription) {
    std::ifstream in(kPickStarterRoot / "tables/races.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Dictionary tables;
    ASSERT_TRUE(tables.parse(text.c_str(), String("tables/races.txt")));
    std::string list = tables.Find(String("usable_races")).c_str();
    for (char& c : list)
        if (c == '{' || c == '}') c = ' ';
    const Dictionary races = starterTable("game/race.txt");
    std::istringstream keys(list);
    int usable = 0;
    for (std::string key; keys >> key; ++usable) {
        SCOPED_TRACE(key);
        const String name = races.Find(String(("name_" + key).c_str()));
        EXPECT_FALSE(name.empty());
        // The players' own people read as humans, not by the program's name.
        EXPECT_STRNE(name.c_str(), "QEL");
        EXPECT_FALSE(races.Find(String(("desc_" + key).c_str())).empty());
    }
    EXPECT_GE(usable, 4);
}

}  // namespace
