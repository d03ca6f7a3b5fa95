#pragma once
// What the dialog tests share: a window manager over a headless 640 x 480
// screen whose application loop runs one scripted step per frame, so that a
// test can drive nested modal loops from the outside: each step runs at the
// start of a frame of whichever loop is innermost at the time.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "engine/display/DisplayEvents.h"
#include "engine/display/HeadlessDisplay.h"
#include "engine/event/EventManager.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WWindowManager.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"
#include "engine/style/Style.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/MouseEvent.h"

namespace dialogtest {

constexpr std::uint8_t kEnter = 10;
constexpr std::uint8_t kShift = 160;

inline std::string text(const String& s) { return std::string(s.c_str(), s.length()); }

/// Frames: deletions, deferred events, the next script step, tick, paint.
/// A loop gives up after a bound so that a broken test cannot hang.
class ScriptLoop : public ApplicationLoop {
public:
    void loop(bool& running) override {
        running = true;
        for (int frame = 0; running && frame < 200; ++frame) {
            step(running);
        }
        if (running) ++abandonedLoops;
        running = false;
    }
    void runOneFrame() override {
        bool running = true;
        ++singleFrames;
        step(running);
    }

    WWindowManager* manager = nullptr;
    std::deque<std::function<void()>> script;
    int abandonedLoops = 0;
    int singleFrames = 0;

private:
    void step(bool& running) {
        manager->flushDeletes();
        while (eventManager()._flushEvents()) {
        }
        if (!running) return;
        if (!script.empty()) {
            const auto action = std::move(script.front());
            script.pop_front();
            action();
        }
        if (!running) return;
        while (eventManager()._flushEvents()) {
        }
        if (!running) return;
        manager->tick();
        manager->refresh();
    }
};

class DialogTest : public testing::Test {
public:
    DialogTest() : manager(&loop, style.get()) {
        resetHeadlessScreenForTests();
        eventManager().resetForTests();
        loop.manager = &manager;
        display = makeRef<HeadlessDisplay>(false);
        EXPECT_TRUE(display->setMode(640, 480, 0));
        EXPECT_TRUE(manager.openDisplay(display.get()));
    }
    ~DialogTest() override {
        EXPECT_EQ(loop.abandonedLoops, 0);
        manager.flushDeletes();
        manager.closeDisplay();
        eventManager().resetForTests();
        resetHeadlessScreenForTests();
    }

    /// Adds a step to the script.
    void then(std::function<void()> action) { loop.script.push_back(std::move(action)); }

    void key(std::uint8_t code, std::uint8_t character = 0) {
        KeyPressEvent event(0, character, code, 0);
        manager.evtKeyPress(&event);
    }
    /// A left click at a point of the window, in its own coordinates.
    void click(WWindow* window, Point at) {
        const Point origin = window->screenOrigin();
        const Point screen(origin.x + at.x, origin.y + at.y);
        MouseMoveEvent move(screen.x, screen.y, 0, 0);
        manager.evtMouseMove(&move);
        MousePressEvent press(screen.x, screen.y, 1, 0, 0);
        manager.evtMousePress(&press);
        MouseReleaseEvent release(screen.x, screen.y, 1, 0, 0);
        manager.evtMouseRelease(&release);
    }
    /// A click in the middle of the window.
    void click(WWindow* window) { click(window, Point(window->width() / 2, window->height() / 2)); }
    /// The request a closed display window sends the top modal window.
    void closeDisplay() {
        DisplayCloseEvent event(display.get());
        manager.evtDisplayClose(&event);
    }

    Ref<Style> style = makeRef<Style>();
    ScriptLoop loop;
    WWindowManager manager;
    Ref<HeadlessDisplay> display;
};

/// A window under a dialog that takes every key it is offered, as a game or
/// editor view does: a running dialog's keys must not reach it.
class KeyEater : public WWindow {
public:
    using WWindow::WWindow;
    bool onKeyPress(std::uint8_t, std::uint8_t, std::uint16_t) override {
        ++keys;
        return true;
    }
    int keys = 0;
};

}  // namespace dialogtest
