// The starter campaign in the data folder: it loads whole, every file it
// names is there, and its movement map keeps the party out of the river.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "campaign/Campaign.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/Image.h"
#include "engine/image/ImageZAR.h"

namespace {

// Points the global file manager, the image formats and the dictionary's file opener at the
// starter data for the length of one test. These are process-wide, so what the constructor
// replaces or saves is put back in the destructor; otherwise one test's campaign would leak into
// the next.
class StarterCampaignTest : public testing::Test {
protected:
    StarterCampaignTest() {
        fileManager().resetForTests();
        fileManager().setSearchPath(QEL_STARTER_DATA);
        imageFormatManager().addStandardDevices();
        // The global path is saved before a test body can load a campaign, so the destructor can
        // restore the value from before the test.
        savedCampaignPath_ = campaignFilePath;
        // setFileOpener hands back the opener it replaces, which is kept for the destructor. The
        // new one sends dictionary reads through the file manager, and so to the starter data's
        // search path.
        previousOpener_ = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    }
    ~StarterCampaignTest() override {
        Dictionary::setFileOpener(std::move(previousOpener_));
        fileManager().resetForTests();
        campaignFilePath = savedCampaignPath_;
    }

    // Looks on the disk itself rather than through the file manager, so a name counts as present
    // just when it is a regular file under the starter folder. A directory of that name gives
    // false, and so does a missing file.
    static bool inStarterData(const String& path) {
        return std::filesystem::is_regular_file(std::filesystem::path(QEL_STARTER_DATA) / path.c_str());
    }

private:
    String savedCampaignPath_;
    Dictionary::FileOpener previousOpener_;
};

// A new game's squad is one or two members: what it meets on its first
// travel is as small and as green as it is.
TEST_F(StarterCampaignTest, theForcesOnTheWayAreAFairFightForANewSquad) {
    Campaign campaign;
    ASSERT_TRUE(campaign.load("campaigns/qel.cam", nullptr, false, false, false));
    // An empty list would let the loop below pass without checking anything, so it ends the test
    // here.
    ASSERT_FALSE(campaign.randomForces.empty());
    for (const RandomForce& force : campaign.randomForces) {
        EXPECT_GE(force.minCount, 1) << force.name.c_str();
        EXPECT_LE(force.maxCount, 2) << force.name.c_str();
        for (const std::int32_t level : force.levels) EXPECT_EQ(level, 1) << force.name.c_str();
    }
    // Light weights: about one meeting on the way from the outpost to the ferry.
    for (const std::vector<CampaignTile>& column : campaign.grid) {
        for (const CampaignTile& tile : column) {
            // The limit is on the tile's total over its forces, not on a single weight: weights 1,
            // 1, 1 make 3 and pass, while 2, 1, 1 make 4 and fail.
            std::int32_t sum = 0;
            for (const std::int32_t weight : tile.forceWeights) sum += weight;
            EXPECT_LE(sum, 3);
        }
    }
}

TEST_F(StarterCampaignTest, loadsAsATwelveByEightGridWithItsLocationsForcesAndTables) {
    Campaign campaign;
    ASSERT_TRUE(campaign.load("campaigns/qel.cam", nullptr, false, false, false));
    EXPECT_EQ(campaign.gridWidth, 12);
    EXPECT_EQ(campaign.gridHeight, 8);
    EXPECT_EQ(campaign.cellSize, 75);
    // The grid is stored by column first, as grid[x][y], so the outer size is the width 12 and the
    // inner one the height 8. With cells of 75 the world measures 900 by 600.
    ASSERT_EQ(campaign.grid.size(), 12u);
    for (const std::vector<CampaignTile>& column : campaign.grid) {
        ASSERT_EQ(column.size(), 8u);
        for (const CampaignTile& tile : column) {
            // A missing picture has to end the test, since the next lines read through the
            // pointer.
            ASSERT_TRUE(tile.image);
            EXPECT_EQ(tile.image->width(), 75);
            EXPECT_EQ(tile.image->height(), 75);
            // A tile's weights run parallel to the campaign's lists: weight i belongs to entry i.
            // Adding a force, a special mission or a landscape to the campaign therefore means one
            // more weight in each tile.
            EXPECT_EQ(tile.forceWeights.size(), campaign.randomForces.size());
            EXPECT_EQ(tile.specialWeights.size(), campaign.specialMissions.size());
            EXPECT_EQ(tile.landscapeWeights.size(), campaign.landscapes.size());
        }
    }
    EXPECT_EQ(campaign.coreMissions.size(), 2u);
    EXPECT_EQ(campaign.specialMissions.size(), 1u);
    EXPECT_EQ(campaign.randomForces.size(), 3u);
    EXPECT_EQ(campaign.landscapes.size(), 2u);
    EXPECT_EQ(campaign.prefabs.size(), 2u);
    EXPECT_FALSE(campaign.quarterMasterRows.empty());
    EXPECT_FALSE(campaign.recruitRows.empty());
}

TEST_F(StarterCampaignTest, aNewGameBeginsAtTheOutpostAndTheOutpostIsVisited) {
    Campaign campaign;
    ASSERT_TRUE(campaign.load("campaigns/qel.cam", nullptr, false, false, false));
    campaign.beginNewGame();
    // front() on an empty list is undefined, so this has to be an ASSERT and not an EXPECT.
    ASSERT_FALSE(campaign.coreMissions.empty());
    const CoreMission& first = campaign.coreMissions.front();
    EXPECT_STREQ(campaign.currentMissionFile.c_str(), first.missionFile.c_str());
    EXPECT_EQ(first.state, CoreMission::Visited);
    EXPECT_EQ(campaign.missionKind, MissionKindCore) << "entered as the story location it is";
    // The distance is compared squared, which needs no root. With a radius of 20, an offset of 12
    // and 16 gives 400, which is not less than 400, so a party exactly on the circle counts as
    // outside, as it does in WWorldWindow::enterLocation.
    const float dx = campaign.partyX - static_cast<float>(first.locX);
    const float dy = campaign.partyY - static_cast<float>(first.locY);
    EXPECT_LT(dx * dx + dy * dy, static_cast<float>(first.radius * first.radius))
        << "back on the world map the party stands where it left";
    // The comparison is with the whole list, so a second visited mission or a repeated name fails
    // as well.
    EXPECT_EQ(campaign.visitedMissions, std::vector<String>{first.name});
}

// The world map enters no covered place, and nothing in the starter
// campaign uncovers one: a story location covered at the start is never played.
TEST_F(StarterCampaignTest, everyStoryLocationCanBeEnteredFromANewGame) {
    Campaign campaign;
    ASSERT_TRUE(campaign.load("campaigns/qel.cam", nullptr, false, false, false));
    campaign.beginNewGame();
    // With fewer than two story locations the loop would prove little or nothing, so their number
    // is checked first.
    ASSERT_GE(campaign.coreMissions.size(), 2u);
    for (const CoreMission& mission : campaign.coreMissions)
        EXPECT_NE(mission.state, CoreMission::Covered) << mission.name.c_str();
}

// The land is known to the player from the start, dimmed until walked: the
// map shows the river, the bridge and the places beyond it, and no scroll
// shows black.
TEST_F(StarterCampaignTest, aNewGameShowsTheWholeLandDimmedAndNoCellUnknown) {
    Campaign campaign;
    ASSERT_TRUE(campaign.load("campaigns/qel.cam", nullptr, false, false, false));
    campaign.beginNewGame();
    // The check is a lower bound, so cells already walked or standing near the party may have a
    // higher value than the dimmed ones.
    for (std::int32_t x = 0; x < campaign.gridWidth; ++x)
        for (std::int32_t y = 0; y < campaign.gridHeight; ++y) EXPECT_GE(campaign.getFog(x, y), 1) << x << ", " << y;
}

TEST_F(StarterCampaignTest, everyMissionTemplateAndItemItNamesIsInTheStarterData) {
    Campaign campaign;
    ASSERT_TRUE(campaign.load("campaigns/qel.cam", nullptr, false, false, false));
    // Paths from seven kinds of entry are gathered into one list and looked up together at the
    // end. Duplicates do no harm, and a failure prints the path that was not found.
    std::vector<String> named;
    for (const CoreMission& mission : campaign.coreMissions) named.push_back(mission.missionFile);
    for (const SpecialMission& mission : campaign.specialMissions) named.push_back(mission.missionFile);
    for (const RandomForce& force : campaign.randomForces)
        named.insert(named.end(), force.templates.begin(), force.templates.end());
    named.insert(named.end(), campaign.landscapes.begin(), campaign.landscapes.end());
    named.insert(named.end(), campaign.prefabs.begin(), campaign.prefabs.end());
    for (const QuarterMasterRow& row : campaign.quarterMasterRows) named.push_back(row.item);
    for (const RecruitRow& row : campaign.recruitRows) {
        named.push_back(row.templatePath);
        // The word is checked while its row is at hand, because the list keeps just the path. A
        // negative result counts as a state word the campaign does not know.
        EXPECT_GE(Campaign::recruitStateOfWord(row.stateWord), 0) << row.stateWord.c_str();
    }
    for (const String& path : named) EXPECT_TRUE(inStarterData(path)) << path.c_str();
}

TEST_F(StarterCampaignTest, theRiverCrossesTheMapAndEveryLocationCanBeReachedFromTheParty) {
    Campaign campaign;
    ASSERT_TRUE(campaign.load("campaigns/qel.cam", nullptr, false, false, false));
    ASSERT_TRUE(campaign.background);
    Image& terrain = *campaign.background;
    const int width = terrain.width();
    const int height = terrain.height();
    // The size is fixed before the pixels are read: 450 by 300 is half of the 900 by 600 world,
    // and the index arithmetic below divides world positions by 2 on that ground.
    ASSERT_EQ(width, 450);
    ASSERT_EQ(height, 300);
    // The movement map is read at half the world's scale; below 13 red the party stops.
    std::vector<char> open(static_cast<std::size_t>(width * height));
    // One flag for each pixel, row after row. The limit matches WWorldWindow::tick, which stops
    // the party when red / 255 is under 0.05: 12 / 255 is 0.047 and blocks, 13 / 255 is 0.051 and
    // lets it through.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            open[static_cast<std::size_t>(y * width + x)] = terrain.getPixelClipped(Point(x, y), nullptr).r >= 13;
    // Flood fill from the party's pixel over the open ones. The result marks the pixels that can
    // be reached, and it stays all zero if the party itself stands on a blocked pixel, so the
    // location checks then fail.
    const auto reachableFromParty = [&](const std::vector<char>& passable) {
        std::vector<char> seen(passable.size());
        // World position to map index: a party at (200, 100) is at pixel (100, 50), index 50 * 450
        // + 100 = 22600. The casts come before the multiplication, so a fraction of a row cannot
        // shift the column. The party has to be on the map, as the index is not checked.
        std::vector<int> queue{static_cast<int>(campaign.partyY / 2) * width + static_cast<int>(campaign.partyX / 2)};
        if (!passable[static_cast<std::size_t>(queue.front())]) return seen;
        seen[static_cast<std::size_t>(queue.front())] = 1;
        while (!queue.empty()) {
            // Taking from the back makes this a stack. The order of visits changes, but not the
            // set of pixels reached.
            const int at = queue.back();
            queue.pop_back();
            const int x = at % width;
            const int y = at / width;
            // Four neighbours and no diagonals, so the fill cannot slip between two blocked pixels
            // that touch at a corner.
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                // The test is on x and y, not on the index: x - 1 in column 0 would otherwise
                // become the last pixel of the row above.
                if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= height) continue;
                const std::size_t cell = static_cast<std::size_t>(n[1] * width + n[0]);
                if (!passable[cell] || seen[cell]) continue;
                // Marked when pushed, not when taken out, so a pixel enters the list at most once
                // and the loop ends.
                seen[cell] = 1;
                queue.push_back(static_cast<int>(cell));
            }
        }
        return seen;
    };
    const auto reaches = [&](const std::vector<char>& seen, const CampaignMission& mission) {
        // The row is halved before it is multiplied; with locY 101 that gives row 50, where
        // halving the product would land in the middle of a row.
        return seen[static_cast<std::size_t>((mission.locY / 2) * width + mission.locX / 2)] != 0;
    };
    // One fill serves both kinds of location, since they are asked about the same starting point.
    const std::vector<char> seen = reachableFromParty(open);
    for (const CoreMission& mission : campaign.coreMissions)
        EXPECT_TRUE(reaches(seen, mission)) << mission.name.c_str();
    for (const SpecialMission& mission : campaign.specialMissions)
        EXPECT_TRUE(reaches(seen, mission)) << mission.name.c_str();

    // The river runs from the top edge to the bottom one.
    for (int y : {0, height - 1}) {
        int blocked = 0;
        for (int x = 0; x < width; ++x) blocked += open[static_cast<std::size_t>(y * width + x)] ? 0 : 1;
        EXPECT_GT(blocked, 0) << "row " << y;
    }
}

