/*
 * Checks the parts of the window platform that need no display server: clipboard text conversion,
 * pixel row conversion and HeadlessWindow. The fixture creates a window before each of its tests,
 * which then restyle it, inject input or present a frame. Messages reach the tests by two ways:
 * setStyle hands its own back in `sent`, while minimising, restoring and injected input go into
 * the queue that drain() empties.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/Window.h"

namespace {

using platform::HeadlessWindow;
using platform::WindowMessage;
namespace wm = platform::wm;

// Text is Latin-1 on the program's side and UTF-8 on the clipboard's. What has no Latin-1 byte, or
// is not valid UTF-8, is dropped without a substitute, and the text around it stays.
TEST(ClipboardTextTest, utf8AndLatin1ConvertBothWays) {
    struct Case {
        std::string utf8;
        std::string latin1;
    };
    // Some literals are split because a hex escape takes in any hex digits after it: the 5 or b
    // would become part of the byte. In the overlong case, C1 81 would decode to 0x41, 'A', in two
    // bytes where one is enough.
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xC3\xBF", "caf\xE9 \xFF"},
        {"\xE2\x82\xAC"
         "5",
         "5"},  // the euro sign has no Latin-1 byte
        {"a\xF0\x9F\x98\x80"
         "b",
         "ab"},                    // nor has anything outside the first plane
        {"x\xC3", "x"},            // a cut sequence
        {"\x80y\xC1\x81z", "yz"},  // stray continuation, overlong 'A'
        {"\xC3(", "("},            // a lead byte without its continuation
    };
    for (const Case& c : cases) EXPECT_EQ(platform::utf8ToLatin1(c.utf8), c.latin1) << c.utf8;
    std::string every;
    // The counter is an int so it can reach 256 and end the loop. Byte 0 is left out.
    for (int byte = 1; byte < 256; ++byte) every.push_back(static_cast<char>(byte));
    EXPECT_EQ(platform::utf8ToLatin1(platform::latin1ToUtf8(every)), every);

    ASSERT_TRUE(platform::setClipboardText(platform::WindowBackend::Headless, "\xE9t\xE9"));
    EXPECT_EQ(platform::headlessClipboardUtf8(), "\xC3\xA9t\xC3\xA9");
    // Assigning through the returned reference puts text there as another program would. The ï
    // comes back as the byte EF; the trademark sign is dropped, leaving the space before it.
    platform::headlessClipboardUtf8() = "na\xC3\xAFve \xE2\x84\xA2";
    EXPECT_EQ(platform::clipboardText(platform::WindowBackend::Headless), "na\xEFve ");
}

TEST(PixelRowTest, everyLayoutBecomesXrgbWithFullWhite) {
    const std::uint16_t rgb565[] = {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0000};
    const std::uint16_t rgb555[] = {0x7FFF, 0x7C00, 0x03E0, 0x001F, 0x0000};
    const std::uint32_t xrgb[] = {0xFFFFFFFF, 0x00FF0000, 0x0000FF00, 0x000000FF, 0x12000000};
    // Full channels must reach 255: the five red bits of 0xF800 are 31, which a plain shift by
    // three would turn into 248. The last XRGB pixel, 0x12000000, shows that the unused top byte
    // is cleared.
    const std::uint32_t expected[] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x000000};
    struct Case {
        const void* row;
        platform::PixelLayout layout;
    };
    for (const Case& c : {Case{rgb565, platform::PixelLayout::Rgb565}, Case{rgb555, platform::PixelLayout::Rgb555},
                          Case{xrgb, platform::PixelLayout::Xrgb8888}}) {
        std::uint32_t out[5] = {};
        platform::convertRowToXrgb(c.row, c.layout, 5, out);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], expected[i]) << static_cast<int>(c.layout) << " " << i;
    }
}

class HeadlessWindowTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(window.create("Title")); }
    // The flag is static and would make the next test's SetUp fail. Resetting it here also works
    // when an assertion ends a test early.
    void TearDown() override { HeadlessWindow::refuseCreate = false; }

    // Takes the messages out in the order they were queued, so a second call returns only what
    // came since.
    std::vector<WindowMessage> drain() {
        std::vector<WindowMessage> out;
        WindowMessage message;
        while (window.peekMessage(message)) out.push_back(message);
        return out;
    }

    HeadlessWindow window;
};

TEST_F(HeadlessWindowTest, restylingSendsMoveAndSizeAndPlacesTheClientArea) {
    std::vector<WindowMessage> sent;
    ASSERT_TRUE(window.setStyle(800, 600, platform::WindowKind::Resizable, sent));
    // The move comes first and the size second; the size message carries the width and height of
    // the client area, not of the framed window.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].message, wm::kSize);
    EXPECT_EQ(sent[1].wParam, wm::kSizeRestored);
    EXPECT_EQ(platform::pointX(sent[1].lParam), 800);
    EXPECT_EQ(platform::pointY(sent[1].lParam), 600);
    const platform::WindowRect windowed = window.clientRect();
    EXPECT_EQ(windowed.width(), 800);
    EXPECT_EQ(windowed.height(), 600);
    // A framed window's client area starts inside the screen, while a full-screen one starts at 0,
    // 0.
    EXPECT_GT(windowed.left, 0);

    sent.clear();
    ASSERT_TRUE(window.setStyle(1024, 768, platform::WindowKind::FullScreen, sent));
    const platform::WindowRect full = window.clientRect();
    EXPECT_EQ(full.left, 0);
    EXPECT_EQ(full.top, 0);
    EXPECT_EQ(full.right, 1024);
    EXPECT_TRUE(drain().empty()) << "sent messages are not queued as well";
}

TEST_F(HeadlessWindowTest, aMinimisedWindowHasNoClientAreaUntilRestored) {
    std::vector<WindowMessage> sent;
    ASSERT_TRUE(window.setStyle(800, 600, platform::WindowKind::Resizable, sent));
    window.minimise();
    EXPECT_TRUE(window.clientRect().empty());
    window.restore();
    EXPECT_EQ(window.clientRect().width(), 800);
    const std::vector<WindowMessage> queued = drain();
    // Exactly two: the messages of the setStyle call above went to `sent` and must not show up
    // here.
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].wParam, wm::kSizeMinimized);
    EXPECT_EQ(queued[1].wParam, wm::kSizeRestored);
    EXPECT_NE(queued[1].time, 0u);
}

TEST_F(HeadlessWindowTest, injectedInputCarriesTheWindowsBits) {
    // The first flag marks an extended key, the second a press. The release must also carry the
    // previous-down bit, as Windows sets it.
    ASSERT_TRUE(window.injectKey(platform::vk::kEnd, true, true));
    ASSERT_TRUE(window.injectKey(platform::vk::kEnd, true, false));
    ASSERT_TRUE(window.injectMouseButton(1, 10, 20, true, 1));
    ASSERT_TRUE(window.injectMouseButton(1, 10, 20, false, 1));
    // A click count of 2 turns the press into a double-click message. The negative x checks that a
    // point left of the client area keeps its sign and does not come back as 65533.
    ASSERT_TRUE(window.injectMouseButton(2, -3, 7, true, 2));
    const std::vector<WindowMessage> queued = drain();
    ASSERT_EQ(queued.size(), 5u);
    EXPECT_EQ(queued[0].message, wm::kKeyDown);
    EXPECT_EQ(queued[0].wParam, platform::vk::kEnd);
    EXPECT_NE(queued[0].lParam & wm::kKeyExtended, 0);
    EXPECT_EQ(queued[0].lParam & wm::kKeyPreviousDown, 0);
    EXPECT_EQ(queued[1].message, wm::kKeyUp);
    EXPECT_NE(queued[1].lParam & wm::kKeyPreviousDown, 0);
    EXPECT_EQ(queued[2].message, wm::kLeftButtonDown);
    EXPECT_EQ(platform::pointX(queued[2].lParam), 10);
    EXPECT_EQ(platform::pointY(queued[2].lParam), 20);
    EXPECT_EQ(queued[3].message, wm::kLeftButtonUp);
    EXPECT_EQ(queued[4].message, wm::kRightButtonDouble);
    EXPECT_EQ(platform::pointX(queued[4].lParam), -3);
}

TEST_F(HeadlessWindowTest, presentScalesIntoTheMemoryScreenAndClearFillsIt) {
    std::vector<WindowMessage> sent;
    ASSERT_TRUE(window.setStyle(4, 2, platform::WindowKind::Resizable, sent));
    const std::uint16_t pixels[2][2] = {{0xF800, 0x07E0}, {0x001F, 0xFFFF}};
    // The pitch is in bytes: two 16-bit pixels make 4. The screen is 4 x 2, so each pixel is
    // doubled across and each row is used once.
    window.present(pixels, 4, platform::PixelLayout::Rgb565, 2, 2);
    const std::vector<std::uint32_t> expected = {0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00,
                                                 0x0000FF, 0x0000FF, 0xFFFFFF, 0xFFFFFF};
    EXPECT_EQ(window.screen(), expected);
    window.clear();
    EXPECT_EQ(window.screen(), std::vector<std::uint32_t>(8, HeadlessWindow::kBackground));
    // clear() counts as a present too.
    EXPECT_EQ(window.presentCount(), 2);
}

TEST_F(HeadlessWindowTest, aRefusedOrDestroyedWindowTakesNoMessages) {
    HeadlessWindow::refuseCreate = true;
    HeadlessWindow other;
    EXPECT_FALSE(other.create("x"));
    EXPECT_FALSE(other.injectKey(platform::vk::kEscape, false, true));
    // Closing before destroying checks that no message of the close is left once the window is
    // gone.
    window.close();
    window.destroy();
    EXPECT_FALSE(window.exists());
    EXPECT_TRUE(drain().empty());
}

}  // namespace
