// The world-map grid: fog bounds and clamping, the reveal around the squad,
// and resizing.

#include <gtest/gtest.h>

#include "campaign/Campaign.h"

namespace {

// The size goes into the campaign's own fields first, because resizeGrid() takes no arguments and
// has to find it there. The caller's campaign is changed in place and handed back by reference.
Campaign& gridOf(Campaign& campaign, int width, int height) {
    campaign.gridWidth = width;
    campaign.gridHeight = height;
    campaign.resizeGrid();
    return campaign;
}

/// The fog of every cell, row by row, as text.
std::string fogMap(const Campaign& campaign) {
    // Each cell becomes one digit, so the text lines up only while fog values stay within 0 to 9.
    // The outer loop runs over y, which makes each text line one grid row: a new 3 x 2 grid gives
    // "000\n000\n".
    std::string out;
    for (int y = 0; y < campaign.gridHeight; ++y) {
        for (int x = 0; x < campaign.gridWidth; ++x) out += static_cast<char>('0' + campaign.getFog(x, y));
        out += '\n';
    }
    return out;
}

TEST(CampaignGridTest, fogOutsideTheGridIsHiddenAndCannotBeSet) {
    Campaign campaign;
    gridOf(campaign, 3, 2);
    // One cell just past each edge. With width 3 and height 2, x = 3 and y = 2 are the first
    // indices that no longer exist.
    const int outside[][2] = {{-1, 0}, {3, 0}, {0, 2}, {0, -1}};
    for (const auto& cell : outside) {
        campaign.setFog(cell[0], cell[1], 2);
        campaign.stepFog(cell[0], cell[1], true);
        campaign.markSeen(cell[0], cell[1]);
        EXPECT_EQ(campaign.getFog(cell[0], cell[1]), 0) << cell[0] << "," << cell[1];
    }
    // The whole map is compared because a write past an edge could land in a neighbouring row or
    // column, which reading back the outside cell would not show.
    EXPECT_EQ(fogMap(campaign), "000\n000\n");
}

TEST(CampaignGridTest, fogIsClampedAndStepped) {
    Campaign campaign;
    gridOf(campaign, 2, 2);
    const struct {
        int value;
        int stored;
    } cases[] = {{5, 2}, {-3, 0}, {1, 1}, {2, 2}, {0, 0}};
    // The same cell serves each case, so a value must replace the one before it: 5 is stored as 2,
    // and -3 must then bring the cell down to 0.
    for (const auto& c : cases) {
        campaign.setFog(1, 1, c.value);
        EXPECT_EQ(campaign.getFog(1, 1), c.stored) << c.value;
    }
    campaign.stepFog(0, 0, true);
    campaign.stepFog(0, 0, true);
    // Two steps already take the cell from 0 to 2, so the third checks that stepping stops at the
    // top.
    campaign.stepFog(0, 0, true);
    EXPECT_EQ(campaign.getFog(0, 0), 2);
    campaign.stepFog(0, 0, false);
    EXPECT_EQ(campaign.getFog(0, 0), 1);
    // The cell was explored and stepped back to 1. Marking it seen leaves it at 1 and does not
    // raise it to 2.
    campaign.markSeen(0, 0);
    EXPECT_EQ(campaign.getFog(0, 0), 1);
}

TEST(CampaignGridTest, revealSeesAroundTheSquadAndExploresItsCell) {
    // Without the bonus the squad's cell becomes 2 and its eight neighbours 1. With it, the 3 x 3
    // block becomes 2 and the ring around that 1, corners included.
    const struct {
        bool bonus;
        int x, y;
        const char* map;
    } cases[] = {
        {false, 3, 3, "0000000\n0000000\n0011100\n0012100\n0011100\n0000000\n0000000\n"},
        {true, 3, 3, "0000000\n0111110\n0122210\n0122210\n0122210\n0111110\n0000000\n"},
        // At a corner only the cells inside the grid change.
        {false, 0, 0, "2100000\n1100000\n0000000\n0000000\n0000000\n0000000\n0000000\n"},
        {true, 6, 6, "0000000\n0000000\n0000000\n0000000\n0000111\n0000122\n0000122\n"},
    };
    for (const auto& c : cases) {
        Campaign campaign;
        gridOf(campaign, 7, 7);
        campaign.revealBonus = c.bonus;
        campaign.revealAround(c.x, c.y);
        EXPECT_EQ(fogMap(campaign), c.map) << c.bonus << " " << c.x << "," << c.y;
    }
}

TEST(CampaignGridTest, revealNeverLowersAnExploredCell) {
    Campaign campaign;
    gridOf(campaign, 5, 5);
    // Cell (1,1) touches (2,2) diagonally, so the reveal would give it a 1 if it simply wrote its
    // values. Its neighbour (2,1) starts at 0 and does become 1.
    campaign.setFog(1, 1, 2);
    campaign.revealAround(2, 2);
    EXPECT_EQ(campaign.getFog(1, 1), 2);
    EXPECT_EQ(campaign.getFog(2, 1), 1);
}

TEST(CampaignGridTest, resizingToTheSameSizeResetsEveryTileAndDropsThePictures) {
    Campaign campaign;
    // The lists are filled before the grid is built because new tiles take the lengths of their
    // weight lists from them: two forces, one special mission, three landscapes.
    campaign.randomForces.resize(2);
    campaign.specialMissions.resize(1);
    campaign.landscapes = {"a", "b", "c"};
    gridOf(campaign, 2, 3);
    // The grid is indexed by column first, so grid[x][y] has two columns of three tiles.
    ASSERT_EQ(campaign.grid.size(), 2u);
    ASSERT_EQ(campaign.grid[1].size(), 3u);
    EXPECT_EQ(campaign.grid[1][2].forceWeights, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(campaign.grid[1][2].specialWeights, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(campaign.grid[1][2].landscapeWeights, (std::vector<std::int32_t>{0, 0, 0}));

    Ref<ImageZAR> picture = makeRef<ImageZAR>();
    campaign.grid[0][0].image = picture;
    campaign.grid[0][0].forceWeights = {5, 6};
    campaign.background = makeRef<ImageZAR>();
    campaign.setFog(1, 1, 2);
    // The size fields still say 2 x 3. A resize that skipped its work for an unchanged size would
    // leave the picture, weights, background and fog set above.
    campaign.resizeGrid();
    EXPECT_EQ(campaign.getFog(1, 1), 0);
    EXPECT_FALSE(campaign.grid[0][0].image);
    EXPECT_EQ(campaign.grid[0][0].forceWeights, (std::vector<std::int32_t>{0, 0}));
    EXPECT_FALSE(campaign.background);
    // The grid's reference is gone; only the test's remains.
    EXPECT_EQ(picture->refCount(), 1);

    campaign.releaseGrid();
    EXPECT_TRUE(campaign.grid.empty());
}

}  // namespace
