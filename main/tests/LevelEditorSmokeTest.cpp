// The level editor in the running program on a private X server, opened the
// way the client's editor mode opens it, over the starter data: the screen
// shows the map view in its light grey, the height column's colour bands and
// the mode bar, and the menu titles open their drop lists. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "editor/EditorState.h"
#include "editor/LevelEditor.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "editor/WEditorSelectWindow.h"
#include "editor/WEditorTileWindow.h"
#include "engine/event/EventCallback.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WWindowManager.h"
#include "engine/time/TimeManager.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/world/World.h"
#include "main/tests/LevelEditorRun.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/FrontEnd.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

using screenprobe::kHeight;
using screenprobe::kWidth;

/// The 800 x 600 screen is fitted to the virtual display.
int screenX(int x) { return x * kWidth / 800; }
int screenY(int y) { return y * kHeight / 600; }

std::uint32_t rgb(std::uint32_t pixel) { return pixel & 0xFFFFFFu; }

/// Notes the open drop list's rect in frame pixels and leaves the editor
/// once the user thread has looked at the screen.
class EditorLeaver : public EventHandler {
public:
    void onTimer(Event* event) {
        (void)event;
        WEditorMain* frame = editorstate::editorMain;
        if (frame == nullptr) return;
        const WPullDown* menu = frame->openMenu();
        menuOpen = menu != nullptr;
        if (menu != nullptr) {
            const Rect& r = menu->rect();
            menuRect = (static_cast<std::uint64_t>(r.left) << 48) | (static_cast<std::uint64_t>(r.top) << 32) |
                       (static_cast<std::uint64_t>(r.right) << 16) | static_cast<std::uint64_t>(r.bottom);
        }
        if (looked) frame->tryClose(16);
    }
    std::atomic<bool> looked{false};
    /// Whether a list was open at the last timer tick.
    std::atomic<bool> menuOpen{false};
    /// left, top, right, bottom in 16 bits each; 0 before any list opened.
    std::atomic<std::uint64_t> menuRect{0};
};

class LevelEditorSmokeTest : public apptest::AppFixture {};

TEST_F(LevelEditorSmokeTest, theEditorShowsTheGreyMapTheHeightBandsTheModeBarAndTheDropLists) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    EditorLeaver leaver;
    std::int32_t editorRuns = 0;
    bool flagClearAfterwards = false;
    // The client's editor mode, as the title menu's "Level Editor" starts it.
    setFrontEndForTests([&](WWindowManager* manager) {
        leveleditor::registerLevelEditor({[manager] { return manager->root(); }, [] {}});
        RepeatTimer leave(EventCallback(&leaver, &EditorLeaver::onTimer));
        leave.start(100, true);
        Client client;
        client.start(Client::EditorMode);
        ++editorRuns;
        flagClearAfterwards = theWorld != nullptr && theWorld->editorOpen == 0;
        clientScreenFactories() = ClientScreenFactories{};
    });

    std::uint32_t mapPixel = 0;
    std::set<std::uint32_t> sliderColours;
    int modeBarDark = 0;
    std::vector<std::array<int, 3>> menus;
    programrun::run(programrun::starterData(), [&](const std::atomic<bool>& ended) {
        platform::xtest::movePointer(kWidth / 2, kHeight / 2);
        const int mapX = screenX(745), mapY = screenY(575);
        for (int wait = 0; wait < 600 && !ended; ++wait) {
            // A corner of the view, clear of the guides around its centre.
            if (platform::xtest::screenPixel(mapX, mapY, mapPixel) && rgb(mapPixel) == 0xE5E5E5u) break;
            platform::sleepMs(50);
        }
        platform::sleepMs(300);
        std::vector<std::uint32_t> pixels;
        int width = 0, height = 0;
        if (platform::xtest::screenImage(pixels, width, height) && width == kWidth && height == kHeight) {
            const auto at = [&](int x, int y) { return rgb(pixels[static_cast<std::size_t>(y * width + x)]); };
            // The guides cross the view: its most frequent colour is its background.
            std::map<std::uint32_t, int> counts;
            for (int y = screenY(60); y < screenY(590); y += 3)
                for (int x = screenX(210); x < screenX(760); x += 3) ++counts[at(x, y)];
            mapPixel = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                           return a.second < b.second;
                       })->first;
            for (int y = screenY(10); y < screenY(590); ++y) sliderColours.insert(at(screenX(776), y));
            for (int y = screenY(22); y < screenY(52); ++y)
                for (int x = 0; x < screenX(765); ++x) modeBarDark += screenprobe::isOutline(at(x, y)) ? 1 : 0;
        }
        // Each title opens its list; a click on the map view closes it again.
        for (const int title : {0, 1, 2, 3}) {
            leaver.menuRect = 0;
            platform::xtest::movePointer(screenX(35 + 50 * title), screenY(12));
            platform::xtest::clickButton(1);
            for (int wait = 0; wait < 50 && leaver.menuRect == 0 && !ended; ++wait) platform::sleepMs(50);
            platform::sleepMs(200);
            const std::uint64_t r = leaver.menuRect;
            const int left = static_cast<int>(r >> 48), top = static_cast<int>((r >> 32) & 0xFFFF);
            const int right = static_cast<int>((r >> 16) & 0xFFFF);
            menus.push_back({left, top, right - left});
            platform::xtest::movePointer(screenX(600), screenY(400));
            platform::xtest::clickButton(1);
            // A slow frame may still show the list: the next title's rect must not be this one's.
            for (int wait = 0; wait < 100 && leaver.menuOpen && !ended; ++wait) platform::sleepMs(50);
            platform::sleepMs(200);
        }
        leaver.looked = true;
        programrun::waitForEnd(ended);
    });

    EXPECT_EQ(editorRuns, 1);
    EXPECT_TRUE(flagClearAfterwards);
    EXPECT_EQ(rgb(mapPixel), 0xE5E5E5u) << "the map view's background, 0.9 grey";
    EXPECT_GE(sliderColours.size(), 5u) << "the height bands";
    EXPECT_GT(modeBarDark, 50) << "the mode buttons' labels";
    const std::vector<std::array<int, 3>> expectedMenus{{10, 22, 180}, {60, 22, 290}, {110, 22, 240}, {160, 22, 240}};
    EXPECT_EQ(menus, expectedMenus) << "File, Edit, View and Tools lists: left, top, width";
}

}  // namespace

