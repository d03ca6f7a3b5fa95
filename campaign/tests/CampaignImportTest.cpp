// The campaign's lists imported from the editor's text table.

#include <gtest/gtest.h>

#include <string>

#include "campaign/Campaign.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

// Gives each test its own drive and a campaign to import into. The text from writeTable() is read
// back by the importers through Dictionary's file opener, which is pointed at the file manager,
// whose search path is the temporary drive.
class CampaignTableImportTest : public testing::Test {
protected:
    CampaignTableImportTest() {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(drive.path().string().c_str()));
        // The opener belongs to Dictionary as a whole and would outlast the test, so the one it
        // replaces is kept for the destructor to put back.
        previousOpener_ = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    }
    ~CampaignTableImportTest() override {
        Dictionary::setFileOpener(std::move(previousOpener_));
        fileManager().resetForTests();
    }

    void writeTable(const std::string& text) { drive.write("tables/campaign.txt", text); }

    /// A 2 x 1 grid whose tiles hold weight lists of their own lengths.
    void giveGrid() {
        campaign.gridWidth = 2;
        campaign.gridHeight = 1;
        campaign.resizeGrid();
        // The weights are written after resizeGrid(), since that call resets each tile's lists and
        // would wipe them.
        for (auto& column : campaign.grid) {
            column[0].forceWeights = {9};
            column[0].specialWeights = {4, 4, 4};
        }
    }

    // Members are built before the constructor's body runs, so the drive already has its path when
    // the search path is set from it.
    testsupport::TempDrive drive;
    testsupport::WarningCapture warnings;
    Campaign campaign;
    const String table = "tables/campaign.txt";

private:
    Dictionary::FileOpener previousOpener_;
};

TEST_F(CampaignTableImportTest, coreEntriesTakeTheirFieldsAndTheFirstIsWhereANewGameBegins) {
    // The fields are file, name, radius, state and an optional bunker flag. Radius 999 is capped
    // at 250, 2 is raised to 5, "70km" reads as 70, and "none" ends up at 5. "Visited" with a
    // capital is not recognised and becomes covered. The last row has only three fields and is
    // dropped with a warning, which leaves four missions out of five.
    writeTable(R"(cores = {
        "a.mis;Alpha;999;uncovered;false"
        "b.mis;Beta;2;Visited;yes"
        "c.mis;Gamma;70km;visited"
        "d.mis;Delta;none;covered;true"
        "bad.mis;Short;3"
    })");
    campaign.importCores(table);
    ASSERT_EQ(campaign.coreMissions.size(), 4u);
    const struct {
        const char* file;
        const char* name;
        std::int32_t radius;
        std::int32_t state;
        bool bunker;
    } expected[] = {{"a.mis", "Alpha", 250, CoreMission::UnCovered, false},
                    {"b.mis", "Beta", 5, CoreMission::Covered, true},
                    {"c.mis", "Gamma", 70, CoreMission::Visited, false},
                    {"d.mis", "Delta", 5, CoreMission::Covered, true}};
    for (std::size_t i = 0; i < 4; ++i) {
        const CoreMission& mission = campaign.coreMissions[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(mission.missionFile.c_str(), expected[i].file);
        EXPECT_STREQ(mission.name.c_str(), expected[i].name);
        EXPECT_EQ(mission.radius, expected[i].radius);
        EXPECT_EQ(mission.state, expected[i].state);
        EXPECT_EQ(mission.isBunker, expected[i].bunker);
    }
    EXPECT_EQ(campaign.coreMissions[1].color.b, 0.6f);
    EXPECT_STREQ(campaign.currentMissionFile.c_str(), "a.mis");
    EXPECT_TRUE(warnings.contains("bad core mission format"));
}

TEST_F(CampaignTableImportTest, reimportedCoresKeepThePlacedPositionsByListOrder) {
    writeTable(R"(cores = { "a.mis;A;50;covered" "b.mis;B;50;covered" "c.mis;C;50;covered" "d.mis;D;50;covered" })");
    // Two placed missions stand in for the list before the import, half as many as the table
    // holds, so the last two entries have no old mission at their index.
    campaign.coreMissions.resize(2);
    campaign.coreMissions[0].locX = 10;
    campaign.coreMissions[0].locY = 11;
    campaign.coreMissions[1].locX = 20;
    campaign.coreMissions[1].locY = 21;
    campaign.importCores(table);
    ASSERT_EQ(campaign.coreMissions.size(), 4u);
    // Entry i takes the position of old entry i, and entries past the end of the old list take
    // that of the last one, so indices 2 and 3 both land on (20, 21). In the set-up y is x + 1,
    // which lets one table check both coordinates.
    const std::int32_t xs[] = {10, 20, 20, 20};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(campaign.coreMissions[i].locX, xs[i]) << i;
        EXPECT_EQ(campaign.coreMissions[i].locY, xs[i] + 1) << i;
    }
    // With no earlier list there is no position to carry over, and the location stays at 0.
    Campaign fresh;
    fresh.importCores(table);
    EXPECT_EQ(fresh.coreMissions[3].locX, 0);
}

