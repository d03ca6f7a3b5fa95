/*
 * Tests the display manager's device list, then the mode rules of the headless display. The first
 * group works on the global manager with hand-made devices. The second drives HeadlessDisplay
 * directly against the shared headlessScreen state, which holds the desktop depth, an optional
 * mode filter and the recorded requests. Both kinds of state outlive a test, so each one that
 * changes them must reset them.
 */
#include <gtest/gtest.h>

#include "engine/display/DisplayManager.h"
#include "engine/display/HeadlessDisplay.h"
#include "engine/event/EventManager.h"
#include "engine/image/Image.h"
#include "engine/object/Ref.h"
#include "tests/support/FatalThrows.h"
#include "tests/support/WarningCapture.h"

namespace {

class DisplayManagerTest : public testing::Test {
protected:
    void TearDown() override {
        displayManager().resetForTests();
        eventManager().resetForTests();
        resetHeadlessScreenForTests();
    }
};

TEST_F(DisplayManagerTest, createNeedsTheEventManager) {
    // Turns a fatal report into an exception the test can catch. The event manager is deliberately
    // not created, so reaching FAIL means create went on without it.
    testsupport::FatalThrows fatal;
    try {
        displayManager().create();
        FAIL() << "no fatal report";
    } catch (const testsupport::FatalError& error) {
        EXPECT_NE(error.line().find("eventManager not created"), std::string::npos);
    }
}

TEST_F(DisplayManagerTest, devicesAreRetainedInOrderFoundByNameAndRemovedEveryTime) {
    Ref<HeadlessDisplayDevice> first = makeRef<HeadlessDisplayDevice>();
    Ref<HeadlessDisplayDevice> second = makeRef<HeadlessDisplayDevice>();
    // The null is ignored, while adding first twice gives it two entries: three in all.
    displayManager().addDevice(nullptr);
    displayManager().addDevice(first.get());
    displayManager().addDevice(second.get());
    displayManager().addDevice(first.get());
    std::vector<DisplayDevice*> listed;
    displayManager().listDevices(listed);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], first.get());
    EXPECT_EQ(listed[1], second.get());
    EXPECT_EQ(displayManager().findDevice(String("headless")), first.get());
    EXPECT_EQ(displayManager().findDevice(String("dx7")), nullptr);
    EXPECT_EQ(displayManager().createDisplay(String("dx7")), nullptr);
    EXPECT_NE(displayManager().createDisplay(String("headless")), nullptr);
    // A single call drops both entries of first. The vector still held three pointers, so the size
    // of 1 also shows that listDevices replaces its contents.
    displayManager().removeDevice(first.get());
    displayManager().listDevices(listed);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], second.get());
}

TEST_F(DisplayManagerTest, withoutAnyDeviceCreateDisplayAnswersNull) {
    EXPECT_EQ(displayManager().createDisplay(String()), nullptr);
}

// One requested mode and its expected outcome; screenDepth is compared only when the mode is
// accepted.
struct ModeCase {
    bool fullScreen;
    std::int32_t desktopDepth;
    std::int32_t width, height, depth;
    bool accepted;
    std::int32_t screenDepth;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << (c.fullScreen ? "full screen " : "window ") << c.width << "x" << c.height << "x" << c.depth << " on "
        << c.desktopDepth;
}

class HeadlessModeTest : public testing::TestWithParam<ModeCase> {
protected:
    void TearDown() override { resetHeadlessScreenForTests(); }
};

TEST_P(HeadlessModeTest, setModeFollowsTheModeListAndTheWindowRule) {
    const ModeCase& c = GetParam();
    // Set before the display is built and asked for a mode, since a depth of 0 resolves to this
    // value.
    headlessScreen().desktopDepth = c.desktopDepth;
    HeadlessDisplay display(c.fullScreen);
    EXPECT_FALSE(display.canDraw());
    EXPECT_EQ(display.setMode(c.width, c.height, c.depth), c.accepted);
    EXPECT_EQ(display.canDraw(), c.accepted);
    if (c.accepted) {
        ASSERT_NE(display.getScreenImage(), nullptr);
        EXPECT_EQ(display.getScreenImage()->width(), c.width);
        EXPECT_EQ(display.getScreenImage()->height(), c.height);
        EXPECT_EQ(display.getScreenImage()->format().bitsPerPixel, c.screenDepth);
    }
}

// Full screen takes listed modes only, so a width of 801 or a depth of 24 is refused, and depth 0
// on a 16-bit desktop gives 16. A window has to match the desktop: 16 bits are refused on a 32-bit
// desktop and accepted on a 16-bit one.
INSTANTIATE_TEST_SUITE_P(
    Modes, HeadlessModeTest,
    testing::Values(ModeCase{true, 32, 800, 600, 16, true, 16}, ModeCase{true, 32, 1024, 768, 32, true, 32},
                    ModeCase{true, 16, 800, 600, 0, true, 16}, ModeCase{true, 32, 801, 600, 32, false, 0},
                    ModeCase{true, 32, 800, 600, 24, false, 0}, ModeCase{false, 32, 800, 600, 0, true, 32},
                    ModeCase{false, 32, 800, 600, 16, false, 0}, ModeCase{false, 16, 800, 600, 16, true, 16}));

TEST(HeadlessDisplayTest, refusedModesKeepThePreviousScreenAndDestroyFreesIt) {
    HeadlessDisplay display(true);
    ASSERT_TRUE(display.setMode(800, 600, 32));
    // From here on only 16-bit modes pass; the 32-bit screen set before is not affected.
    headlessScreen().acceptsMode = [](std::int32_t, std::int32_t, std::int32_t depth) { return depth == 16; };
    EXPECT_FALSE(display.setMode(1024, 768, 32));
    ASSERT_NE(display.getScreenImage(), nullptr);
    // Still 800 wide, so the refused 1024 request did not replace the screen.
    EXPECT_EQ(display.getScreenImage()->width(), 800);
    EXPECT_TRUE(display.setMode(1024, 768, 16));
    // The refused request is recorded too, which makes three.
    EXPECT_EQ(headlessScreen().requests.size(), 3u);
    display.destroy();
    EXPECT_EQ(display.getScreenImage(), nullptr);
    EXPECT_FALSE(display.canDraw());
    // This test has no fixture to clean up, and the mode filter would otherwise reach later tests.
    resetHeadlessScreenForTests();
}

}  // namespace