namespace {

/// Opens the demo mission in the running editor once, and leaves once the
/// user thread has looked.
class DemoMissionOpener : public EventHandler {
public:
    void onTimer(Event* event) {
        (void)event;
        WEditorMain* frame = editorstate::editorMain;
        if (frame == nullptr) return;
        if (!opened) {
            opened = true;
            loaded = frame->loadMission(String("missions/demo.mis"), false);
            // As a user scrolls there: the view on the corner of the first four
            // regions, away from the origin cross at the map's centre.
            Vector3 centre = frame->mapView()->viewCentre();
            centre.x = 64.0f;
            centre.z = 64.0f;
            frame->mapView()->centreOn(centre);
            shown = true;
        }
        if (looked) frame->tryClose(16);
    }
    bool opened = false;
    std::atomic<bool> loaded{false};
    std::atomic<bool> shown{false};
    std::atomic<bool> looked{false};
};

TEST_F(LevelEditorSmokeTest, theDemoMissionShowsTheBlueRegionGridAndTheRedNorthMarker) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    DemoMissionOpener opener;
    editorsmoke::openLevelEditorWith(opener);

    int blue = 0;
    int markerRed = 0;
    int markerAreaRed = 0;
    programrun::run(programrun::starterData(), [&](const std::atomic<bool>& ended) {
        platform::xtest::movePointer(screenX(785), screenY(300));
        for (int wait = 0; wait < 600 && !ended && !opener.shown; ++wait) platform::sleepMs(50);
        // Over the map view the guides follow the cursor's height.
        platform::xtest::movePointer(screenX(700), screenY(560));
        platform::sleepMs(800);
        screenprobe::FittedShot shot;
        if (shot.take()) {
            const auto isBlue = [](std::uint32_t p) { return rgb(p) == 0x0000FFu; };
            const auto isRed = [](std::uint32_t p) { return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 170; };
            // The map view starts at (200, 52) of the frame.
            for (int y = 60; y < 590; ++y)
                for (int x = 210; x < 760; ++x) blue += isBlue(shot.at(x, y)) ? 1 : 0;
            for (int y = 52 + 3; y <= 52 + 23; ++y)
                for (int x = 200 + 3; x <= 200 + 43; ++x) markerAreaRed += isRed(shot.at(x, y)) ? 1 : 0;
            for (const auto& p : {std::array<int, 2>{3, 3}, std::array<int, 2>{22, 12}, std::array<int, 2>{8, 3}})
                markerRed += isRed(shot.at(200 + p[0], 52 + p[1])) ? 1 : 0;
        }
        opener.looked = true;
        programrun::waitForEnd(ended);
    });

    EXPECT_TRUE(opener.loaded) << "missions/demo.mis";
    EXPECT_GT(blue, 20) << "the region grid";
    EXPECT_GT(markerAreaRed, 15) << "the north marker's lines";
    EXPECT_GE(markerRed, 1);
}

}  // namespace