TEST_F(StarterCampaignTest, everyLocationAndForceHasItsText) {
    Campaign campaign;
    ASSERT_TRUE(campaign.load("campaigns/qel.cam", nullptr, false, false, false));
    for (CoreMission& mission : campaign.coreMissions)
        EXPECT_FALSE(mission.getDisplayName().empty()) << mission.name.c_str();
    for (const SpecialMission& mission : campaign.specialMissions)
        EXPECT_FALSE(genericMissionText(mission.name).empty()) << mission.name.c_str();
    // The path is relative to the starter data; the opener set by the fixture leads it there. A
    // force's name is the key of its text.
    Dictionary encounters;
    encounters.Load(String("locale/game/encounters.txt"));
    for (const RandomForce& force : campaign.randomForces)
        EXPECT_FALSE(encounters.Find(force.name).empty()) << force.name.c_str();
}

TEST_F(StarterCampaignTest, itsTableImportsBackIntoTheSameLists) {
    Campaign campaign;
    ASSERT_TRUE(campaign.load("campaigns/qel.cam", nullptr, false, false, false));
    Campaign imported;
    // The new campaign gets its grid size and its tiles before the import. The quartermaster and
    // recruit rows come from a second call on the same table, so both calls are needed before the
    // lists can be compared.
    imported.gridWidth = campaign.gridWidth;
    imported.gridHeight = campaign.gridHeight;
    imported.resizeGrid();
    imported.importAll("tables/campaign.txt");
    ASSERT_TRUE(imported.importQuarterMaster("tables/campaign.txt"));

    EXPECT_STREQ(imported.currentMissionFile.c_str(), campaign.currentMissionFile.c_str());
    // The sizes are asserted before each loop, so index i is valid in both lists. Entries are
    // compared by position: the same entries in another order fail.
    ASSERT_EQ(imported.coreMissions.size(), campaign.coreMissions.size());
    for (std::size_t i = 0; i < campaign.coreMissions.size(); ++i) {
        const CoreMission& a = imported.coreMissions[i];
        const CoreMission& b = campaign.coreMissions[i];
        // Compares the fields named here; a location's position on the map is not among them.
        EXPECT_TRUE(a.missionFile == b.missionFile && a.name == b.name && a.radius == b.radius && a.state == b.state &&
                    a.isBunker == b.isBunker)
            << b.name.c_str();
    }
    ASSERT_EQ(imported.specialMissions.size(), campaign.specialMissions.size());
    for (std::size_t i = 0; i < campaign.specialMissions.size(); ++i) {
        const SpecialMission& a = imported.specialMissions[i];
        const SpecialMission& b = campaign.specialMissions[i];
        EXPECT_TRUE(a.missionFile == b.missionFile && a.name == b.name && a.radius == b.radius &&
                    a.shouldMorph == b.shouldMorph && a.onceOnly == b.onceOnly)
            << b.name.c_str();
    }
    ASSERT_EQ(imported.randomForces.size(), campaign.randomForces.size());
    for (std::size_t i = 0; i < campaign.randomForces.size(); ++i) {
        const RandomForce& a = imported.randomForces[i];
        const RandomForce& b = campaign.randomForces[i];
        EXPECT_TRUE(a.name == b.name && a.alignment == b.alignment && a.minCount == b.minCount &&
                    a.maxCount == b.maxCount && a.enabled == b.enabled && a.discKey == b.discKey &&
                    a.templates == b.templates && a.levels == b.levels && a.weights == b.weights)
            << b.name.c_str();
    }
    EXPECT_EQ(imported.landscapes, campaign.landscapes);
    EXPECT_EQ(imported.prefabs, campaign.prefabs);
    ASSERT_EQ(imported.quarterMasterRows.size(), campaign.quarterMasterRows.size());
    for (std::size_t i = 0; i < campaign.quarterMasterRows.size(); ++i) {
        const QuarterMasterRow& a = imported.quarterMasterRows[i];
        const QuarterMasterRow& b = campaign.quarterMasterRows[i];
        EXPECT_TRUE(a.tag == b.tag && a.item == b.item && a.count == b.count) << b.item.c_str();
    }
    ASSERT_EQ(imported.recruitRows.size(), campaign.recruitRows.size());
    for (std::size_t i = 0; i < campaign.recruitRows.size(); ++i) {
        const RecruitRow& a = imported.recruitRows[i];
        const RecruitRow& b = campaign.recruitRows[i];
        EXPECT_TRUE(a.tag == b.tag && a.templatePath == b.templatePath && a.stateWord == b.stateWord)
            << b.templatePath.c_str();
    }
}

