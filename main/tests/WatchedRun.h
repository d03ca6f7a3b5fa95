#pragma once
// A mission played in the real window while a test's user acts on its own
// thread: the mission smoke tests share the run and its tidying up.

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/gui/screens/WGameMain.h"
#include "main/ProgramMain.h"
#include "main_menu/WatchedMission.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "platform/window/XTestInput.h"

namespace watchedrun {

/// The user's part: acts until it returns (the flag says the program has ended).
using User = std::function<void(const std::atomic<bool>& ended)>;

/// Waits until `ready` or about 150 s, with the pointer moved to (x, y) first when given.
inline User waitFor(const std::atomic<bool>& ready, int x = -1, int y = -1) {
    return [&ready, x, y](const std::atomic<bool>& ended) {
        if (x >= 0) platform::xtest::movePointer(x, y);
        for (int wait = 0; wait < 3000 && !ended && !ready; ++wait) platform::sleepMs(50);
    };
}

/// Plays `mission` with `search` as the data path (the frame hook the test
/// set looks on) while `user` acts; then presses Escape until the program
/// has ended, and clears the hook, the quit question and the window backend.
inline void playMission(const std::string& search, const char* mission, const char* ticks, const User& user) {
    WGameMain::quitQuestion() = [](WWindow*) { return 1; };
    std::atomic<bool> ended{false};
    std::thread thread([&] {
        user(ended);
        for (int attempt = 0; attempt < 100 && !ended; ++attempt) {
            platform::xtest::pressKey(0xFF1B);
            platform::sleepMs(200);
        }
    });
    const std::vector<String> arguments = makeArgumentList(
        8, std::vector<const char*>{"qel", "-path", search.c_str(), "-nosound", "-mission", mission, "-ticks", ticks}
               .data());
    programMain(arguments);
    ended = true;
    thread.join();
    setWatchedFrameHookForTests({});
    WGameMain::quitQuestion() = nullptr;
    platform::resetWindowBackendForTests();
}

}  // namespace watchedrun