TEST_F(CampaignTableImportTest, forceBlocksKeepTheirPlacesAndSkipBadLines) {
    // A block opens with name, alignment, smallest and largest count, enabled flag and key,
    // followed by lines of template, level and weight. An unreadable level becomes 1, as for the
    // cub, while a weight that is 0 or unreadable drops the line, as does a missing field. A
    // header with too few fields, or with an unreadable count, empties its whole block.
    writeTable(R"(forces = {
        { "wolves;critter;1;3;true;W"
          "entities/wolf.ent;2;10"
          "entities/cub.ent;x;4"
          "entities/zero.ent;1;0"
          "entities/nan.ent;1;x"
          "entities/short.ent;1" }
        { "broken;bad;1;3;true" }
        { "bandits;pirates;0;2;false;B"
          "entities/bandit.ent;3;4" }
        { "nobody;bad;x;2;true;N"
          "entities/ghost.ent;1;1" }
    })");
    giveGrid();
    campaign.importForces(table);
    ASSERT_EQ(campaign.randomForces.size(), 4u);
    const RandomForce& wolves = campaign.randomForces[0];
    EXPECT_STREQ(wolves.name.c_str(), "wolves");
    EXPECT_STREQ(wolves.alignment.c_str(), "critter");
    EXPECT_EQ(wolves.minCount, 1);
    EXPECT_EQ(wolves.maxCount, 3);
    EXPECT_TRUE(wolves.enabled);
    EXPECT_STREQ(wolves.discKey.c_str(), "W");
    // The three lists run in parallel, so a skipped line must be missing from each of them. The
    // cub is therefore index 1 in all three.
    EXPECT_EQ(wolves.templates, (std::vector<String>{"entities/wolf.ent", "entities/cub.ent"}));
    EXPECT_EQ(wolves.levels, (std::vector<std::int32_t>{2, 1}));
    EXPECT_EQ(wolves.weights, (std::vector<std::int32_t>{10, 4}));
    // Bad blocks still take up their index. If they were removed, the bandits would move from 2 to
    // 1 and no longer match the tile weights, which are stored by position.
    for (const std::size_t empty : {1u, 3u}) {
        const RandomForce& force = campaign.randomForces[empty];
        EXPECT_TRUE(force.name.empty()) << empty;
        EXPECT_TRUE(force.templates.empty()) << empty;
        EXPECT_EQ(force.minCount, 0) << empty;
        EXPECT_EQ(force.maxCount, 0) << empty;
        EXPECT_FALSE(force.enabled) << empty;
    }
    // An unknown alignment does not reject the block: the word is kept as written and only a
    // warning is given.
    EXPECT_STREQ(campaign.randomForces[2].alignment.c_str(), "pirates");
    EXPECT_FALSE(campaign.randomForces[2].enabled);
    EXPECT_TRUE(warnings.contains("random.txt: do not recognise pirates as an alignment type"));
    // Each tile had the single weight 9. The list now has one entry per block, the two empty ones
    // included, and the old weight is not carried over.
    for (const auto& column : campaign.grid) EXPECT_EQ(column[0].forceWeights, (std::vector<std::int32_t>(4, 0)));
}