TEST_F(StarterCampaignTest, itsWorldAndMovementPicturesAreTheCellsAndTheMovementMapItHolds) {
    Campaign campaign;
    ASSERT_TRUE(campaign.load("campaigns/qel.cam", nullptr, false, false, false));
    Ref<Image> world = imageFormatManager().loadImage("campaigns/maps/starter.png");
    Ref<Image> movement = imageFormatManager().loadImage("campaigns/maps/starter_move.png");
    ASSERT_TRUE(world && movement);
    // Equal sizes are needed for what follows: a sampled world position is used directly as cell
    // number and offset, without a check of its own.
    ASSERT_EQ(world->width(), campaign.gridWidth * campaign.cellSize);
    ASSERT_EQ(world->height(), campaign.gridHeight * campaign.cellSize);
    // The movement picture is at the world's size; the campaign keeps it at half.
    ASSERT_EQ(movement->width(), 2 * campaign.background->width());
    ASSERT_EQ(movement->height(), 2 * campaign.background->height());
    // Differences are counted and judged once at the end, so a wrong picture gives one failure
    // instead of thousands.
    int differing = 0;
    // A sample, not each pixel: steps of 7 and 5 over 900 by 600 give 129 * 120 = 15480 points. As
    // 7 and 75 share no factor, the offset within a cell shifts from cell to cell: 0, 7 and so on
    // to 70, then 2 in the next one.
    for (int x = 0; x < world->width(); x += 7) {
        for (int y = 0; y < world->height(); y += 5) {
            // Position (161, 80) lies in cell [2][1], and the lines below read its pixel (11, 5).
            ImageZAR& cell = *campaign
                                  .grid[static_cast<std::size_t>(x / campaign.cellSize)]
                                       [static_cast<std::size_t>(y / campaign.cellSize)]
                                  .image;
            const Color a = world->getPixelClipped(Point(x, y), nullptr);
            const Color b = cell.getPixelClipped(Point(x % campaign.cellSize, y % campaign.cellSize), nullptr);
            if (a.r != b.r || a.g != b.g || a.b != b.b) ++differing;
            // Rounding down to even finds the full-size pixel that belongs to the half-size one: x
            // 161 reads 160 in the picture and 80 in the campaign's map. Red alone is compared,
            // because travel reads nothing else from this map.
            const Color c = movement->getPixelClipped(Point(x / 2 * 2, y / 2 * 2), nullptr);
            const Color d = campaign.background->getPixelClipped(Point(x / 2, y / 2), nullptr);
            if (c.r != d.r) ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
