// A campaign saved game of the starter campaign given to the program with
// -save, in its real window on a private X server: the world map screen shows
// its back picture, the explored cells around the party as the campaign's
// pictures (and a far one, which the starter land shows from the start,
// dimmed), and the date's month plate, hour dial and counters. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/world_map_screen/WCampaignWindow.h"
#include "common/FrontEndState.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/ImageZAR.h"
#include "game/save_header/SaveHeader.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/FrontEnd.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

using screenprobe::channelDistance;
using screenprobe::FittedShot;
using screenprobe::kPictureTolerance;
using screenprobe::PictureSample;

constexpr const char* kStarterSavePath = "/c:/starter_world.sav";
/// The saved party, inside the map's first cells so that the view stays at the origin.
constexpr float kSavedPartyX = 110.0f;
constexpr float kSavedPartyY = 95.0f;
/// Some weeks into the campaign.
constexpr std::int64_t kSavedClockMs = 50LL * 24 * 3600 * 1000;
/// The world view's corner on the screen.
constexpr int kViewLeft = 27, kViewTop = 23;
/// Map points off the party's marker and the outpost's ring: two in the
/// party's cell, which shows its picture whole, then four in the cells
/// around, seen and shown at half brightness.
constexpr int kExploredPlaces[][2] = {{85, 140}, {140, 80}, {60, 50}, {40, 190}, {200, 20}, {210, 60}};
constexpr std::size_t kPartyCellPlaces = 2;
/// A map point far from the party: never walked, but seen from the start.
constexpr int kFarPlace[2] = {310, 460};
/// Places of the back picture no widget covers.
constexpr int kBackPlaces[][2] = {{720, 480}, {660, 80}, {790, 300}, {10, 590}};

/// Writes the starter campaign's saved game before the front end starts,
/// then takes the world map screen once it has shown for a while and leaves it.
class WorldMapSaveGrab : public WWindow {
public:
    static constexpr int kShotFrame = 20;

    explicit WorldMapSaveGrab(WWindow* parent) : WWindow(parent, Rect()) {}

    bool writeSave() {
        Campaign campaign;
        if (!campaign.load(String("campaigns/qel.cam"), nullptr, false, false, false)) return false;
        campaign.partyX = kSavedPartyX;
        campaign.partyY = kSavedPartyY;
        campaign.gameClock = kSavedClockMs;
        campaign.currentMissionFile = String();
        for (std::size_t i = 0; i < std::size(kExploredPlaces); ++i) {
            Color colour = cellColour(campaign, kExploredPlaces[i][0], kExploredPlaces[i][1]);
            if (i >= kPartyCellPlaces)
                colour = Color(static_cast<std::uint8_t>(colour.b / 2), static_cast<std::uint8_t>(colour.g / 2),
                               static_cast<std::uint8_t>(colour.r / 2), 255);
            explored.push_back(colour);
        }
        const Color far = cellColour(campaign, kFarPlace[0], kFarPlace[1]);
        farDimmed = Color(static_cast<std::uint8_t>(far.b / 2), static_cast<std::uint8_t>(far.g / 2),
                          static_cast<std::uint8_t>(far.r / 2), 255);
        SaveHeader header;
        header.campaignSave = 1;
        return campaign.saveGame(String(kStarterSavePath), nullptr, header, nullptr, false);
    }

    void tick() override {
        WCampaignWindow* screen = shownScreen();
        if (screen == nullptr) return;
        if (++framesShown_ != kShotFrame) return;
        month = screen->monthIndex();
        hour = screen->hourIndex();
        took = shot.take();
        screen->close(WCampaignWindow::kLeave);
        quitApplicationOf(this);
    }

    std::vector<Color> explored;
    Color farDimmed;
    FittedShot shot;
    bool took = false;
    std::int32_t month = -1;
    std::int32_t hour = -1;

private:
    static Color cellColour(Campaign& campaign, int x, int y) {
        const std::size_t column = static_cast<std::size_t>(x / campaign.cellSize);
        const std::size_t row = static_cast<std::size_t>(y / campaign.cellSize);
        ImageZAR& cell = *campaign.grid[column][row].image;
        return cell.getPixelClipped(Point(x % campaign.cellSize, y % campaign.cellSize), nullptr);
    }
    static WCampaignWindow* shownScreen() {
        WWindow* root = frontEndState().guiRoot;
        if (root == nullptr) return nullptr;
        for (WWindow* child = root->firstChild(); child != nullptr; child = child->next())
            if (auto* screen = dynamic_cast<WCampaignWindow*>(child)) return screen;
        return nullptr;
    }

