// The game's colour drop list, a tab group and the generator test window as
// a user sees them: the application on the starter data, full screen in a
// real window through SDL on a private X server, read back from the server's
// screen. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "common/CommandLine.h"
#include "common/WColorItem.h"
#include "common/WGrapher.h"
#include "common/WImagePullDown.h"
#include "common/WPullDownColorList.h"
#include "common/WTabGroup.h"
#include "common/colours/PlayerColours.h"
#include "engine/gui/WColorPicker.h"
#include "engine/gui/WWindowManager.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/GameApplication.h"
#include "std_app/tests/AppFixture.h"
#include "std_app/tests/ServerScreen.h"

namespace {

/// 0xRRGGBB of a colour, as the server's screen holds it.
std::uint32_t rgbOf(const Color& colour) { return colour.word() & 0xFFFFFF; }
std::uint32_t rgbOf(int r, int g, int b) { return static_cast<std::uint32_t>(r << 16 | g << 8 | b); }

/// Whether two screen colours differ by at most one in each channel.
bool closeTo(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1) return false;
    }
    return true;
}

using WidgetScreen = apptest::ServerScreen;

class GameWidgetsSmokeTest : public apptest::AppFixture {
protected:
    /// The application on the starter data in a 1024 x 768 full screen.
    bool start() { return apptest::startFullScreen(app, drive, QEL_STARTER_DATA); }
    void frame() { apptest::drawFrame(app); }
    /// Draws frames until the server shows the colour at the point, then reads the screen.
    bool waitForScreen(Point probe, std::uint32_t colour, WidgetScreen& screen) {
        return apptest::waitForServerScreen(
            app, probe, [colour](std::uint32_t pixel) { return closeTo(pixel, colour); }, screen);
    }
    WWindow* root() { return app.windowManager()->root(); }

    GameApplication app;
};

TEST_F(GameWidgetsSmokeTest, aClickOpensTheColourListsPanelWithTheSixteenPlayerColours) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_TRUE(start());
    ASSERT_EQ(platform::windowBackend(), platform::WindowBackend::Sdl);

    auto* list = new WPullDownColorList(root(), Rect(100, 100, 140, 114), EventCallback());
    std::vector<ColourEntry> colours;
    for (std::int32_t i = 0; i < 16; ++i) colours.push_back(playerColours(i));
    list->setColors(colours);
    list->setSelected(4);
    ASSERT_NE(list->swatch(), nullptr);
    const std::uint32_t chosen = rgbOf(colorToBytes(playerColours(4).color, 255));
    WidgetScreen screen;
    // The swatch's white face, in the chosen colour.
    ASSERT_TRUE(waitForScreen(Point(120, 106), chosen, screen));

    platform::xtest::movePointer(120, 106);
    platform::sleepMs(50);
    platform::xtest::clickButton(1);
    // Away from the rows, so that none is drawn hovered.
    platform::xtest::movePointer(600, 600);
    for (int attempt = 0; attempt < 100 && list->dropList() == nullptr; ++attempt) {
        frame();
        platform::sleepMs(20);
    }
    ASSERT_NE(list->dropList(), nullptr);
    // The panel: 140 x 300, 4 below the list; its green edge, dark inside.
    ASSERT_TRUE(waitForScreen(Point(100, 118), rgbOf(60, 248, 0), screen));
    EXPECT_EQ(screen.at(239, 417), rgbOf(60, 248, 0));
    EXPECT_EQ(screen.at(106, 122), rgbOf(14, 18, 12));
    // Each colour from x 14 to 126 and y 2 to 8 of its row; rows 10 high from y 10.
    for (std::int32_t i = 0; i < 16; ++i) {
        const std::uint32_t colour = rgbOf(colorToBytes(playerColours(i).color, 255));
        const int top = 118 + 10 + 10 * i;
        EXPECT_TRUE(closeTo(screen.at(100 + 14, top + 2), colour)) << i;
        EXPECT_TRUE(closeTo(screen.at(100 + 125, top + 7), colour)) << i;
        EXPECT_TRUE(closeTo(screen.at(100 + 70, top + 5), colour)) << i;
        EXPECT_EQ(screen.at(100 + 12, top + 5), rgbOf(14, 18, 12)) << i;
        EXPECT_EQ(screen.at(100 + 70, top + 1), rgbOf(14, 18, 12)) << i;
    }
    list->dropList()->close(16);
    list->close(16);
    app.uninit();
}

TEST_F(GameWidgetsSmokeTest, aTabGroupShowsThePictureOfItsSelectedTab) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_TRUE(start());

    auto* group = new WTabGroup(root(), Rect(200, 400, 532, 456));
    new WTab(group, Rect(0, 0, 115, 56), EventCallback(), String("gui/btn/optionstab1"), true);
    auto* display2 = new WTab(group, Rect(115, 0, 215, 56), EventCallback(), String("gui/btn/optionstab2"), false);
    new WTab(group, Rect(215, 0, 320, 56), EventCallback(), String("gui/btn/optionstab3"), false);
    group->selectCheckBox(display2);
    const std::uint32_t litInside = rgbOf(70, 90, 40);
    const std::uint32_t darkInside = rgbOf(30, 36, 24);
    WidgetScreen screen;
    ASSERT_TRUE(waitForScreen(Point(200 + 160, 400 + 30), litInside, screen));
    EXPECT_EQ(screen.at(200 + 50, 400 + 30), darkInside) << "the game tab, not selected";
    EXPECT_EQ(screen.at(200 + 260, 400 + 30), darkInside) << "the sound tab, not selected";
    EXPECT_EQ(screen.at(200 + 160, 400 + 7), rgbOf(200, 230, 120)) << "the lit edge";

    group->close(16);
    app.uninit();
}

TEST_F(GameWidgetsSmokeTest, theGrapherShowsTheParabolaOfTheSquare) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_TRUE(start());

    auto* grapher = new WGrapher(root(), Rect(0, 0, 800, 600));
    for (int i = 0; i < 6; ++i) grapher->onDistribution(nullptr);
    // The origin at (400, 300); y = t x t just under 1 is light green at column 598.
    const std::uint32_t lightGreen = rgbOf(colorToBytes(ColorVector(0.75f, 1.0f, 0.75f), 255));
    const std::uint32_t lightYellow = rgbOf(colorToBytes(ColorVector(1.0f, 1.0f, 0.75f), 255));
    WidgetScreen screen;
    bool seen = false;
    for (int attempt = 0; attempt < 150 && !seen; ++attempt) {
        frame();
        ASSERT_TRUE(platform::xtest::screenImage(screen.pixels, screen.width, screen.height));
        for (int y = 300 - 200; y <= 300 - 194 && !seen; ++y) seen = closeTo(screen.at(598, y), lightGreen);
        if (!seen) platform::sleepMs(20);
    }
    EXPECT_TRUE(seen);
    bool vertex = false;
    for (int y = 298; y <= 302; ++y) vertex |= closeTo(screen.at(400, y), lightYellow);
    EXPECT_TRUE(vertex) << "the lowest point at the origin";
    EXPECT_EQ(screen.at(300, 120), rgbOf(colorToBytes(ColorVector(0.05f, 0.0f, 0.0f), 255)))
        << "above the parabola's left arm: the faint red quarter";

    grapher->close(16);
    app.uninit();
}

}  // namespace