TEST_F(CampaignTableImportTest, aBadSpecialEntryStillCountsForTheTileWeights) {
    writeTable(R"(specials = { "s1.mis;One;40;true;false" "broken;entry" "s3.mis;Three;1;false;yes" })");
    giveGrid();
    // Column 0 keeps the three weights from giveGrid(), while column 1 gets only two, so one list
    // matches the table's three entries and the other does not.
    campaign.grid[1][0].specialWeights = {1, 2};
    campaign.importSpecials(table);
    // The two-field entry is dropped from the missions, yet the tile lists below have length 3. A
    // mission's index can therefore differ from its place in the weights: "s3.mis" is mission 1
    // here but third in the table.
    ASSERT_EQ(campaign.specialMissions.size(), 2u);
    EXPECT_TRUE(campaign.specialMissions[0].shouldMorph);
    EXPECT_FALSE(campaign.specialMissions[0].onceOnly);
    EXPECT_EQ(campaign.specialMissions[1].radius, 5);
    EXPECT_FALSE(campaign.specialMissions[1].shouldMorph);
    EXPECT_TRUE(campaign.specialMissions[1].onceOnly);
    EXPECT_TRUE(warnings.contains("bad special mission format"));
    // A list of the right length keeps its weights.
    EXPECT_EQ(campaign.grid[0][0].specialWeights, (std::vector<std::int32_t>{4, 4, 4}));
    EXPECT_EQ(campaign.grid[1][0].specialWeights, (std::vector<std::int32_t>{0, 0, 0}));
}

TEST_F(CampaignTableImportTest, listsAndRowsComeInWholeAndBadRowsAreLeftOut) {
    // An unreadable count such as "many" keeps its row with a count of 0, whereas the two-field
    // row "t3;1" is left out. The second recruit row is left out as well. Empty blocks for
    // specials and forces are accepted, and importAll() still succeeds.
    writeTable(R"(cores = { "a.mis;A;50;covered" }
        specials = { }
        forces = { }
        landscapes = { missions/forest.mis missions/desert.mis }
        prefabs = { hut tower }
        quarterMaster = { "t1;3;entities/ammo.ent" "t2;many;entities/kit.ent" "t3;1" }
        recruitsPool = { "r1;add;entities/a.ent" "r2;dead;entities/b.ent;extra" })");
    giveGrid();
    // An old row is present beforehand to show that the import replaces the rows and does not add
    // to them.
    campaign.quarterMasterRows = {{"old", "old", 1}};
    EXPECT_TRUE(campaign.importAll(table));
    EXPECT_EQ(campaign.coreMissions.size(), 1u);
    EXPECT_EQ(campaign.landscapes, (std::vector<String>{"missions/forest.mis", "missions/desert.mis"}));
    EXPECT_EQ(campaign.prefabs, (std::vector<String>{"hut", "tower"}));
    // The grid was made before there were any landscapes, so the import itself has to bring each
    // tile's list to the new length of two.
    EXPECT_EQ(campaign.grid[1][0].landscapeWeights, (std::vector<std::int32_t>{0, 0}));
    ASSERT_EQ(campaign.quarterMasterRows.size(), 2u);
    EXPECT_STREQ(campaign.quarterMasterRows[0].item.c_str(), "entities/ammo.ent");
    EXPECT_EQ(campaign.quarterMasterRows[0].count, 3);
    EXPECT_EQ(campaign.quarterMasterRows[1].count, 0);
    ASSERT_EQ(campaign.recruitRows.size(), 1u);
    EXPECT_STREQ(campaign.recruitRows[0].tag.c_str(), "r1");
    EXPECT_STREQ(campaign.recruitRows[0].stateWord.c_str(), "add");
    EXPECT_STREQ(campaign.recruitRows[0].templatePath.c_str(), "entities/a.ent");
}

TEST_F(CampaignTableImportTest, aMissingTableChangesNothing) {
    // The lists hold something beforehand, so an import that cleared them before finding the file
    // gone would be noticed.
    campaign.coreMissions.resize(2);
    campaign.prefabs = {"hut"};
    // In the record the template comes before the state word, the reverse of the table's rows,
    // where the state word is second.
    campaign.recruitRows = {{"r", "entities/a.ent", "add"}};
    campaign.importCores(table);
    campaign.importPrefabs(table);
    EXPECT_TRUE(warnings.contains("Couldnt find file"));
    // Clearing here makes the count below cover only the three calls that follow.
    warnings.clear();
    EXPECT_FALSE(campaign.importRecruits(table));
    EXPECT_FALSE(campaign.importQuarterMaster(table));
    EXPECT_FALSE(campaign.importAll(table));
    // Five warnings from three calls mean that at least one of them warns more than once.
    EXPECT_EQ(warnings.count(), 5u);
    EXPECT_EQ(campaign.coreMissions.size(), 2u);
    EXPECT_EQ(campaign.prefabs.size(), 1u);
    EXPECT_EQ(campaign.recruitRows.size(), 1u);
}

}  // namespace