    int framesShown_ = 0;
};

class StarterCampaignSaveSmokeTest : public apptest::AppFixture {};

TEST_F(StarterCampaignSaveSmokeTest, minusSaveOfAStarterCampaignGameShowsTheWorldMapWithExploredCellsAndTheDate) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    platform::xtest::movePointer(screenprobe::kWidth - 2, screenprobe::kHeight - 2);

    WorldMapSaveGrab* grab = nullptr;
    bool saveWritten = false, picturesRead = false;
    int backMatches = 0, exploredMatches = 0, monthMatches = 0, hourMatches = 0, counterInk = 0;
    bool farSeen = false;
    std::int32_t month = -1, hour = -1;
    setFrontEndForTests([&](WWindowManager* windows) {
        setFrontEndForTests(nullptr);
        grab = new WorldMapSaveGrab(windows->root());
        saveWritten = grab->writeSave();
        runFrontEnd(windows);
        const FittedShot shot = grab->shot;
        const bool took = grab->took;
        const std::vector<Color> explored = grab->explored;
        const Color farDimmed = grab->farDimmed;
        month = grab->month;
        hour = grab->hour;
        grab->close(0);
        if (!took || month < 0 || hour < 0) return;
        const auto numbered = [](const char* folder, int n) {
            return std::string(folder) + (n < 10 ? "0" : "") + std::to_string(n) + ".zar";
        };
        PictureSample back("gui/back/WorldMap.zar");
        PictureSample plate(numbered("gui/misc/months/", month).c_str());
        PictureSample dial(numbered("gui/misc/hourdial/", hour).c_str());
        if (!back.image || !plate.image || !dial.image) return;
        picturesRead = true;
        for (const auto& p : kBackPlaces)
            backMatches += channelDistance(shot.at(p[0], p[1]), back.at(p[0], p[1])) <= kPictureTolerance ? 1 : 0;
        for (std::size_t i = 0; i < explored.size(); ++i) {
            const std::uint32_t pixel = shot.at(kViewLeft + kExploredPlaces[i][0], kViewTop + kExploredPlaces[i][1]);
            exploredMatches += channelDistance(pixel, explored[i]) <= kPictureTolerance ? 1 : 0;
        }
        farSeen =
            channelDistance(shot.at(kViewLeft + kFarPlace[0], kViewTop + kFarPlace[1]), farDimmed) <= kPictureTolerance;
        // Middle points of the plate and the dial, where both pictures have paint.
        for (const auto& [x, y] : {std::pair{6, 5}, std::pair{plate.image->width() / 2, plate.image->height() / 2}})
            monthMatches += channelDistance(shot.at(672 + x, 17 + y), plate.at(x, y)) <= kPictureTolerance ? 1 : 0;
        for (const auto& [x, y] :
             {std::pair{dial.image->width() / 2, dial.image->height() / 2}, std::pair{dial.image->width() / 2, 4}})
            hourMatches += channelDistance(shot.at(697 + x, 55 + y), dial.at(x, y)) <= kPictureTolerance ? 1 : 0;
        // The day, year and time counters' digits over the back, from (649, 19) on.
        for (int y = 19; y < 33; ++y)
            for (int x = 649; x < 790; ++x) counterInk += channelDistance(shot.at(x, y), back.at(x, y)) > 40 ? 1 : 0;
    });
    programrun::run({"-path", QEL_STARTER_DATA, "-nosound", "-save", kStarterSavePath});

    ASSERT_TRUE(saveWritten) << "the campaign's saved game could not be made";
    ASSERT_NE(grab, nullptr);
    ASSERT_GE(month, 0) << "the world map screen never showed";
    ASSERT_LT(month, 12);
    ASSERT_GE(hour, 0);
    ASSERT_LT(hour, 24);
    ASSERT_TRUE(picturesRead);
    EXPECT_EQ(backMatches, 4) << "the back picture";
    EXPECT_EQ(exploredMatches, 6) << "the party's cell and the explored cells around it";
    EXPECT_TRUE(farSeen) << "a cell never walked, seen from the start, dimmed";
    EXPECT_EQ(monthMatches, 2) << "the month plate";
    EXPECT_EQ(hourMatches, 2) << "the hour dial";
    EXPECT_GT(counterInk, 40) << "the date counters";
}

}  // namespace
