// The fatal box the program draws itself: the text wrapped into the box and
// drawn in its own font; under a private X server, shown where the system's
// box fails until a key closes it. The window case is skipped without Xvfb.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Os.h"
#include "platform/window/FatalBox.h"
#include "platform/window/Window.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"

namespace {

constexpr std::uint32_t kTitleBar = 0x900000;
constexpr std::uint32_t kInk = 0xFFFFFF;

TEST(FatalBoxTest, theTextIsWrappedAtSpacesLongWordsAreCutAndALongReportKeepsItsStart) {
    const std::string word64(64, 'w');
    std::string manyLines;
    for (int i = 0; i < 40; ++i) manyLines += "line " + std::to_string(i) + "\n";
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"one short line with its line break", "No window could be made\n", {"No window could be made"}},
        {"two paragraphs", "first\r\nsecond", {"first", "second"}},
        {"wrapped at the last space that fits",
         word64.substr(0, 60) + " next words",
         {word64.substr(0, 60), "next words"}},
        {"a word longer than a line is cut", word64 + "xyz", {word64, "xyz"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::fatalBoxLines(c.text), c.lines);
    }
    const std::vector<std::string> kept = platform::fatalBoxLines(manyLines);
    ASSERT_EQ(kept.size(), 30u);
    EXPECT_EQ(kept.front(), "line 0");
    EXPECT_EQ(kept.back(), "...");
}

/// Rows of the picture holding ink between two heights.
int inkRows(const platform::FatalBoxPicture& picture, int top, int bottom) {
    int rows = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.pixels[static_cast<std::size_t>(y * picture.width + x)] == kInk) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

TEST(FatalBoxTest, theTitleBarTheTextAndTheClosingLineAreDrawnInsideTheBox) {
    const platform::FatalBoxPicture picture =
        platform::drawFatalBox("Error!", "The rule table tables/races.txt cannot be read: it is damaged");
    ASSERT_GT(picture.width, 0);
    ASSERT_EQ(picture.pixels.size(), static_cast<std::size_t>(picture.width * picture.height));
    EXPECT_EQ(picture.pixels[0], kTitleBar);
    // The bar, the one text line and the closing line each hold ink; the margins none.
    EXPECT_GT(inkRows(picture, 0, 34), 0) << "the title";
    EXPECT_GT(inkRows(picture, 50, 68), 0) << "the text";
    EXPECT_GT(inkRows(picture, 86, picture.height), 0) << "the closing line";
    for (int y = 0; y < picture.height; ++y) {
        for (int x : {0, 1, picture.width - 1}) {
            EXPECT_NE(picture.pixels[static_cast<std::size_t>(y * picture.width + x)], kInk) << x << "," << y;
        }
    }
}

// Where the system's box cannot be shown, the program's own comes up on the
// screen with its bar and text, and a key closes it.
TEST(FatalBoxSmokeTest, whereTheSystemBoxFailsTheProgramsOwnIsShownUntilAKey) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_EQ(platform::windowBackend(), platform::WindowBackend::Sdl) << platform::windowBackendNote();
    platform::refuseSystemFatalBoxForTests(true);
    std::atomic<bool> barSeen{false};
    std::atomic<bool> closed{false};
    std::thread player([&] {
        for (int wait = 0; wait < 200 && !closed && !barSeen; ++wait) {
            platform::sleepMs(50);
            std::vector<std::uint32_t> pixels;
            int width = 0, height = 0;
            if (!platform::xtest::screenImage(pixels, width, height)) continue;
            for (std::uint32_t pixel : pixels) {
                if (pixel == kTitleBar) {
                    barSeen = true;
                    break;
                }
            }
        }
        // Pressed until the box has gone, also before it takes the keyboard.
        for (int tries = 0; tries < 100 && !closed; ++tries) {
            platform::xtest::pressKey(0xFF0D);
            platform::sleepMs(100);
        }
    });
    platform::fatalBox("Error!", "The rule table tables/races.txt cannot be read: it is damaged");
    closed = true;
    player.join();
    platform::refuseSystemFatalBoxForTests(false);
    platform::setFatalBoxShower(nullptr);
    EXPECT_TRUE(barSeen) << "the box was not on the screen";
}

}  // namespace
