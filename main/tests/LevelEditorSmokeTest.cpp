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
#include "engine/event/EventCallback.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WWindowManager.h"
#include "engine/time/TimeManager.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/world/World.h"
#include "main/ProgramMain.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/FrontEnd.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "platform/window/XTestInput.h"
#include "std_app/tests/AppFixture.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using screenprobe::kHeight;
using screenprobe::kWidth;
using testsupport::EnvironmentScope;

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
        if (const WPullDown* menu = frame->openMenu()) {
            const Rect& r = menu->rect();
            menuRect = (static_cast<std::uint64_t>(r.left) << 48) | (static_cast<std::uint64_t>(r.top) << 32) |
                       (static_cast<std::uint64_t>(r.right) << 16) | static_cast<std::uint64_t>(r.bottom);
        }
        if (looked) frame->tryClose(16);
    }
    std::atomic<bool> looked{false};
    /// left, top, right, bottom in 16 bits each; 0 before any list opened.
    std::atomic<std::uint64_t> menuRect{0};
};

class LevelEditorSmokeTest : public apptest::AppFixture {};

TEST_F(LevelEditorSmokeTest, theEditorShowsTheGreyMapTheHeightBandsTheModeBarAndTheDropLists) {
    testsupport::SystemLibraryLeaksIgnored systemLeaks;
    testsupport::VirtualDisplay display;  // 1024 x 768, no window manager
    if (!display.running()) GTEST_SKIP() << display.problem();
    EnvironmentScope backend("QEL_BACKEND", "sdl");
    EnvironmentScope ci("CI", nullptr);
    platform::resetWindowBackendForTests();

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

    std::atomic<bool> ended{false};
    std::uint32_t mapPixel = 0;
    std::set<std::uint32_t> sliderColours;
    int modeBarDark = 0;
    std::vector<std::array<int, 3>> menus;
    std::thread user([&] {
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
        for (const int title : {0, 1, 2}) {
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
            platform::sleepMs(200);
        }
        leaver.looked = true;
        for (int attempt = 0; attempt < 100 && !ended; ++attempt) platform::sleepMs(100);
    });
    const std::vector<String> arguments =
        makeArgumentList(4, std::vector<const char*>{"qel", "-path", QEL_STARTER_DATA, "-nosound"}.data());
    programMain(arguments);
    ended = true;
    user.join();
    setFrontEndForTests(nullptr);
    platform::resetWindowBackendForTests();

    EXPECT_EQ(editorRuns, 1);
    EXPECT_TRUE(flagClearAfterwards);
    EXPECT_EQ(rgb(mapPixel), 0xE5E5E5u) << "the map view's background, 0.9 grey";
    EXPECT_GE(sliderColours.size(), 5u) << "the height bands";
    EXPECT_GT(modeBarDark, 50) << "the mode buttons' labels";
    const std::vector<std::array<int, 3>> expectedMenus{{10, 22, 180}, {60, 22, 290}, {110, 22, 240}};
    EXPECT_EQ(menus, expectedMenus) << "File, Edit and View lists: left, top, width";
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
    testsupport::SystemLibraryLeaksIgnored systemLeaks;
    testsupport::VirtualDisplay display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    EnvironmentScope backend("QEL_BACKEND", "sdl");
    EnvironmentScope ci("CI", nullptr);
    platform::resetWindowBackendForTests();

    DemoMissionOpener opener;
    setFrontEndForTests([&](WWindowManager* manager) {
        leveleditor::registerLevelEditor({[manager] { return manager->root(); }, [] {}});
        RepeatTimer tick(EventCallback(&opener, &DemoMissionOpener::onTimer));
        tick.start(100, true);
        Client client;
        client.start(Client::EditorMode);
        clientScreenFactories() = ClientScreenFactories{};
    });

    std::atomic<bool> ended{false};
    int blue = 0;
    int markerRed = 0;
    int markerAreaRed = 0;
    std::thread user([&] {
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
        for (int attempt = 0; attempt < 100 && !ended; ++attempt) platform::sleepMs(100);
    });
    const std::vector<String> arguments =
        makeArgumentList(4, std::vector<const char*>{"qel", "-path", QEL_STARTER_DATA, "-nosound"}.data());
    programMain(arguments);
    ended = true;
    user.join();
    setFrontEndForTests(nullptr);
    platform::resetWindowBackendForTests();

    EXPECT_TRUE(opener.loaded) << "missions/demo.mis";
    EXPECT_GT(blue, 20) << "the region grid";
    EXPECT_GT(markerAreaRed, 15) << "the north marker's lines";
    EXPECT_GE(markerRed, 1);
}

}  // namespace
