// The qualified-number dialog and the folder browser as a user sees them: the
// application on the starter data, full screen in a real window through SDL
// on a private X server, read back from the server's screen. Skipped where no
// Xvfb is installed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/CommandLine.h"
#include "common/wtoolbar/WFolderBrowser.h"
#include "common/wtoolbar/WParamDialogs.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WWindowManager.h"
#include "engine/style/Style.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "platform/window/XTestInput.h"
#include "std_app/GameApplication.h"
#include "std_app/tests/AppFixture.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using testsupport::EnvironmentScope;

/// The server's screen, read once the real window shows a frame.
struct ServerScreen {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)] & 0xFFFFFF; }
    /// The distinct colours of the rectangle.
    std::size_t colours(const Rect& r) const {
        std::set<std::uint32_t> seen;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) seen.insert(at(x, y));
        }
        return seen.size();
    }
    /// Whether two rectangles of the same size hold the same pixels.
    bool same(const Rect& a, Point bOrigin) const {
        for (int y = 0; y < a.bottom - a.top; ++y) {
            for (int x = 0; x < a.right - a.left; ++x) {
                if (at(a.left + x, a.top + y) != at(bOrigin.x + x, bOrigin.y + y)) return false;
            }
        }
        return true;
    }
};

class ToolbarSmokeTest : public apptest::AppFixture {
protected:
    /// Starts the application on the starter data in a 1024 x 768 full screen,
    /// which the 1024 x 768 server shows pixel for pixel.
    bool start() {
        drive.write("qel.cfg", "{display.width} = {1024}\r\n{display.height} = {768}\r\n{display.bpp} = {32}\r\n");
        parseCommandLine({String("qel"), String("-path"), String(QEL_STARTER_DATA), String("-nosound")});
        return app.init();
    }
    /// Draws frames until the server shows the colour at the point (screen
    /// coordinates), then reads the whole screen.
    bool waitForScreen(Point probe, std::uint32_t colour, ServerScreen& screen) {
        for (int attempt = 0; attempt < 150; ++attempt) {
            app.processEvents();
            app.windowManager()->root()->invalidate();
            app.draw();
            std::uint32_t pixel = 0;
            if (platform::xtest::screenPixel(probe.x, probe.y, pixel) && (pixel & 0xFFFFFF) == colour) {
                return platform::xtest::screenImage(screen.pixels, screen.width, screen.height);
            }
            platform::sleepMs(20);
        }
        return false;
    }
    Style& style() { return *app.windowManager()->style(); }
    std::uint32_t colourOf(const ColorVector& colour) { return Style::toColor(colour).word() & 0xFFFFFF; }

    GameApplication app;
};

TEST_F(ToolbarSmokeTest, theQualifiedNumberDialogShowsItsFrameTheThreeChoicesAndTheNumBox) {
    testsupport::SystemLibraryLeaksIgnored systemLeaks;
    testsupport::VirtualDisplay display;  // 1024 x 768, no window manager
    if (!display.running()) GTEST_SKIP() << display.problem();
    EnvironmentScope backend("QEL_BACKEND", "sdl");
    platform::resetWindowBackendForTests();
    ASSERT_TRUE(start());
    ASSERT_EQ(platform::windowBackend(), platform::WindowBackend::Sdl);

    auto* dialog = new WQualifiedNumberDialog(app.windowManager()->root(), QualifiedNumber{1, 5, 5});
    const std::uint32_t face = colourOf(style().color_panelFace);
    ServerScreen screen;
    // The empty space between the choices and the number labels.
    ASSERT_TRUE(waitForScreen(Point(100 + 170, 100 + 100), face, screen));
    ASSERT_EQ(screen.width, 1024);

    // The frame: the title bar with its title across the top, the face below it.
    EXPECT_EQ(screen.at(110, 108), colourOf(style().color_titlebarFill));
    EXPECT_GE(screen.colours(Rect(200, 100, 300, 116)), 2u);
    EXPECT_NE(screen.at(95, 200), face);
    // Each choice: a box with its label; the chosen one alone has its check mark.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(screen.colours(Rect(110 + 40, 160 + 30 * i + 3, 110 + 110, 160 + 30 * i + 17)), 2u) << i;
        EXPECT_EQ(screen.colours(Rect(110 + 4, 160 + 30 * i + 3, 110 + 16, 160 + 30 * i + 17)) > 1, i == 1) << i;
    }
    // "Num:" and its box, and nothing where "Min:" and its box would be.
    EXPECT_GE(screen.colours(Rect(100 + 175, 100 + 140, 100 + 218, 100 + 160)), 2u);
    EXPECT_GE(screen.colours(Rect(100 + 220, 100 + 140, 100 + 280, 100 + 160)), 2u);
    EXPECT_EQ(screen.colours(Rect(100 + 175, 100 + 110, 100 + 290, 100 + 130)), 1u);

    dialog->close(16);
    app.uninit();
    platform::resetWindowBackendForTests();
}

