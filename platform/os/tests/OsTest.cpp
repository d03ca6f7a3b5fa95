#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/os/Os.h"

namespace {

struct ExitCalled {
    int code;
};

TEST(OsTest, tickSourceIsReplaceableAndRestored) {
    platform::setTickSource([] { return 0xFFFFFFF0u; });
    EXPECT_EQ(platform::tickCount(), 0xFFFFFFF0u);
    platform::setTickSource(nullptr);
    const std::uint32_t a = platform::tickCount();
    platform::sleepMs(2);
    const std::uint32_t b = platform::tickCount();
    EXPECT_GE(static_cast<std::uint32_t>(b - a), 1u);
}

TEST(OsTest, cycleSourceIsReplaceable) {
    platform::setCycleSource([] { return std::uint64_t{42}; });
    EXPECT_EQ(platform::cycleCount(), 42u);
    platform::setCycleSource(nullptr);
    EXPECT_NE(platform::cycleCount(), 0u);
}

TEST(OsTest, exitHookSeesTheCode) {
    platform::setExitHook([](int code) { throw ExitCalled{code}; });
    try {
        platform::exitProcess(7);
    } catch (const ExitCalled& e) {
        EXPECT_EQ(e.code, 7);
    }
    platform::setExitHook(nullptr);
}

TEST(OsDeathTest, realExitEndsTheProcessWithTheCode) {
    EXPECT_EXIT(platform::exitProcess(platform::kFatalExitCode), testing::ExitedWithCode(3), "");
}

}  // namespace
