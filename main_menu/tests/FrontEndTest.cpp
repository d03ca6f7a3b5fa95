#include <gtest/gtest.h>

#include <cstdlib>

#include "common/WLog.h"
#include "common/WPopupHelp.h"
#include "engine/display/HeadlessDisplay.h"
#include "engine/event/EventManager.h"
#include "engine/gui/WWindowManager.h"
#include "engine/log/MessageLog.h"
#include "engine/style/Style.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/MouseEvent.h"
#include "main_menu/FrontEnd.h"

namespace {

/// A memory screen that says it is a window on a desktop.
class ShownDisplay : public HeadlessDisplay {
public:
    ShownDisplay() : HeadlessDisplay(false) {}
    bool showsWindow() const override { return true; }
};

/// The application's frame loop, bounded; presses Escape or clicks on a chosen frame.
class FrameLoop : public ApplicationLoop {
public:
    void loop(bool& running) override {
        running = true;
        for (int frame = 0; running && frame < 1000; ++frame) {
            manager->flushDeletes();
            eventManager()._flushEvents();
            manager->tick();
            manager->refresh();
            ++frames;
            if (frames == logKeyAt) {
                KeyPressEvent f12(0, 0, 140, 0);
                manager->evtKeyPress(&f12);
                openLogWindow = dynamic_cast<WLog*>(logWindow()) != nullptr;
            }
            if (frames == escapeAt) {
                KeyPressEvent escape(0, 27, 0x0b, 0);
                manager->evtKeyPress(&escape);
            }
            if (frames == clickAt) {
                MousePressEvent press(clickPoint.x, clickPoint.y, 1, 0, 0);
                MouseReleaseEvent release(clickPoint.x, clickPoint.y, 1, 0, 0);
                manager->evtMousePress(&press);
                manager->evtMouseRelease(&release);
            }
        }
        running = false;
    }
    WWindowManager* manager = nullptr;
    int escapeAt = -1;
    int logKeyAt = -1;
    bool openLogWindow = false;
    int clickAt = -1;
    Point clickPoint;
    int frames = 0;
};

class FrontEndTest : public testing::Test {
protected:
    FrontEndTest() : manager(&loop, &style) {
        loop.manager = &manager;
        ciBefore = std::getenv("CI") != nullptr;
        unsetenv("CI");
    }
    ~FrontEndTest() override {
        if (ciBefore) setenv("CI", "1", 1);
    }

    void open(Display* display) { ASSERT_TRUE(manager.openDisplay(display)); }

    FrameLoop loop;
    Style style;
    WWindowManager manager;
    bool ciBefore = false;
};

TEST_F(FrontEndTest, aMemoryScreenRunsItsFramesAndEnds) {
    Ref<HeadlessDisplay> display = makeRef<HeadlessDisplay>(false);
    ASSERT_TRUE(display->setMode(800, 600, 0));
    open(display.get());
    EXPECT_FALSE(frontEndStaysOpen(&manager));
    runFrontEnd(&manager);
    EXPECT_EQ(loop.frames, kFrontEndFrames);
}

TEST_F(FrontEndTest, theTitleScreenInstallsTheGameToolTipAndOpensTheLogOnItsDeveloperKey) {
    resetMessageLogForTests();
    Ref<HeadlessDisplay> display = makeRef<HeadlessDisplay>(false);
    ASSERT_TRUE(display->setMode(800, 600, 0));
    open(display.get());
    loop.logKeyAt = 3;
    runFrontEnd(&manager);
    EXPECT_NE(dynamic_cast<WPopupHelp*>(manager.tooltipWindow()), nullptr);
    EXPECT_TRUE(loop.openLogWindow);
    manager.flushDeletes();
    resetMessageLogForTests();
}

TEST_F(FrontEndTest, aRealWindowStaysUntilEscapeOutsideCiOnly) {
    Ref<ShownDisplay> display = makeRef<ShownDisplay>();
    ASSERT_TRUE(display->setMode(800, 600, 0));
    open(display.get());
    EXPECT_FALSE(frontEndStaysOpen(nullptr));
    ASSERT_TRUE(frontEndStaysOpen(&manager));
    loop.escapeAt = kFrontEndFrames + 20;
    runFrontEnd(&manager);
    EXPECT_EQ(loop.frames, kFrontEndFrames + 20);

    setenv("CI", "1", 1);
    EXPECT_FALSE(frontEndStaysOpen(&manager));
    unsetenv("CI");
}

TEST_F(FrontEndTest, theExitButtonEndsAFrontEndThatStaysOpen) {
    Ref<ShownDisplay> display = makeRef<ShownDisplay>();
    ASSERT_TRUE(display->setMode(800, 600, 0));
    open(display.get());
    ASSERT_TRUE(frontEndStaysOpen(&manager));
    loop.clickAt = 5;
    loop.clickPoint = Point(400, 550);
    runFrontEnd(&manager);
    EXPECT_EQ(loop.frames, 6) << "the press is delivered in the next frame";
    eventManager().resetForTests();
}

}  // namespace
