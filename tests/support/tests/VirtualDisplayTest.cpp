// Smoke tests share a process with the tests after them: a private X server
// must leave the environment as it found it, or a later test would open its
// window on a server that is gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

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

}  // namespace
