/*
 * Drives the frame loop in two ways: a scripted application records which steps run before a stop
 * takes hold, and a GameApplication started on the fixture's temporary files runs modal windows
 * that quit, close, throw or open a loop inside a loop. The windows raise their counters before
 * calling the test's callback, so a callback can steer by frame number. Posted events reach the
 * Receiver at a later flush, which lets a test open a nested loop from the event step as well as
 * from the process step. The timing tests swap the platform's clock, cycle counter and sleep for
 * functions over local variables, so expected times are exact, and put them back before they end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/display/win32/Win32WindowDisplay.h"
#include "engine/event/EventCallback.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WWindowManager.h"
#include "engine/profile/Profile.h"
#include "engine/time/Clock.h"
#include "engine/window/KeyEvent.h"
#include "platform/os/Os.h"
#include "std_app/Application.h"
#include "std_app/GameApplication.h"
#include "std_app/tests/AppFixture.h"
#include "platform/window/Window.h"

namespace {

/// Records its steps; a test decides what each step does.
class ScriptedApplication : public Application {
public:
    bool processEvents() override { return step("events"); }
    bool process() override { return step("process"); }
    bool draw() override { return step("draw"); }
    bool init() override { return true; }
    void uninit() override {}

    std::vector<std::string> steps;
    std::function<void(const std::string&)> onStep;

private:
    // Records the name before running the hook, so the step that asks for the stop is itself the
    // last entry. It returns true in every case, which leaves the running flag and quit() as the
    // ways a test ends the loop.
    bool step(const std::string& name) {
        steps.push_back(name);
        if (onStep) onStep(name);
        return true;
    }
};

// One way to stop in the second frame: `byQuit` picks quit(), which leaves exit code 1, over
// clearing the running flag, which leaves 0. `expected` holds the steps of both frames up to and
// including `stopAt`.
struct StopCase {
    const char* stopAt;
    bool byQuit;
    std::vector<std::string> expected;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.stopAt; }

class LoopStopTest : public testing::TestWithParam<StopCase> {};

TEST_P(LoopStopTest, theLoopTestsAfterEveryStep) {
    const StopCase& c = GetParam();
    ScriptedApplication app;
    bool running = false;
    int frames = 0;
    app.onStep = [&](const std::string& name) {
        // Counted before the test below, so a stop at "events" already belongs to frame 2: the
        // steps are events, process, draw, events, and the second process never runs.
        if (name == "events") ++frames;
        if (frames == 2 && name == c.stopAt) {
            if (c.byQuit) {
                app.quit();
            } else {
                running = false;
            }
        }
    };
    app.loop(running);
    EXPECT_FALSE(running);
    EXPECT_EQ(app.steps, c.expected);
    EXPECT_EQ(app.exitCode(), c.byQuit ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, LoopStopTest,
    testing::Values(StopCase{"events", false, {"events", "process", "draw", "events"}},
                    StopCase{"process", false, {"events", "process", "draw", "events", "process"}},
                    StopCase{"draw", true, {"events", "process", "draw", "events", "process", "draw"}}));

TEST(ApplicationRunTest, runClearsTheExitCodeOfAnEarlierQuit) {
    ScriptedApplication app;
    app.quit();
    int frames = 0;
    app.onStep = [&](const std::string& name) {
        // The name is tested first, so `frames` counts draws and not steps. Reaching 3 shows that
        // the quit made before run() did not cut this run short.
        if (name == "draw" && ++frames == 3) app.quit();
    };
    app.run();
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(app.exitCode(), 1);
}

/// Counts its ticks and paints and runs an optional action on each; it
/// repaints itself every frame.
class WCounter : public WWindow {
public:
    explicit WCounter(WWindow* parent) : WWindow(parent, Rect(0, 0, 10, 10)) {}
    void tick() override {
        ++ticks;
        if (onTick) onTick();
    }
    void draw(DrawContext&) override {
        ++paints;
        // Asks for a repaint from within the paint, so `paints` can serve as a frame counter even
        // when nothing else on the screen changes.
        invalidate();
        if (onPaint) onPaint();
    }
    int ticks = 0;
    int paints = 0;
    std::function<void()> onTick;
    std::function<void()> onPaint;
};

/// Receives queued events at the next flush and runs the action.
class Receiver : public EventHandler {
public:
    void onKey(KeyPressEvent*) {
        if (action) action();
    }
    /// Queues one delivery for the next flush.
    void post() {
        KeyPressEvent event(0, 0, 0, 0);
        EventCallback(this, &Receiver::onKey).post(&event);
    }
    std::function<void()> action;
};

class NestedLoopTest : public apptest::AppFixture {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body but not TearDown, so uninit() must also cope
        // with a partial start.
        ASSERT_TRUE(app.init());
        windows = app.windowManager();
    }
    void TearDown() override { app.uninit(); }

    // Built after the base fixture has written the tables that start-up reads, and destroyed
    // before the base destructor resets the application state.
    GameApplication app;
    WWindowManager* windows = nullptr;
};

TEST_F(NestedLoopTest, quittingInsideANestedLoopEndsEveryLoopWithoutAnotherDraw) {
    auto* outer = new WCounter(windows->root());
    auto* dialog = new WCounter(windows->root());
    std::uint64_t framesAtQuit = 0;
    dialog->onTick = [&] {
        if (dialog->ticks == 3) {
            app.quit();
            // Taken in the process step, ahead of that frame's draw. Any draw made by the nested
            // or the outer loop after the quit would push the later count past it.
            framesAtQuit = windows->frameCount();
        }
    };
    bool nestedReturned = false;
    Receiver receiver;
    receiver.action = [&] {
        dialog->execute();
        nestedReturned = true;
    };
    // Queued before the outer loop starts, so the dialog's loop opens from inside the outer loop's
    // event step.
    receiver.post();

    outer->execute();
    EXPECT_TRUE(nestedReturned);
    EXPECT_EQ(app.exitCode(), 1);
    EXPECT_EQ(dialog->ticks, 3);
    EXPECT_EQ(windows->frameCount(), framesAtQuit);
    // The outer loop ended through quit() and not through close(), so its window must not be
    // marked for deletion.
    EXPECT_FALSE(outer->hasState(WWindow::kDeletePending));
}

TEST_F(NestedLoopTest, aLoopNestedInTheProcessStepSkipsProcessingButStillHandlesEventsAndDraws) {
    auto* outer = new WCounter(windows->root());
    auto* dialog = new WCounter(windows->root());
    dialog->onPaint = [&] {
        if (dialog->paints == 3) dialog->close(0);
    };
    Receiver receiver;
    int deliveries = 0;
    bool processingSeen = false;
    receiver.action = [&] {
        ++deliveries;
        processingSeen = GameApplication::isProcessing();
    };
    std::uint64_t nestedFrames = 0;
    int dialogTicks = -1;
    int outerTicksAfterNested = -1;
    outer->onTick = [&] {
        // The first tick opens the nested loop while the outer process step is still on the stack;
        // the second, reached after the dialog has closed, ends the outer loop.
        if (outer->ticks == 1) {
            const std::uint64_t before = windows->frameCount();
            // The outer loop's own pass may have ticked the dialog already:
            // the outer window, run modally, is raised above it.
            const int dialogTicksBefore = dialog->ticks;
            receiver.post();
            dialog->execute();
            nestedFrames = windows->frameCount() - before;
            dialogTicks = dialog->ticks - dialogTicksBefore;
            outerTicksAfterNested = outer->ticks;
        } else {
            outer->close(0);
        }
    };

    outer->execute();
    EXPECT_EQ(deliveries, 1);
    // The delivery comes from the nested loop's event step, yet the flag is still set because the
    // outer process step has not returned.
    EXPECT_TRUE(processingSeen);
    // The dialog closes itself in its third paint, and that frame still counts. Its ticks stay at
    // 0 meanwhile, which is why the test closes it from a paint and not from a tick.
    EXPECT_EQ(nestedFrames, 3u);
    EXPECT_EQ(dialogTicks, 0);
    EXPECT_EQ(outerTicksAfterNested, 1);
    EXPECT_EQ(outer->ticks, 2);
    EXPECT_FALSE(GameApplication::isProcessing());
}

TEST_F(NestedLoopTest, aThrowingProcessStepClearsItsGuard) {
    auto* window = new WCounter(windows->root());
    window->onTick = [] { throw std::runtime_error("tick failed"); };
    EXPECT_THROW(app.process(), std::runtime_error);
    EXPECT_FALSE(GameApplication::isProcessing());
    window->onTick = nullptr;
    EXPECT_TRUE(app.process());
    // The tick that threw had already raised the counter, so one failed and one good pass make 2.
    // A guard left set would have skipped the second.
    EXPECT_EQ(window->ticks, 2);
}

TEST_F(NestedLoopTest, theRefreshIsChargedToItsOwnSectionNotToTheLoop) {
    new WCounter(windows->root());
    std::uint64_t cycles = 1000;
    std::uint32_t tick = platform::tickCount();
    Profiler::resetForTests();
    platform::setCycleSource([&cycles] { return cycles; });
    // Reading the clock for the frame timing stands for the refresh's own work.
    platform::setTickSource([&] {
        cycles += 50;
        // Starts from the real tick count and moves on by 1 ms a reading, so the clock never steps
        // back.
        return ++tick;
    });
    Profiler::enable();

    Profile loop("test loop");
    loop.start();
    EXPECT_TRUE(app.draw());
    loop.stop();

    const Profile* refresh = nullptr;
    int named = 0;
    GlobalList<Profile>::forEach([&](Profile& profile) {
        if (profile.name() != "WWindowManager::refresh()") return;
        refresh = &profile;
        ++named;
    });
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(named, 1) << "one section per name in the report";
    EXPECT_GT(refresh->cycles(), 0u);
    // Cycles advance solely in the tick source, 50 a reading, so the refresh's share is a multiple
    // of 50 and the enclosing section is left with 0.
    EXPECT_EQ(refresh->cycles() % 50, 0u);
    EXPECT_EQ(loop.cycles(), 0u);

    Profiler::resetForTests();
    platform::setCycleSource(nullptr);
    platform::setTickSource(nullptr);
    resetClockForTests();
}

/// Counts frames through its tick and ends the loop at a given frame; it
/// paints nothing after its first frame.
class WFrameCounter : public WWindow {
public:
    explicit WFrameCounter(WWindow* parent) : WWindow(parent, Rect(0, 0, 10, 10)) {}
    void tick() override {
        ++ticks;
        if (onTick) onTick();
    }
    int ticks = 0;
    std::function<void()> onTick;
};

TEST_F(NestedLoopTest, anIdleScreenPresentsNothingAndTheLoopSleepsUntilItsNextFrame) {
    auto* shown = dynamic_cast<Win32WindowDisplay*>(app.display());
    ASSERT_NE(shown, nullptr);
    auto* native = dynamic_cast<platform::HeadlessWindow*>(shown->window().nativeWindow());
    ASSERT_NE(native, nullptr);
    std::uint32_t now = 5000;
    std::vector<std::uint32_t> sleeps;
    platform::setTickSource([&now] { return now; });
    platform::setSleepHook([&](std::uint32_t ms) {
        // A flush's zero frame sleep only yields.
        if (ms > 0) sleeps.push_back(ms);
        // Sleeping moves the fake clock on by the time asked for; without this the loop would see
        // no time pass between frames.
        now += ms;
    });

    auto* counter = new WFrameCounter(windows->root());
    bool running = false;
    int presentsAfterSettling = -1;
    std::size_t sleepsAfterSettling = 0;
    counter->onTick = [&] {
        if (counter->ticks == 3) {
            presentsAfterSettling = native->presentCount();
            // Taken in the tick of frame 3, before that frame's wait, so the first sleep compared
            // below is frame 3's own.
            sleepsAfterSettling = sleeps.size();
        }
        // Frame 6 works 5 ms; frame 8 has input waiting when it ends.
        if (counter->ticks == 6) now += 5;
        if (counter->ticks == 8) native->post(platform::wm::kMouseMove, 0, platform::packPoint(40, 50));
        if (counter->ticks == 12) running = false;
    };
    app.loop(running);

    // Frames 3 to 11 between them: idle ones present nothing, and every
    // frame but the one with input sleeps out what is left of its 16 ms.
    const std::vector<std::uint32_t> idle(sleeps.begin() + static_cast<std::ptrdiff_t>(sleepsAfterSettling),
                                          sleeps.end());
    // Frames 3 to 5 sleep 16 each, frame 6 sleeps 16 - 5 = 11, frame 7 sleeps 16, frame 8 adds no
    // entry because input is waiting, and frames 9 to 11 sleep 16 each. Frame 12 clears the flag
    // in its process step and ends before any wait.
    EXPECT_EQ(idle, (std::vector<std::uint32_t>{16, 16, 16, 11, 16, 16, 16, 16}));
    // Only the pointer's move reached the screen (the display draws the pointer itself).
    EXPECT_EQ(native->presentCount(), presentsAfterSettling + 1);
    // Both hooks refer to locals of this test, so they must not stay installed once it returns.
    platform::setSleepHook(nullptr);
    platform::setTickSource(nullptr);
    resetClockForTests();
}

}  // namespace
