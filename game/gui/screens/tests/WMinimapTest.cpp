#include <gtest/gtest.h>

#include "game/gui/screens/WMinimap.h"
#include "game/world/tests/WorldFixture.h"

namespace {

TEST(WMinimapTest, aNewMinimapStartsJammedWhenTheWorldIsAndAResetClearsIt) {
    worldtest::ScopedWorld world;
    world->minimapJammed = 1;
    {
        WMinimap minimap;
        EXPECT_FALSE(minimap.zoomButtonsShown);
        EXPECT_EQ(minimap.noiseTimer.period, WMinimap::kNoisePeriodMs);
    }
    world->reset();
    EXPECT_EQ(world->minimapJammed, 0);
}

TEST(WMinimapTest, jammingHidesTheZoomAndRunsTheStaticUnjammingStopsIt) {
    worldtest::ScopedWorld world;
    WMinimap minimap;
    minimap.setJammed(true);
    EXPECT_EQ(world->minimapJammed, 1);
    EXPECT_FALSE(minimap.zoomButtonsShown);
    EXPECT_EQ(minimap.noiseTimer.period, WMinimap::kNoisePeriodMs);
    minimap.setJammed(false);
    EXPECT_EQ(world->minimapJammed, 0);
    EXPECT_TRUE(minimap.zoomButtonsShown);
    EXPECT_EQ(minimap.noiseTimer.period, 0u);
}

}  // namespace
