// The SDL2 window on a private X server: real events become Windows-like
// messages. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"

namespace {

namespace wm = platform::wm;

/// Messages until the predicate is met or a bound of polls runs out.
template <typename Done>
std::vector<platform::WindowMessage> pollUntil(platform::NativeWindow& window, Done done) {
    // Each poll drains the queue before the predicate is asked again, so messages behind the
    // awaited one in the same batch are returned too. The predicate is also asked before the first
    // poll: one that holds for an empty list returns at once.
    std::vector<platform::WindowMessage> seen;
    for (int poll = 0; poll < 300 && !done(seen); ++poll) {
        platform::WindowMessage message;
        bool any = false;
        while (window.peekMessage(message)) {
            seen.push_back(message);
            any = true;
        }
        // The pause is taken just on an empty poll, so a wait in vain gives up after about 300 x
        // 10 ms = 3 seconds, while a stream of messages is read without delay.
        if (!any) platform::sleepMs(10);
    }
    return seen;
}

// Gives the first message of that number, or null. The pointer leads into the list passed in, so
// it holds as long as that list lives and does not grow.
const platform::WindowMessage* find(const std::vector<platform::WindowMessage>& seen, std::uint32_t message) {
    for (const platform::WindowMessage& m : seen) {
        if (m.message == message) return &m;
    }
    return nullptr;
}

TEST(SdlWindowSmokeTest, aKeyAndAClickArriveAsWindowMessages) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_EQ(platform::windowBackend(), platform::WindowBackend::Sdl) << platform::windowBackendNote();

    {
        auto window = platform::makeNativeWindow(platform::WindowBackend::Sdl);
        ASSERT_TRUE(window->create("smoke"));
        EXPECT_TRUE(window->isReal());
        std::vector<platform::WindowMessage> sent;
        ASSERT_TRUE(window->setStyle(640, 480, platform::WindowKind::Resizable, sent));
        EXPECT_EQ(window->clientRect().width(), 640);
        // Four pixels of 32 bits as a 2 by 2 picture: a row takes 2 x 4 = 8 bytes, the row length
        // given to present().
        const std::uint32_t pixels[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        window->present(pixels, 8, platform::PixelLayout::Xrgb8888, 2, 2);

        ASSERT_TRUE(window->injectKey(platform::vk::kEnd, true, true));
        ASSERT_TRUE(window->injectKey(platform::vk::kEnd, true, false));
        // The last argument is the click count: a press and release with 1, then a press with 2,
        // which has to arrive as the double-click message.
        ASSERT_TRUE(window->injectMouseButton(1, 30, 40, true, 1));
        ASSERT_TRUE(window->injectMouseButton(1, 30, 40, false, 1));
        ASSERT_TRUE(window->injectMouseButton(1, 30, 40, true, 2));
        const auto seen = pollUntil(*window, [](const std::vector<platform::WindowMessage>& s) {
            return find(s, wm::kLeftButtonDouble) != nullptr;
        });

        const platform::WindowMessage* down = find(seen, wm::kKeyDown);
        ASSERT_NE(down, nullptr);
        EXPECT_EQ(down->wParam, platform::vk::kEnd);
        // Windows gives the End key and the number pad's End the same key code; the extended bit
        // is what tells them apart.
        EXPECT_NE(down->lParam & wm::kKeyExtended, 0);
        const platform::WindowMessage* up = find(seen, wm::kKeyUp);
        ASSERT_NE(up, nullptr);
        // A Windows key-up message has the previous-state bit set, because the key was down before
        // it.
        EXPECT_NE(up->lParam & wm::kKeyPreviousDown, 0);
        const platform::WindowMessage* press = find(seen, wm::kLeftButtonDown);
        ASSERT_NE(press, nullptr);
        EXPECT_EQ(platform::pointX(press->lParam), 30);
        EXPECT_EQ(platform::pointY(press->lParam), 40);
        EXPECT_NE(find(seen, wm::kLeftButtonUp), nullptr);
        EXPECT_NE(find(seen, wm::kLeftButtonDouble), nullptr);

        ASSERT_TRUE(platform::setClipboardText(platform::WindowBackend::Sdl, "caf\xE9"));
        EXPECT_EQ(platform::clipboardText(platform::WindowBackend::Sdl), "caf\xE9");
        window->destroy();
        EXPECT_FALSE(window->exists());
    }
}

TEST(SdlWindowSmokeTest, typedCharactersFollowTheLayoutWhileKeysStayByPosition) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    {
        auto window = platform::makeNativeWindow(platform::WindowBackend::Sdl);
        ASSERT_TRUE(window->create("layout"));
        EXPECT_TRUE(window->deliversText());
        std::vector<platform::WindowMessage> sent;
        ASSERT_TRUE(window->setStyle(640, 480, platform::WindowKind::Resizable, sent));
        const platform::WindowRect client = window->clientRect();
        ASSERT_TRUE(platform::xtest::movePointer(client.left + 100, client.top + 100));
        // The result is dropped: the call holds the key press back until the window has reported
        // the pointer, or the bound of polls runs out.
        pollUntil(*window, [](const std::vector<platform::WindowMessage>& s) { return find(s, wm::kMouseMove); });
        // The key at the US 'Y' types 'z' here, as on a German layout.
        const int key = platform::xtest::keyCodeOf('y');
        // The code is looked up while the key still types 'y'; the remap then changes its
        // character but not the code that is pressed.
        ASSERT_GT(key, 0);
        ASSERT_TRUE(platform::xtest::remapKeyCode(key, 'z'));
        // X clients learn of a changed keyboard map through an event, so the pause gives it time
        // to go out before the key is pressed.
        platform::sleepMs(100);
        ASSERT_TRUE(platform::xtest::pressKeyCode(key));
        const auto seen = pollUntil(*window, [](const std::vector<platform::WindowMessage>& s) {
            return find(s, wm::kChar) != nullptr && find(s, wm::kKeyUp) != nullptr;
        });
        const platform::WindowMessage* down = find(seen, wm::kKeyDown);
        ASSERT_NE(down, nullptr);
        // One press gives two answers: the key message names the position, 'Y', and the character
        // message the remapped letter, 'z'.
        EXPECT_EQ(down->wParam, 'Y');
        const platform::WindowMessage* typed = find(seen, wm::kChar);
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(typed->wParam, 'z');
        window->destroy();
    }
}

