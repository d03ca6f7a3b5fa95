// The help box by the pointer as the screen shows it over the game bar: its
// see-through fill darkens what lies under it once, however often the bar
// under it is drawn again, so nothing of the bar shows brighter or darker
// through it than the box's own shade; and its text keeps clear of the
// outline on every side.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/WPopupHelp.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WIIHand.h"
#include "game/gui/screens/WSquadMember.h"
#include "main/tests/SkirmishFolder.h"
#include "platform/window/Window.h"
#include "tests/screens/ScreenSweep.h"

// Named apart: the sweep's files are built as one unit.
namespace helpboxoverbar {
namespace {

using guidrive::ScreenDriver;
using guidrive::ScriptWindow;

class HelpBoxOverBar : public sweep::SweepFixture {};

std::vector<std::uint32_t> presented(WWindowManager& windows) {
    const platform::HeadlessWindow* native = guidrive::headlessWindowOf(windows);
    return native != nullptr ? native->screen() : std::vector<std::uint32_t>();
}

/// The box's fill over a colour channel: black at 150 of 255 laid on it once.
int shaded(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF) * 105 / 255; }

TEST_F(HelpBoxOverBar, theBoxOverAHandShadesTheBarOnceAndItsTextKeepsInsideItsMargin) {
    const std::filesystem::path folder = drive.path() / "skirmish";
    ASSERT_TRUE(smokemission::writeSkirmish(folder));
    std::vector<std::uint32_t> before;
    std::vector<std::uint32_t> after;
    Rect box;
    int screenWidth = 0;
    const std::string failure = sweep::runProgram(
        {800, 600},
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            sweep::waitForTheGameAndItsSquad(script);
            // One fighter chosen: the bar shows its two hands, each with its help.
            script.then([&driver] { driver.click(*WGameMain::current()->gameBar->memberSlots[0]); });
            script.settle(10);
            script.then([&windows, &before, &screenWidth] {
                before = presented(windows);
                screenWidth = windows.width();
            });
            script.then(
                [&driver] { driver.moveTo(guidrive::centreOnScreen(*WGameMain::current()->gameBar->rightHand)); });
            script.waitFor("the hand's help box", [&root] {
                const auto* help = guidrive::findWindow<WPopupHelp>(root);
                return help != nullptr && help->isVisible();
            });
            // The bar under the box is drawn again, as it is when its dots or buttons change.
            for (int frame = 0; frame < 4; ++frame) {
                script.then([] { WGameMain::current()->gameBar->invalidate(); });
                script.settle(1);
            }
            script.then([&root, &windows, &after, &box] {
                const auto* help = guidrive::findWindow<WPopupHelp>(root);
                const Point at = help->screenOrigin();
                box = Rect(at.x, at.y, at.x + help->width(), at.y + help->height());
                after = presented(windows);
            });
        },
        {"-mission", "missions/skirmish.mis"}, (folder / "").string() + ";" + QEL_STARTER_DATA);
    ASSERT_EQ(failure, "");
    ASSERT_FALSE(box.isEmpty());
    ASSERT_EQ(before.size(), after.size());
    // The margin inside the outline, three pixels round the text, holds the fill alone.
    std::vector<Point> margin;
    for (int x = box.left + 1; x < box.right - 1; ++x) {
        margin.push_back(Point(x, box.top + 1));
        margin.push_back(Point(x, box.bottom - 2));
    }
    for (int y = box.top + 1; y < box.bottom - 1; ++y) {
        for (const int x : {box.left + 1, box.left + 2, box.right - 3, box.right - 2}) margin.push_back(Point(x, y));
    }
    int wrong = 0;
    std::string first;
    for (const Point& at : margin) {
        const std::size_t i = static_cast<std::size_t>(at.y * screenWidth + at.x);
        for (const int shift : {16, 8, 0}) {
            const int seen = static_cast<int>((after[i] >> shift) & 0xFF);
            if (std::abs(seen - shaded(before[i], shift)) <= 2) continue;
            if (wrong++ == 0)
                first = "at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ") " + std::to_string(seen) +
                        " where the bar's " + std::to_string((before[i] >> shift) & 0xFF) + " shaded once gives " +
                        std::to_string(shaded(before[i], shift));
        }
    }
    EXPECT_EQ(wrong, 0) << "the box's margin is not the bar under it shaded once, first " << first;
}

}  // namespace
}  // namespace helpboxoverbar
