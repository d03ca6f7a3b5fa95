// The game bar's message list as the screen shows it: its lines are drawn in
// the console's green, the first as much as those appended after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "platform/window/Window.h"
#include "tests/screens/ScreenSweep.h"

// Named apart: the sweep's files are built as one unit.
namespace messagelistcolour {
namespace {

using guidrive::ScreenDriver;
using guidrive::ScriptWindow;

class MessageListColour : public sweep::SweepFixture {};

struct Inks {
    int green = 0;  ///< pixels green well above red and blue, as the console's green
    int white = 0;  ///< pixels bright in every channel
};

/// What the screen shows within the rectangle.
Inks inksWithin(const std::vector<std::uint32_t>& screen, int screenWidth, const Rect& area) {
    Inks inks;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(screenWidth) +
                                  static_cast<std::size_t>(x);
            if (i >= screen.size()) continue;
            const std::uint32_t pixel = screen[i] & 0xFFFFFF;
            const int r = static_cast<int>(pixel >> 16 & 0xFF), g = static_cast<int>(pixel >> 8 & 0xFF),
                      b = static_cast<int>(pixel & 0xFF);
            if (g > 120 && g > r + 60 && g > b + 60) ++inks.green;
            if (r > 200 && g > 200 && b > 200) ++inks.white;
        }
    }
    return inks;
}

TEST_F(MessageListColour, theBarsMessagesAreDrawnInTheConsoleGreen) {
    Inks inks;
    const std::string failure = sweep::runOnTheSkirmish(
        {800, 600}, drive.path() / "skirmish", [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            script.settle(10);
            // The bar's text button shows the list in the minimap's place.
            script.then([&driver] { driver.click(*WGameMain::current()->gameBar->textBox); });
            script.waitFor("the message list", [] { return WGameMain::current()->gameBar->messageList()->isVisible(); });
            script.then([] {
                WGameBar& bar = *WGameMain::current()->gameBar;
                for (const char* line : {"FIRST LINE", "SECOND LINE", "THIRD LINE"}) bar.addMessage(String(line), false);
            });
            script.then([&driver] { driver.moveTo(Point(400, 200)); });
            script.settle(10);
            script.then([&windows, &inks] {
                const WTextList& list = *WGameMain::current()->gameBar->messageList();
                const Point origin = list.screenOrigin();
                const platform::HeadlessWindow* native = guidrive::headlessWindowOf(windows);
                if (native == nullptr) return;
                inks = inksWithin(native->screen(), native->screenWidth(),
                                  Rect(origin.x, origin.y, origin.x + list.width() - WTextList::kScrollBarWidth,
                                       origin.y + list.height()));
            });
        });
    ASSERT_EQ(failure, "");
    EXPECT_GT(inks.green, 40) << "green pixels in the list";
    EXPECT_EQ(inks.white, 0) << "white pixels in the list";
}

}  // namespace
}  // namespace messagelistcolour