// A test's own thread reads the screen and moves the pointer while the
// program's window opens and closes: with a connection for each call this
// corrupted the heap within a few windows (an optimised build aborts in
// malloc); through one held connection the calls go on unharmed.
TEST(SdlWindowSmokeTest, anotherThreadsInputThroughOneConnectionSurvivesWindowsOpeningAndClosing) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    const platform::xtest::Connection connection;
    ASSERT_TRUE(connection.open());

    std::atomic<bool> stop{false};
    std::atomic<int> calls{0}, failures{0};
    // Between here and join() a fatal ASSERT must not be used: it returns from the test, and
    // destroying a thread that is still joinable ends the program through std::terminate.
    std::thread user([&] {
        for (int i = 0; !stop; ++i) {
            std::uint32_t pixel = 0;
            const bool read = platform::xtest::screenPixel(i % 640, 5, pixel);
            const bool moved = platform::xtest::movePointer(1000, 700 + i % 60);
            failures += read && moved ? 0 : 1;
            ++calls;
        }
    });
    int opened = 0;
    for (int round = 0; round < 30; ++round) {
        auto window = platform::makeNativeWindow(platform::WindowBackend::Sdl);
        // A window that fails to open is skipped rather than fatal, so the loop still reaches
        // join(); the count of 30 checked at the end reports the loss.
        if (!window->create("churn")) continue;
        ++opened;
        std::vector<platform::WindowMessage> sent;
        window->setStyle(320, 240, platform::WindowKind::Fixed, sent);
        const std::uint32_t pixels[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        for (int frame = 0; frame < 5; ++frame) {
            platform::WindowMessage message;
            while (window->peekMessage(message)) {
            }
            window->present(pixels, 8, platform::PixelLayout::Xrgb8888, 2, 2);
        }
        window->destroy();
    }
    stop = true;
    user.join();
    EXPECT_EQ(opened, 30);
    // Without a single call made, the zero failures below would prove nothing.
    EXPECT_GT(calls.load(), 0);
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
