/*
 * Tests how the game's rule data is read from its two text tables, tables/aitable.txt and
 * tables/races.txt, and how it is looked up afterwards. The fixture routes file access to an
 * in-memory store, so a test can supply, empty, cut or remove a table before calling load(). Other
 * tests skip the files and hand parsed text straight to the readers. Lookups are then checked for
 * their answer and for the warnings they raise, since bad input mostly yields a default value and
 * a message rather than a failure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/dictionary/Dictionary.h"
#include "game/core/GameData.h"
#include "game/core/tests/RulesFixture.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/WarningCapture.h"

namespace {

using rulestest::Character;
using testsupport::WarningCapture;

/// The rule tables loaded from the given files through an installed opener.
class GameDataTest : public testing::Test {
protected:
    // The opener is a global setting of Dictionary, so the previous one is kept and put back in
    // the destructor. That happens before files is destroyed, so the opener is not left installed
    // without its store.
    GameDataTest() { previous_ = Dictionary::setFileOpener(files.opener()); }
    ~GameDataTest() override {
        Dictionary::setFileOpener(previous_);
        // The tests work on their own data member; the shared instance is reset as well, so
        // nothing in it carries over to the next test.
        gameData().resetForTests();
    }
    // Must be called before load(), which looks for both paths through the installed opener.
    void starterFiles() {
        files.set("tables/aitable.txt", starterAiTableText());
        files.set("tables/races.txt", starterRaceTableText());
    }

    testsupport::MemoryFiles files;
    GameData data;

private:
    Dictionary::FileOpener previous_;
};

Dictionary parsed(const std::string& text) {
    Dictionary d;
    // A parse failure marks the test as failed but does not stop it, and the caller still receives
    // the dictionary.
    EXPECT_TRUE(d.parse(text.c_str(), String("test")));
    return d;
}

TEST_F(GameDataTest, theStarterTablesLoadWithoutWarnings) {
    starterFiles();
    WarningCapture warnings;
    ASSERT_TRUE(data.load());
    // The streamed message is only evaluated when the check fails, that is, when there is at least
    // one line to show.
    EXPECT_EQ(warnings.count(), 0u) << warnings.lines()[0];
    EXPECT_EQ(data.raceNames.size(), 46u);
    EXPECT_EQ(data.demeanours.size(), 10u);
    EXPECT_EQ(data.startingDemeanours.size(), 10u);
    // The two grids hold one row per event and one per nature, with the demeanour as the column,
    // so their row counts must match those lists.
    EXPECT_EQ(data.demeanoursVersusEvents.size(), data.events.size());
    EXPECT_EQ(data.demeanoursVersusNatures.size(), data.natures.size());
    // Every race has limits that allow its start, and a targeting map.
    for (int race = 0; race < GameData::kRaceCount; ++race) {
        const RaceStats& r = data.getRaceBaseStats(race);
        for (int i = 0; i < Stats::kCount; ++i) {
            EXPECT_GE(r.start[i], r.minimum[i]) << race;
            EXPECT_LE(r.start[i], r.maximum[i]) << race;
            EXPECT_GT(r.maximum[i], 0) << race;
        }
        // A race without a map gets one filled with zeros, so a first entry other than zero shows
        // that a map was really read.
        EXPECT_NE(data.getHitLocationMap(race)[0], 0) << race;
    }
    // The usable races refer to the race list by name, so a misspelt name would show up here as
    // -1.
    for (const String& name : data.usableRaces) EXPECT_GE(data.findRaceIndex(name), 0) << name;
    for (const auto& table : {data.punchTable, data.kickTable}) {
        // Unarmed rows need all six values: the lookup passes over a shorter one without using it.
        for (const auto& row : table) EXPECT_EQ(row.size(), 6u);
    }
}

// Race numbers act as fixed identifiers, so the order of the table matters as much as its content.
// The test pins single rows first and then whole ranges.
TEST_F(GameDataTest, theRaceTableKeepsItsFixedRows) {
    starterFiles();
    ASSERT_TRUE(data.load());
    WarningCapture warnings;
    EXPECT_EQ(data.getPhysicalType(22), "RobotLoadLifter");
    EXPECT_EQ(data.getPhysicalType(20), "Gearframe");
    EXPECT_EQ(data.findRaceIndex(String("Dog")), 28);
    EXPECT_EQ(data.findRaceIndex(String("")), -1);
    const struct {
        int row;
        const char* name;
        const char* trait;
    } fixed[] = {{0, "QEL", "Human"},
                 {1, "Sereth", "Sereth"},
                 {9, "Brakka", "Brakka"},
                 {16, "Vorrak", "Vorrak"},
                 {20, "Gearframe", "Gearframe"},
                 {28, "Dog", "Dog"},
                 {43, "Object", "Object"},
                 {45, "UniqueOther", "Critter"},
                 {34, "GunTurret01", "Critter"},
                 {23, "RobotScurry", "Gearframe"},
                 {42, "Dummy", nullptr},
                 {32, "Hollox", "Critter"}};
    for (const auto& f : fixed) {
        EXPECT_EQ(data.getRaceType(f.row), f.name);
        // Row 42 gives no trait and is checked by name only.
        if (f.trait != nullptr) {
            EXPECT_EQ(data.getTraitType(f.row), f.trait);
        }
    }
    for (int race = 0; race < GameData::kRaceCount; ++race) {
        const String trait = data.getTraitType(race);
        // The groups are ranges of race numbers. Rows 16, 17, 28, 41, 42, 43 and 45 belong to none
        // of them and are not checked by the loop.
        const bool humanoid = race <= 15 || race == 40 || race == 44;
        const bool robot = race >= 20 && race <= 27;
        const bool critter = (race >= 18 && race <= 19) || (race >= 29 && race <= 39);
        // Each check reads as "if in the group, then": a race outside the group passes at once.
        // The first compares the physical type, the other two the trait.
        EXPECT_TRUE(!humanoid || data.getPhysicalType(race) == "Humanoid") << race;
        EXPECT_TRUE(!robot || trait == "Gearframe") << race;
        EXPECT_TRUE(!critter || trait == "Critter") << race;
    }
    EXPECT_EQ(warnings.count(), 0u);
}

// A bad index must give a usable default and exactly one warning. The number in parentheses is
// compared as part of the message text, so it has to stay as it is.
TEST_F(GameDataTest, indicesOutsideTheTableWarnAndAnswerTheDefault) {
    starterFiles();
    ASSERT_TRUE(data.load());
    const struct {
        const char* what;
        // The lookup is wrapped in a function so that it runs inside the loop, after a new capture
        // has started, and its warning is counted for that case alone.
        std::function<bool()> answersDefault;
        const char* warning;
    } cases[] = {
        {"race 46", [&] { return data.getRaceType(46) == "Humanoid"; },
         "game_data(211): warning: Invalid race index given to GameData::getRaceType"},
        {"physical -1", [&] { return data.getPhysicalType(-1) == "Humanoid"; }, "game_data(226)"},
        {"trait -1", [&] { return data.getTraitType(-1) == "None"; }, "game_data(248)"},
        {"stats 46", [&] { return data.getRaceBaseStats(46).maximum == Stats(); }, "game_data(263)"},
        {"map 99", [&] { return data.getHitLocationMap(99) == HitLocationMap{}; }, "game_data(279)"},
        {"taunt 46", [&] { return data.getRacialTaunt(46) == "None"; }, "game_data(370)"},
    };
    for (const auto& c : cases) {
        WarningCapture warnings;
        EXPECT_TRUE(c.answersDefault()) << c.what;
        EXPECT_EQ(warnings.count(), 1u) << c.what;
        EXPECT_TRUE(warnings.contains(c.warning)) << c.what;
    }
    // An empty race table counts as outside for every index.
    GameData empty;
    WarningCapture warnings;
    EXPECT_EQ(empty.getTraitType(0), "None");
    EXPECT_EQ(warnings.count(), 1u);
}

// The AI table is read first, and its absence ends the load before the race file is opened. The
// second half removes the race file instead, and then the AI data is already in place although
// load() returns false.
TEST_F(GameDataTest, withoutTheAiTableNeitherFileIsRead) {
    files.set("tables/races.txt", starterRaceTableText());
    WarningCapture warnings;
    EXPECT_FALSE(data.load());
    EXPECT_TRUE(warnings.contains("game/core/game_data(91): warning: Couldnt find file tables/aitable.txt"));
    EXPECT_EQ(data.missingTable(), "tables/aitable.txt");
    EXPECT_TRUE(data.raceNames.empty());
    // The store records every path that was opened, which proves that the race file was not even
    // tried.
    for (const auto& [path, mode] : files.opened()) EXPECT_NE(path, "tables/races.txt");

    files.set("tables/aitable.txt", starterAiTableText());
    files.remove("tables/races.txt");
    // Without this the warnings of the first load would still be in the capture.
    warnings.clear();
    EXPECT_FALSE(data.load());
    EXPECT_TRUE(warnings.contains("game_data(124): warning: Couldnt find file tables/races.txt"));
    EXPECT_EQ(data.missingTable(), "tables/races.txt");
    // A failed load does not undo what was read before, so a false result can leave the data
    // partly filled.
    EXPECT_FALSE(data.natures.empty());
}

// A table counts as empty here although it has one valid key, because the others are missing. That
// is reported but is no reason to refuse the load.
TEST_F(GameDataTest, emptyTablesAreReportedAndLoadingGoesOn) {
    files.set("tables/aitable.txt", "natures = {A}\r\n");
    files.set("tables/races.txt", "usable_races = {QEL}\r\n");
    WarningCapture warnings;
    EXPECT_TRUE(data.load());
    EXPECT_TRUE(warnings.contains("game_data(109): warning: GameData read in empty AI Table! (tables/aitable.txt)"));
    EXPECT_TRUE(warnings.contains("game_data(170): warning: GameData read in empty Table! (tables/races.txt)"));
    // Missing keys give zero rows and maps.
    EXPECT_EQ(data.getRaceBaseStats(0).start, Stats());
    EXPECT_EQ(data.getHitLocationMap(0), HitLocationMap{});
}

// An emptied table plays on under a warning naming it; one cut inside a
// braced value is damaged, refused and named, whichever of the two it is.
TEST_F(GameDataTest, anEmptiedTableIsNamedAndATableCutInsideAValueIsRefused) {
    const std::string ai = starterAiTableText();
    const std::string races = starterRaceTableText();
    // Cuts the text just before its last closing brace, so the final value is opened and never
    // closed.
    const auto cutInsideLastValue = [](const std::string& text) { return text.substr(0, text.rfind('}')); };
    const struct {
        const char* what;
        std::string ai;
        std::string races;
        bool loads;
        const char* said;
    } cases[] = {
        {"an emptied AI table", "", races, true, "GameData read in empty AI Table! (tables/aitable.txt)"},
        {"an emptied race table", ai, "", true, "GameData read in empty Table! (tables/races.txt)"},
        {"the AI table cut inside a value", cutInsideLastValue(ai), races, false,
         "The rule table tables/aitable.txt cannot be read: it is damaged"},
        {"the race table cut inside a value", ai, cutInsideLastValue(races), false,
         "The rule table tables/races.txt cannot be read: it is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from an empty object; otherwise tables and the missing-table state of
        // the case before could satisfy the checks.
        data = GameData();
        files.set("tables/aitable.txt", c.ai);
        files.set("tables/races.txt", c.races);
        WarningCapture warnings;
        EXPECT_EQ(data.load(), c.loads);
        EXPECT_TRUE(warnings.contains(c.said));
        if (!c.loads) {
            // Tells a damaged table from an absent one: in both cases missingTable() names the
            // file, and this flag marks the one that was found but could not be read.
            EXPECT_TRUE(data.missingTableUnreadable());
            EXPECT_NE(std::string(data.missingTable().c_str()).find("tables/"), std::string::npos);
        }
    }
}

// Fixes what the readers make of odd text: reading stops at a wrong separator, values read before
// it are kept, and the rest stay at their defaults.
TEST_F(GameDataTest, valueShapesFollowTheTextForms) {
    // A ";" between the first two Stats fails the rest of the row.
    const RaceStats broken = GameData::readRaceStats(String("{1,2,3,4,5,6,7};{5,5,5,5,5,5,5},{9,9,9,9,9,9,9}"));
    // The groups come in the order minimum, start, maximum. The minimum was complete before the
    // semicolon, so only the two after it are lost.
    EXPECT_EQ(broken.minimum[6], 7);
    EXPECT_EQ(broken.start, Stats());
    EXPECT_EQ(broken.maximum, Stats());
    // Spaces around the groups and commas do no harm.
    const RaceStats good = GameData::readRaceStats(String(" {1,2,3,4,5,6,7} , {5,5,5,5,5,5,5},{9,9,9,9,9,9,9}"));
    EXPECT_EQ(good.start[3], 5);
    EXPECT_EQ(good.maximum[6], 9);

    EXPECT_EQ(GameData::readHitLocationMap(String("1,2,3,4,5,6,7,8")), (HitLocationMap{1, 2, 3, 4, 5, 6, 7, 8}));
    // The same rule applies inside a list: 1 and 2 are kept, and the six places after the
    // semicolon stay zero.
    EXPECT_EQ(GameData::readHitLocationMap(String("1,2;3,4,5,6,7,8")), (HitLocationMap{1, 2, 0, 0, 0, 0, 0, 0}));

    const Dictionary d = parsed("rows = {{1 2 3} {4} {} {5, 6}}\r\nlist = {7 x 9}\r\n");
    IntRows rows;
    GameData::readIntRows(d.Find(String("rows")), rows);
    // The empty braces count as a row of their own. Dropping it would shift the rows after it, and
    // other tables refer to rows by position.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(rows[1], (std::vector<std::int32_t>{4}));
    EXPECT_TRUE(rows[2].empty());
    EXPECT_EQ(rows[3], (std::vector<std::int32_t>{5, 6}));
    // The 42 must be gone afterwards, since the reader replaces the list instead of adding to it.
    // The x still takes a place, as 0, so the 9 keeps its position and the count is 3.
    std::vector<std::int32_t> list{42};
    EXPECT_EQ(GameData::readIntList(d.Find(String("list")), list), 3u);
    EXPECT_EQ(list, (std::vector<std::int32_t>{7, 0, 9}));
}

TEST_F(GameDataTest, aiGridCellsOutsideTheirRowAnswerMinusOne) {
    data.readAiTable(
        parsed("natures = {A B}\r\nevents = {e}\r\ndemeanours = {d}\r\n"
               "demeanours_versus_events = {{1 2 3} {4}}\r\ndemeanours_versus_natures = {{7}}\r\n"));
    // The first argument is the column and the second the row, so (2, 0) is the third value of the
    // first row.
    EXPECT_EQ(data.demeanourVersusEvent(2, 0), 3);
    // Rows may differ in length: row 1 holds a single value, so column 1 is outside although row 0
    // has one there. A row past the end and a negative column also answer -1.
    EXPECT_EQ(data.demeanourVersusEvent(1, 1), -1);
    EXPECT_EQ(data.demeanourVersusEvent(0, 2), -1);
    EXPECT_EQ(data.demeanourVersusEvent(-1, 0), -1);
    EXPECT_EQ(data.demeanourVersusNature(0, 0), 7);
    EXPECT_EQ(data.findNatureIndex(String("B")), 1);
    // Names are compared with case, so E does not find e.
    EXPECT_EQ(data.findEventIndex(String("E")), -1);
    EXPECT_EQ(data.findDemeanourIndex(String("d")), 0);
}

// A row holds the race number, an index into the entity list, and then the least level, unarmed
// skill, strength and agility. The lookup gives the entity index of the strongest row of the
// fighter's race whose limits are all met.
TEST_F(GameDataTest, unarmedAttackFollowsTheStrongestQualifyingRowOfTheRace) {
    worldtest::ScopedWorld world;
    // The race text below names only QEL, so Human, Villager and Dog are resolved through what the
    // starter AI table supplies.
    data.readAiTable(parsed(starterAiTableText()));
    data.readRaceTables(
        parsed("punch_entities = {a b c d}\r\nkick_entities = {k}\r\nusable_races = {QEL}\r\n"
               "punch_table = {{1 3 1 0 0 0} {2 0 1 0 0 0} {2 1 3 50 6 6} {2 2 9 80 8 8} {3 9 1 0 0 0}"
               " {28 1 1 0}}\r\n"
               "kick_table = {{2 0 1 0 0 0}}\r\n"));
    Character* who = Character::create();
    ASSERT_NE(who, nullptr);
    who->raceType = "Human";
    // The values are in the order of a row's last four, so a call can be compared with a row
    // directly.
    auto set = [&](int level, int unarmed, int strength, int agility) {
        who->level = level;
        who->attributes.skills[Skills::Unarmed] = unarmed;
        who->attributes.stats[Stats::Strength] = strength;
        who->attributes.stats[Stats::Agility] = agility;
    };
    WarningCapture warnings;
    set(5, 60, 7, 7);
    // Level 5 and skill 60 meet the limits 3, 50, 6 and 6 of the second row but not the 9 and 80
    // of the third.
    EXPECT_EQ(data.getPunchEntityIndex(who->getHandle()), 1);  // the second row only
    set(1, 0, 1, 1);
    EXPECT_EQ(data.getPunchEntityIndex(who->getHandle()), 0);  // none qualifies: the first
    set(9, 80, 8, 7);
    // One stat is a point short of the third row, 7 against 8, so the second row still applies.
    // Meeting the limits exactly, as in the next step, is enough.
    EXPECT_EQ(data.getPunchEntityIndex(who->getHandle()), 1);
    set(9, 80, 8, 8);
    EXPECT_EQ(data.getPunchEntityIndex(who->getHandle()), 2);
    EXPECT_EQ(data.getKickEntityIndex(who->getHandle()), 0);
    EXPECT_EQ(warnings.count(), 0u);

    // An entity index past the list names nothing.
    who->raceType = "Villager";
    // Villager finds its row, but that row points to entity 9 of a list of four. The answer is -1
    // without a warning, unlike a race that has no row.
    EXPECT_EQ(data.getPunchEntityIndex(who->getHandle()), -1);
    EXPECT_EQ(warnings.count(), 0u);
    // A short row is passed over: the race has no row.
    who->raceType = "Dog";
    EXPECT_EQ(data.getPunchEntityIndex(who->getHandle()), -1);
    EXPECT_TRUE(warnings.contains("Unable to find race Dog, in unarmed table"));
    who->raceType = "Martian";
    who->displayName = "Zed";
    // An unknown race is reported against the race table and an unset one by a message of its own.
    // Both name the entity by its display name.
    EXPECT_EQ(data.getPunchEntityIndex(who->getHandle()), -1);
    EXPECT_TRUE(warnings.contains("game_data(320): warning: Unable to find race Martian, in race table. Entity:Zed"));
    who->raceType = "";
    EXPECT_EQ(data.getKickEntityIndex(who->getHandle()), -1);
    EXPECT_TRUE(warnings.contains("game_data(318): warning: No race set for entity:Zed"));
}

// The three-value row stands between two full rows of race 2. It must be skipped alone: ending the
// search there would hide the row for entity 3.
TEST_F(GameDataTest, aShortUnarmedRowInsideARacesRunHidesNoRowAfterIt) {
    worldtest::ScopedWorld world;
    data.readAiTable(parsed(starterAiTableText()));
    data.readRaceTables(
        parsed("punch_entities = {a b c d}\r\nkick_entities = {k}\r\nusable_races = {QEL}\r\n"
               "punch_table = {{2 0 1 0 0 0} {2 1 3} {2 3 9 80 8 8} {3 2 1 0 0 0}}\r\n"
               "kick_table = {{2 0 1 0 0 0}}\r\n"));
    Character* who = Character::create();
    ASSERT_NE(who, nullptr);
    who->raceType = "Human";
    who->level = 9;
    who->attributes.skills[Skills::Unarmed] = 80;
    who->attributes.stats[Stats::Strength] = 8;
    who->attributes.stats[Stats::Agility] = 8;
    WarningCapture warnings;
    EXPECT_EQ(data.getPunchEntityIndex(who->getHandle()), 3);
    // With the level back at 1, the third row fails on its limit of 9 alone, and the answer falls
    // back to the first row. The short row is passed over silently, since the race still has rows
    // to use.
    who->level = 1;
    EXPECT_EQ(data.getPunchEntityIndex(who->getHandle()), 0);
    EXPECT_EQ(warnings.count(), 0u);
}

}  // namespace
