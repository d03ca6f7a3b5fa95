// Full screen on a bare X server (no window manager): the frame is scaled to
// fit with borders, and a click the server delivers lands on the frame's
// pixel under it. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"

namespace {

namespace wm = platform::wm;

/// Polls the window until a message of the kind comes or about 3 s pass.
bool waitFor(platform::NativeWindow& window, std::uint32_t kind, platform::WindowMessage& found) {
    for (int poll = 0; poll < 300; ++poll) {
        platform::WindowMessage message;
        while (window.peekMessage(message)) {
            if (message.message == kind) {
                found = message;
                return true;
            }
        }
        window.waitMessage(10);
    }
    return false;
}

/// The screen pixel, after the server had time to show what was presented.
std::uint32_t pixelAt(platform::NativeWindow& window, int x, int y, std::uint32_t expected) {
    std::uint32_t pixel = 0xFFFFFFFF;
    for (int attempt = 0; attempt < 100; ++attempt) {
        platform::WindowMessage ignored;
        while (window.peekMessage(ignored)) {
        }
        if (platform::xtest::screenPixel(x, y, pixel) && pixel == expected) break;
        platform::sleepMs(20);
    }
    return pixel;
}

TEST(SdlFullScreenSmokeTest, aFrameFitsTheScreenWithBordersAndClicksLandOnItsPixels) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_EQ(platform::windowBackend(), platform::WindowBackend::Sdl) << platform::windowBackendNote();
    {
        auto window = platform::makeNativeWindow(platform::WindowBackend::Sdl);
        ASSERT_TRUE(window->create("full screen"));
        std::vector<platform::WindowMessage> sent;
        // Twice as wide as high: 1024 x 512 on the screen, borders of 128 above and below.
        constexpr int kWidth = 800, kHeight = 400;
        ASSERT_TRUE(window->setStyle(kWidth, kHeight, platform::WindowKind::FullScreen, sent));
        std::vector<std::uint32_t> frame(static_cast<std::size_t>(kWidth) * kHeight, 0x0000FF);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) frame[static_cast<std::size_t>(y) * kWidth + x] = 0x00FF00;
        }

        std::uint32_t border = 0, corner = 0, middle = 0, below = 0;
        for (int attempt = 0; attempt < 20 && (corner != 0x00FF00 || middle != 0x0000FF); ++attempt) {
            window->present(frame.data(), kWidth * 4, platform::PixelLayout::Xrgb8888, kWidth, kHeight);
            corner = pixelAt(*window, 10, 128 + 10, 0x00FF00);
            middle = pixelAt(*window, 1000, 600, 0x0000FF);
        }
        border = pixelAt(*window, 512, 60, 0);
        below = pixelAt(*window, 512, 700, 0);
        EXPECT_EQ(corner, 0x00FF00u);
        EXPECT_EQ(middle, 0x0000FFu);
        EXPECT_EQ(border, 0u);
        EXPECT_EQ(below, 0u);
        // The marker is 40 frame pixels wide: 51 screen pixels.
        EXPECT_EQ(pixelAt(*window, 49, 128 + 49, 0x00FF00), 0x00FF00u);
        EXPECT_EQ(pixelAt(*window, 53, 128 + 53, 0x0000FF), 0x0000FFu);

        // Screen (512, 384) is the frame's centre.
        ASSERT_TRUE(platform::xtest::movePointer(512, 384));
        ASSERT_TRUE(platform::xtest::clickButton(1));
        platform::WindowMessage press;
        ASSERT_TRUE(waitFor(*window, wm::kLeftButtonDown, press));
        EXPECT_EQ(platform::pointX(press.lParam), 400);
        EXPECT_EQ(platform::pointY(press.lParam), 200);
        // A click on the border lands on the frame's nearest edge.
        ASSERT_TRUE(platform::xtest::movePointer(1023, 20));
        ASSERT_TRUE(platform::xtest::clickButton(1));
        ASSERT_TRUE(waitFor(*window, wm::kLeftButtonDown, press));
        EXPECT_EQ(platform::pointX(press.lParam), kWidth - 1);
        EXPECT_EQ(platform::pointY(press.lParam), 0);
        window->destroy();
    }
}

TEST(SdlFullScreenSmokeTest, eachFrameShowsWhatWasPresentedLastAlsoWhenItRepeatsAnEarlierOne) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_EQ(platform::windowBackend(), platform::WindowBackend::Sdl) << platform::windowBackendNote();
    {
        auto window = platform::makeNativeWindow(platform::WindowBackend::Sdl);
        ASSERT_TRUE(window->create("repeated frames"));
        std::vector<platform::WindowMessage> sent;
        constexpr int kWidth = 1024, kHeight = 768;
        ASSERT_TRUE(window->setStyle(kWidth, kHeight, platform::WindowKind::FullScreen, sent));
        const auto frameOf = [](std::uint32_t colour) {
            return std::vector<std::uint32_t>(static_cast<std::size_t>(kWidth) * kHeight, colour);
        };
        const std::vector<std::uint32_t> green = frameOf(0x00FF00);
        std::vector<std::uint32_t> greenDotted = green;
        greenDotted[static_cast<std::size_t>(700) * kWidth + 900] = 0xFF0000;
        const std::vector<std::uint32_t> blue = frameOf(0x0000FF);
        // The window shows the first frame once the server has mapped it.
        std::uint32_t shown = 0;
        for (int attempt = 0; attempt < 20 && shown != 0x00FF00; ++attempt) {
            window->present(green.data(), kWidth * 4, platform::PixelLayout::Xrgb8888, kWidth, kHeight);
            shown = pixelAt(*window, 100, 100, 0x00FF00);
        }
        ASSERT_EQ(shown, 0x00FF00u);
        struct Step {
            const std::vector<std::uint32_t>* frame;
            int x, y;
            std::uint32_t expected;
        };
        const Step steps[] = {
            {&blue, 100, 100, 0x0000FF},        {&green, 100, 100, 0x00FF00},       {&green, 100, 100, 0x00FF00},
            {&greenDotted, 900, 700, 0xFF0000}, {&green, 900, 700, 0x00FF00},       {&blue, 512, 384, 0x0000FF},
            {&blue, 512, 384, 0x0000FF},        {&greenDotted, 900, 700, 0xFF0000},
        };
        for (std::size_t k = 0; k < std::size(steps); ++k) {
            const Step& step = steps[k];
            window->present(step.frame->data(), kWidth * 4, platform::PixelLayout::Xrgb8888, kWidth, kHeight);
            EXPECT_EQ(pixelAt(*window, step.x, step.y, step.expected), step.expected) << "step " << k;
        }
        window->destroy();
    }
}

}  // namespace