namespace {

std::uint64_t packRect(const Rect& r) {
    return (static_cast<std::uint64_t>(r.left) << 48) | (static_cast<std::uint64_t>(r.top) << 32) |
           (static_cast<std::uint64_t>(r.right) << 16) | static_cast<std::uint64_t>(r.bottom);
}

Rect unpackRect(std::uint64_t r) {
    return Rect(static_cast<int>(r >> 48), static_cast<int>((r >> 32) & 0xFFFF), static_cast<int>((r >> 16) & 0xFFFF),
                static_cast<int>(r & 0xFFFF));
}

Rect screenRectOf(const WWindow* window) {
    const Point origin = window->screenOrigin();
    return Rect(origin.x, origin.y, origin.x + window->width(), origin.y + window->height());
}

/// Walks the editor through Tile mode, Select mode and File -> "New" as the
/// user thread asks, noting on the program's thread what a user would see.
class ModeWalker : public EventHandler {
public:
    void onTimer(Event* event) {
        (void)event;
        WEditorMain* frame = editorstate::editorMain;
        if (frame == nullptr || manager == nullptr) return;
        if (wanted == 1 && shown != 1) {
            frame->setMode(TileMode);
            tileList = packRect(screenRectOf(frame->tileWindow()->tileList()));
            tileEntries = static_cast<int>(frame->tileWindow()->tileList()->items().size());
            shown = 1;
        } else if (wanted == 2 && shown != 2) {
            frame->setMode(SelectMode);
            WEditorSelectWindow* select = frame->selectWindow();
            selectTop = packRect(screenRectOf(select->loadClipButton()));
            selectBottom = packRect(screenRectOf(select->pointsLimitBox()));
            selectShown =
                select->isVisible() && select->loadClipButton()->isVisible() && select->pointsLimitBox()->isVisible();
            shown = 2;
        }
        if (const WPullDown* menu = frame->openMenu()) {
            for (WWindow* child = menu->firstChild(); child != nullptr; child = child->next()) {
                auto* item = dynamic_cast<WPullDownItem*>(child);
                if (item != nullptr && item->itemText() == String("New")) newItem = packRect(screenRectOf(item));
            }
        }
        if (WWindow* top = manager->topModal(); top != nullptr && top != frame && wanted == 3) {
            dialogTitle = std::string(top->text().c_str(), top->text().length());
            top->close(16);
        }
        if (looked) frame->tryClose(16);
    }
    std::atomic<int> wanted{0};
    std::atomic<int> shown{0};
    std::atomic<std::uint64_t> tileList{0};
    std::atomic<int> tileEntries{0};
    std::atomic<std::uint64_t> selectTop{0};
    std::atomic<std::uint64_t> selectBottom{0};
    std::atomic<bool> selectShown{false};
    std::atomic<std::uint64_t> newItem{0};
    std::atomic<bool> looked{false};
    std::string dialogTitle;
    /// The program's window manager, set on its thread before the first tick.
    WWindowManager* manager = nullptr;
};

TEST_F(LevelEditorSmokeTest, tileModeShowsThumbnailsSelectModeItsColumnAndNewItsDialog) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    ModeWalker walker;
    editorsmoke::openLevelEditorWith(walker);

    int thumbnailPixels = -1;
    int selectTopText = 0;
    int selectBottomText = 0;
    programrun::run(programrun::starterData(), [&](const std::atomic<bool>& ended) {
        const auto waitFor = [&](const auto& done) {
            for (int wait = 0; wait < 600 && !ended && !done(); ++wait) platform::sleepMs(50);
            platform::sleepMs(500);
        };
        walker.wanted = 1;
        waitFor([&] { return walker.shown == 1; });
        screenprobe::FittedShot shot;
        if (shot.take()) {
            // The list's most frequent colour is its background; thumbnails are the rest.
            const Rect list = unpackRect(walker.tileList);
            std::map<std::uint32_t, int> counts;
            for (int y = list.top + 2; y < std::min(list.bottom, 598); ++y)
                for (int x = list.left + 2; x < list.right - 14; ++x) ++counts[rgb(shot.at(x, y))];
            if (!counts.empty()) {
                const auto background = std::max_element(
                    counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
                thumbnailPixels = 0;
                for (const auto& [colour, count] : counts) thumbnailPixels += colour == background->first ? 0 : count;
            }
        }
        walker.wanted = 2;
        waitFor([&] { return walker.shown == 2; });
        if (shot.take()) {
            const auto darkIn = [&](const Rect& r) {
                int dark = 0;
                for (int y = r.top; y < std::min(r.bottom, 599); ++y)
                    for (int x = r.left; x < r.right; ++x) dark += screenprobe::isOutline(shot.at(x, y)) ? 1 : 0;
                return dark;
            };
            selectTopText = darkIn(unpackRect(walker.selectTop));
            selectBottomText = darkIn(unpackRect(walker.selectBottom));
        }
        walker.wanted = 3;
        platform::xtest::movePointer(screenX(35), screenY(12));
        platform::xtest::clickButton(1);
        waitFor([&] { return walker.newItem != 0; });
        const Rect item = unpackRect(walker.newItem);
        platform::xtest::movePointer(screenX((item.left + item.right) / 2), screenY((item.top + item.bottom) / 2));
        platform::xtest::clickButton(1);
        platform::sleepMs(1500);
        walker.looked = true;
        programrun::waitForEnd(ended);
    });

    EXPECT_GE(walker.tileEntries.load(), 6) << "two folders, the skirmish tiles";
    EXPECT_GT(thumbnailPixels, 300) << "thumbnails drawn inside the tile list";
    EXPECT_TRUE(walker.selectShown);
    EXPECT_GT(selectTopText, 10) << "\"Load Clip\"";
    EXPECT_GT(selectBottomText, 10) << "\"Has Points Limit\"";
    EXPECT_EQ(walker.dialogTitle, "New Level");
}

}  // namespace