TEST_F(ToolbarSmokeTest, theFolderBrowserShowsTheIconsAndNamesOfTheStarterSprites) {
    testsupport::SystemLibraryLeaksIgnored systemLeaks;
    testsupport::VirtualDisplay display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    EnvironmentScope backend("QEL_BACKEND", "sdl");
    platform::resetWindowBackendForTests();
    ASSERT_TRUE(start());

    auto* dialog = new WFolderBrowserDialog(app.windowManager()->root(), String("choose sprite"), String("sprites/"),
                                            String("sprites/"), String(".spr"));
    ASSERT_NE(dialog->folderIcon(), nullptr);
    ASSERT_NE(dialog->fileIcon(), nullptr);
    std::vector<std::string> names;
    for (WListItem* item : dialog->listBox()->items()) {
        const String& name = static_cast<WStdItem*>(item)->itemText();
        names.emplace_back(name.c_str(), name.length());
    }
    ASSERT_EQ(names, (std::vector<std::string>{"impactfx", "items", "misc", "catalogue", "skirmisher"}));

    ServerScreen screen;
    const std::uint32_t face = colourOf(style().color_panelFace);
    ASSERT_TRUE(waitForScreen(Point(100 + 50, 100 + 24), face, screen));
    // The rows: 18 high from the list's top; the icon at (2, centred), the name after it.
    const Point list(105, 130);
    const Image* icon = dialog->folderIcon();
    const std::int32_t iconTop = (18 - icon->height() - 2) / 2;
    const auto iconRect = [&](int row) {
        return Rect(list.x + 2, list.y + 18 * row + iconTop, list.x + 2 + icon->width(),
                    list.y + 18 * row + iconTop + icon->height());
    };
    // The three folders show one picture, the files another, and each row its name.
    EXPECT_GE(screen.colours(iconRect(0)), 2u);
    EXPECT_TRUE(screen.same(iconRect(0), Point(iconRect(1).left, iconRect(1).top)));
    EXPECT_TRUE(screen.same(iconRect(0), Point(iconRect(2).left, iconRect(2).top)));
    EXPECT_FALSE(screen.same(iconRect(0), Point(iconRect(3).left, iconRect(3).top)));
    for (int row = 0; row < 5; ++row) {
        const std::int32_t left = list.x + icon->width() + 6;
        EXPECT_GE(screen.colours(Rect(left, list.y + 18 * row + 2, left + 50, list.y + 18 * row + 16)), 2u) << row;
    }
    // Below the last row the list is empty.
    EXPECT_EQ(screen.colours(Rect(list.x + 2, list.y + 18 * 5 + 4, list.x + 150, list.y + 18 * 6)), 1u);

    dialog->close(16);
    app.uninit();
    platform::resetWindowBackendForTests();
}

}  // namespace
