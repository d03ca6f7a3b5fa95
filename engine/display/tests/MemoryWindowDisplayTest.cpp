/*
 * Checks the memory-backed display against a headless native window: which modes it accepts, what
 * it presents and how a resize reaches the listeners. Each test makes a display, sets a mode, and
 * then reads the native window's pixels or its present count. The event manager and the window
 * class's shared state belong to the whole process, so the fixture creates the manager before a
 * test and resets both after it.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/display/DisplayEvents.h"
#include "engine/display/win32/MemoryWindowDisplay.h"
#include "engine/event/EventManager.h"
#include "engine/image/Image.h"

namespace {

// Connects itself when built, so the event manager has to be created first; changes announced
// before that are not counted.
class ChangeCounter : public EventHandler {
public:
    ChangeCounter() {
        eventManager().connect(EventCallback(this, &ChangeCounter::changed), DisplayChangeEvent::eventType());
    }
    void changed(DisplayChangeEvent*) { ++changes; }
    int changes = 0;
};

class MemoryWindowDisplayTest : public testing::Test {
protected:
    MemoryWindowDisplayTest() { eventManager().create(); }
    ~MemoryWindowDisplayTest() override {
        eventManager().resetForTests();
        Win32Window::resetSharedStateForTests();
    }
    static platform::HeadlessWindow* headless(MemoryWindowDisplay& display) {
        return dynamic_cast<platform::HeadlessWindow*>(display.window().nativeWindow());
    }
};

TEST_F(MemoryWindowDisplayTest, aWindowedModeOpensAResizableWindowAndFlushPresentsTheScreen) {
    Ref<MemoryWindowDisplay> display = makeRef<MemoryWindowDisplay>(false);
    ASSERT_TRUE(display->setMode(800, 600, 0));
    EXPECT_EQ(display->window().kind(), Win32Window::kResizable);
    EXPECT_FALSE(display->isFullscreen());
    EXPECT_FALSE(display->showsWindow());
    Image* screen = display->getScreenImage();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->width(), 800);
    EXPECT_EQ(screen->format().bitsPerPixel, 32);
    EXPECT_TRUE(display->canDraw());

    display->beginDraw();
    // Pixel 3 of row 2 in an 800-wide screen is word 2 * 800 + 3 = 1603, the index read back from
    // the native window below.
    reinterpret_cast<std::uint32_t*>(screen->row(2))[3] = 0x00123456;
    display->endDraw();
    platform::HeadlessWindow* native = headless(*display);
    ASSERT_NE(native, nullptr);
    const int presentsBefore = native->presentCount();
    display->flush(Region(), nullptr);
    EXPECT_EQ(native->presentCount(), presentsBefore) << "nothing painted, nothing presented";
    Region painted;
    painted.addRect(Rect(0, 0, 10, 10));
    display->flush(painted, nullptr);
    EXPECT_EQ(native->presentCount(), presentsBefore + 1);
    EXPECT_EQ(native->screen()[2 * 800 + 3], 0x00123456u);

    display->destroy();
    EXPECT_EQ(display->getScreenImage(), nullptr);
    EXPECT_FALSE(display->window().hasNativeWindow());
}

TEST_F(MemoryWindowDisplayTest, resizingTheWindowRebuildsTheScreenAndTellsTheListeners) {
    ChangeCounter counter;
    Ref<MemoryWindowDisplay> display = makeRef<MemoryWindowDisplay>(false);
    ASSERT_TRUE(display->setMode(800, 600, 0));
    headless(*display)->resizeClient(1024, 700);
    eventManager().processEvents();
    ASSERT_NE(display->getScreenImage(), nullptr);
    EXPECT_EQ(display->getScreenImage()->width(), 1024);
    EXPECT_EQ(display->getScreenImage()->height(), 700);
    // The counter was connected before setMode, so this 1 covers the opening and the resize
    // together.
    EXPECT_EQ(counter.changes, 1);
}

TEST_F(MemoryWindowDisplayTest, fullScreenTakesListedModesAndPresents565Scaled) {
    Ref<MemoryWindowDisplay> display = makeRef<MemoryWindowDisplay>(true);
    // A refused mode must leave the display usable, since the same object takes 640 by 480 at 16
    // bits right after.
    EXPECT_FALSE(display->setMode(1000, 700, 16));
    EXPECT_FALSE(display->setMode(800, 600, 24));
    ASSERT_TRUE(display->setMode(640, 480, 16));
    EXPECT_TRUE(display->isFullscreen());
    Image* screen = display->getScreenImage();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->format().bitsPerPixel, 16);
    // All five red bits of a 565 pixel. Widened to eight bits they must give 0xFF, not 0xF8.
    reinterpret_cast<std::uint16_t*>(screen->row(0))[0] = 0xF800;
    display->presentAll();
    EXPECT_EQ(headless(*display)->screen()[0], 0x00FF0000u);

    std::vector<DisplayMode*> modes;
    display->listModes(modes);
    ASSERT_FALSE(modes.empty());
    EXPECT_STREQ(modes[0]->name.c_str(), "Windowed");
}

}  // namespace
