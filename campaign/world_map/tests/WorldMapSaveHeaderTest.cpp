// The save header built on the world map: the map's picture in both sizes,
// the campaign's portraits, values, leader and place.

#include <gtest/gtest.h>

#include <string>

#include "campaign/world_map/tests/WorldMapFixture.h"
#include "common/Language.h"
#include "engine/image/FilterManager.h"
#include "game/save_header/SaveHeader.h"

namespace {

using worldmaptest::WorldMapTest;

// A real view over the fixture's campaign is handed to the header, which takes its two thumbnails
// from the view and its portraits, values and leader from the campaign. Portraits are read by path
// from the in-memory files, so one that exists and one that doesn't can be compared in a single
// build.
TEST_F(WorldMapTest, theSaveHeaderTakesTheMapPictureAndTheCampaignsSquad) {
    FilterManager::resetForTests();
    FilterManager::create();
    Ref<ImageZAR> portrait = worldmaptest::solidPicture(Point(50, 66), Color(10, 10, 200, 255));
    pictures.set("gui/char/ada.zar", worldmaptest::zarBytes(*portrait));
    Language::interfaceTexts.insert(String("saveLoad_nonCoreLocation"), String("Wasteland"));
    // Paths carry no extension; the picture was stored above as "gui/char/ada.zar".
    campaign.portraitPaths[0] = "gui/char/ada";
    campaign.portraitPaths[1] = "gui/char/missing";
    campaign.portraitValues = {30.0f, 0.0f, 5.0f, 0.0f, 0.0f, 1.0f};
    campaign.leaderName = "Ada";
    SaveHeader header;
    // One shared picture fills the slots beforehand, so an untouched slot can be told from a
    // replaced one by identity.
    const Ref<ImageZAR> kept = makeRef<ImageZAR>();
    header.portraits.fill(kept);
    header.buildFromCampaign(makeView());

    ASSERT_TRUE(header.thumbnail);
    ASSERT_TRUE(header.smallThumbnail);
    EXPECT_EQ(header.thumbnail->size(), Point(280, 165));
    EXPECT_EQ(header.smallThumbnail->size(), Point(128, 76));
    ASSERT_NE(header.portraits[0], kept);
    // The 50 by 66 portrait is stored at half size.
    EXPECT_EQ(header.portraits[0]->size(), Point(25, 33));
    const Ref<Image32> decoded = header.portraits[0]->createImage32(Rect(0, 0, 25, 33));
    ASSERT_TRUE(decoded);
    // Red was 200 in the source; the tolerance allows for loss in scaling and encoding.
    EXPECT_NEAR(decoded->getPixel(Point(12, 16)).r, 200, 8);
    // A portrait that is not there leaves its slot; the value is copied anyway.
    EXPECT_EQ(header.portraits[1], kept);
    EXPECT_EQ(header.portraitValues, campaign.portraitValues);
    EXPECT_EQ(std::string(header.leaderName.c_str()), "Ada");
    EXPECT_EQ(std::string(header.location.c_str()), "Wasteland");
    EXPECT_FALSE(header.dateText.empty());
    EXPECT_EQ(header.campaignSave, 0);
    FilterManager::resetForTests();
}

}  // namespace
