// A screen mode picked on the display page after the options window was
// opened and cancelled twice: the program shows the options at the new size,
// drawn; Done keeps the mode, and Escape, as Cancel, takes a mode picked on
// its visit back.
#include <gtest/gtest.h>

#include <string>

#include "common/Options.h"
#include "common/WTabGroup.h"
#include "engine/display/Display.h"
#include "engine/gui/WListBox.h"
#include "engine/image/Image.h"
#include "game/gui/options/WDisplayOptions.h"
#include "game/gui/options/WOptionsWindow.h"
#include "main_menu/WMainMenu.h"
#include "platform/window/Window.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;

/// How many points of a 16-pixel grid over the window show anything but black.
int litPoints(WWindowManager& windows, const WWindow& window) {
    Image* screen = windows.display() != nullptr ? windows.display()->getScreenImage() : nullptr;
    if (screen == nullptr) return 0;
    const Point origin = window.screenOrigin();
    int lit = 0;
    // Pixel reads stay between this call and endPixelAccess; the loop skips points with continue
    // rather than returning, so the pair is always completed.
    screen->beginPixelAccess();
    // Samples sit in the middle of each 16-pixel cell. A 1024 x 768 window gives 64 x 48 = 3072
    // points.
    for (int y = 8; y < window.height(); y += 16) {
        for (int x = 8; x < window.width(); x += 16) {
            const Point at(origin.x + x, origin.y + y);
            // A window may reach past the screen's edge, so points outside the image are skipped
            // and not counted as lit.
            if (at.x < 0 || at.y < 0 || at.x >= screen->width() || at.y >= screen->height()) continue;
            const Color c = screen->getPixel(at);
            // One channel above 8 is enough: (9, 0, 0) is lit, (8, 8, 8) still passes for black.
            if (c.r > 8 || c.g > 8 || c.b > 8) ++lit;
        }
    }
    screen->endPixelAccess();
    return lit;
}

class DisplayModeChangeTest : public sweep::SweepFixture {};

TEST_F(DisplayModeChangeTest, aModePickedAfterTwoCancelledVisitsIsDrawnKeptByDoneAndTakenBackByEscape) {
    // Filled in by the script's steps and judged after the program ends. They start at failing
    // values, so a script that stops early cannot pass the checks below.
    bool drawnAtTheNewSize = false, keptAfterDone = false;
    int litAfterChange = 0, titleLit = 0;
    const std::string failure =
        sweep::runProgram({800, 600}, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            sweep::waitForTheTitleMenu(script, root);
            // Each visit waits until the window is gone; otherwise the next wait for the options
            // window could be met by the one still closing.
            for (int visit = 0; visit < 2; ++visit) {
                script.then([&driver] { EXPECT_TRUE(driver.click("Options")); });
                script.waitFor("the options window", [&root] { return findWindow<WOptionsWindow>(root) != nullptr; });
                script.settle();
                script.then([&driver] { EXPECT_TRUE(driver.click("Cancel")); });
                script.waitFor("the options to close", [&root] { return findWindow<WOptionsWindow>(root) == nullptr; });
                script.settle();
            }
            script.then([&driver] { EXPECT_TRUE(driver.click("Options")); });
            script.waitFor("the options window", [&root] { return findWindow<WOptionsWindow>(root) != nullptr; });
            script.settle();
            const auto pickRow = [&](int row) {
                script.then([&driver, &root] {
                    // Looked up again in each step rather than kept from an earlier one, as the
                    // window may be replaced between steps. A failed ASSERT leaves only this
                    // lambda, not the whole script.
                    auto* options = findWindow<WOptionsWindow>(root);
                    ASSERT_NE(options, nullptr);
                    EXPECT_TRUE(driver.click(*options->displayTab));
                });
                script.settle();
                // The row is captured by value because the step can run after pickRow has
                // returned.
                script.then([&driver, &root, row] {
                    auto* options = findWindow<WOptionsWindow>(root);
                    ASSERT_NE(options, nullptr);
                    const Point origin = options->displayPage->modeList->screenOrigin();
                    // Rows count from 0 and are taken as 18 pixels high, with the list unscrolled.
                    // Row 3 is clicked at 3 * 18 + 9 = 63 pixels below the list's top, the middle
                    // of the fourth row.
                    driver.clickAt(Point(origin.x + 40, origin.y + row * 18 + 9));
                });
            };
            // The rows: 800 x 600 and 1024 x 768 at 16 bits, then at 32.
            pickRow(3);
            // The mode changes on the pick itself, before Done is clicked.
            script.waitFor("the screen at 1024 x 768",
                           [&windows] { return windows.width() == 1024 && windows.height() == 768; });
            script.settle(5);
            script.then([&] {
                auto* options = findWindow<WOptionsWindow>(root);
                ASSERT_NE(options, nullptr) << "the options window stays over the new mode";
                Image* screen = windows.display()->getScreenImage();
                // The wait above only proved the window manager's size; this checks that the image
                // drawn into has followed it.
                drawnAtTheNewSize = screen != nullptr && screen->width() == 1024 && screen->height() == 768;
                litAfterChange = litPoints(windows, *options);
            });
            script.then([&driver] { EXPECT_TRUE(driver.click("Done")); });
            // The title menu must be found as well, since the next step dereferences it without a
            // null check.
            script.waitFor("Done to close the options", [&root] {
                return findWindow<WOptionsWindow>(root) == nullptr && findWindow<WMainMenu>(root) != nullptr;
            });
            script.settle();
            script.then([&] {
                // Read before the next visit can alter the options. The depth tells row 3 from row
                // 1, which has the same size at 16 bits.
                keptAfterDone = Options::instance().width == 1024 && Options::instance().bpp == 32;
                titleLit = litPoints(windows, *findWindow<WMainMenu>(root));
            });
            // Escape is Cancel: a mode picked on this visit is taken back.
            script.then([&driver] { EXPECT_TRUE(driver.click("Options")); });
            script.waitFor("the options window", [&root] { return findWindow<WOptionsWindow>(root) != nullptr; });
            script.settle();
            // Row 2 is 800 x 600 at 32 bits, so the size differs from the kept mode and the wait
            // below can see the change.
            pickRow(2);
            script.waitFor("the screen at 800 x 600",
                           [&windows] { return windows.width() == 800 && windows.height() == 600; });
            script.settle();
            script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
            // The window closing is not enough: the width must also return from 800 to 1024, which
            // shows the pick was undone.
            script.waitFor("Escape to close the options at the mode before", [&root, &windows] {
                return findWindow<WOptionsWindow>(root) == nullptr && findWindow<WMainMenu>(root) != nullptr &&
                       windows.width() == 1024;
            });
        });
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(drawnAtTheNewSize);
    EXPECT_GT(litAfterChange, 500) << "the options window is drawn, not black";
    EXPECT_TRUE(keptAfterDone);
    EXPECT_GT(titleLit, 500) << "the title menu is drawn at the new size";
    // Checked after the program has ended: had Escape kept the last pick, these would read 800 x
    // 600.
    const Options& o = Options::instance();
    EXPECT_EQ(o.width, 1024);
    EXPECT_EQ(o.height, 768);
    EXPECT_EQ(o.bpp, 32);
}

}  // namespace
