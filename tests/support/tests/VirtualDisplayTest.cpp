// Smoke tests share a process with the tests after them: a private X server
// must leave the environment as it found it, or a later test would open its
// window on a server that is gone.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"

namespace {

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

TEST(VirtualDisplayTest, theWindowSettingsAreAsBeforeOnceTheServerIsGone) {
    setenv("QEL_BACKEND", "headless", 1);
    setenv("DISPLAY", ":97", 1);
    unsetenv("SDL_VIDEODRIVER");
    {
        testsupport::VirtualDisplay server;
        if (!server.running()) GTEST_SKIP() << server.problem();
        EXPECT_EQ(environmentValue("DISPLAY"), server.name());
        // What a smoke test does to reach the real window backend.
        setenv("QEL_BACKEND", "sdl", 1);
    }
    EXPECT_EQ(environmentValue("QEL_BACKEND"), "headless");
    EXPECT_EQ(environmentValue("DISPLAY"), ":97");
    EXPECT_EQ(environmentValue("SDL_VIDEODRIVER"), std::nullopt);
    unsetenv("DISPLAY");
}

/// Whether the process has ended: gone, or a zombie its new parent has not reaped yet.
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, name, state;
    if (!(stat >> pidField >> name >> state)) return true;
    return state == "Z" || state == "X";
}

// A killed test process must not leave its server running.
TEST(VirtualDisplayTest, theServerEndsWhenTheTestProcessIsKilled) {
    {
        testsupport::VirtualDisplay probe;
        if (!probe.running()) GTEST_SKIP() << probe.problem();
    }
    // The child dies by the signal, so the folder stays the parent's to remove.
    const testsupport::TempDir folder;
    EXPECT_EXIT(
        {
            testsupport::VirtualDisplay server;
            folder.write("server", std::to_string(server.serverPid()));
            raise(SIGKILL);
        },
        testing::KilledBySignal(SIGKILL), "");
    const std::string told = folder.read("server");
    const pid_t server = told.empty() ? -1 : static_cast<pid_t>(std::stol(told));
    ASSERT_GT(server, 0) << "the killed process named no server";
    bool gone = false;
    for (int wait = 0; wait < 100 && !gone; ++wait) {
        gone = ended(server);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(gone) << "the server (process " << server << ") still runs";
    if (!gone) kill(server, SIGTERM);
}

}  // namespace
