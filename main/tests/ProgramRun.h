#pragma once
// The program run in-process in its real window while a test's user acts on
// its own thread: the smoke tests that start the program share the run and
// its tidying up (with realwindow::Session around it for the window).

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/gui/WWindowManager.h"
#include "main/ProgramMain.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/WatchedMission.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"

namespace programrun {

/// The user's part: acts until it returns (the flag says the program has ended).
using User = std::function<void(const std::atomic<bool>& ended)>;

/// The starter data, without sound: what most runs take.
inline std::vector<const char*> starterData() { return {"-path", QEL_STARTER_DATA, "-nosound"}; }

/// Waits until `ready` or about 150 s, with the pointer moved to (x, y) first when given.
inline User waitFor(const std::atomic<bool>& ready, int x = -1, int y = -1) {
    return [&ready, x, y](const std::atomic<bool>& ended) {
        if (x >= 0) platform::xtest::movePointer(x, y);
        for (int wait = 0; wait < 3000 && !ended && !ready; ++wait) platform::sleepMs(50);
    };
}

/// Waits (about 10 s at most) for the program to end after the user is done.
inline void waitForEnd(const std::atomic<bool>& ended) {
    for (int attempt = 0; attempt < 100 && !ended; ++attempt) platform::sleepMs(100);
}

/// Has the program's front end run with the test's `Window` on the GUI root
/// (it acts on the frames it ticks), then `afterwards` with it while the
/// program's managers still run (the data can be read); the window goes then.
template <class Window>
void frontEndWith(std::function<void(Window&)> afterwards) {
    setFrontEndForTests([afterwards = std::move(afterwards)](WWindowManager* windows) {
        // The front end runs a copy of this runner: clearing it here is safe.
        setFrontEndForTests(nullptr);
        auto* window = new Window(windows->root());
        runFrontEnd(windows);
        afterwards(*window);
        window->close(0);
    });
}

/// Runs the program with these arguments (after its name) while `user`, when
/// given, acts; once the program has ended the user hears so and is joined,
/// and the front end and watched-frame hooks the test set are cleared.
inline void run(const std::vector<const char*>& arguments, const User& user = {}) {
    std::vector<const char*> line{"qel"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    std::atomic<bool> ended{false};
    std::thread thread;
    // The test's input and screen reads, the user's and the hooks', share one
    // connection, opened before the program's window and closed after the
    // user is joined (see the class).
    const platform::xtest::Connection connection;
    // Also when the run throws: a thread left joinable would end the process.
    struct EndAndJoin {
        std::atomic<bool>& ended;
        std::thread& thread;
        ~EndAndJoin() {
            ended = true;
            if (thread.joinable()) thread.join();
            setFrontEndForTests(nullptr);
            setWatchedFrameHookForTests({});
        }
    } endAndJoin{ended, thread};
    if (user) thread = std::thread([&] { user(ended); });
    programMain(makeArgumentList(static_cast<int>(line.size()), line.data()));
}

}  // namespace programrun
