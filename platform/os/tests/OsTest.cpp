/*
 * Exercises the replaceable tick, cycle and exit hooks and the close signals of the OS layer.
 * Those hooks and the signal state are shared by the whole process, so the tests that change them
 * put the defaults back for whichever test runs next.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <vector>

#include "platform/os/Os.h"

namespace {

// Thrown from the exit hook: if the hook returned, exitProcess would go on to end the test
// process.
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
    // Unsigned subtraction holds across the wrap: from 0xFFFFFFFF to 1 gives 2.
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

TEST(OsTest, aTerminationRequestOrALogoutEndsTheProgramAndIsTakenOnce) {
    using platform::CloseRequest;
    // rounds and taken match by index, with one take after each round.
    struct Case {
        const char* name;
        std::vector<std::vector<int>> rounds;  ///< signals raised before each take
        std::vector<CloseRequest> taken;
    };
    const Case cases[] = {
        {"none", {{}}, {CloseRequest::None}},
        {"one request", {{SIGTERM}, {}}, {CloseRequest::EndProgram, CloseRequest::None}},
        {"a request after one was taken",
         {{SIGTERM}, {SIGTERM}},
         {CloseRequest::EndProgram, CloseRequest::EndProgram}},
        {"two before any was taken", {{SIGTERM, SIGTERM}}, {CloseRequest::EndProgram}},
        {"a logout", {{SIGHUP}}, {CloseRequest::EndProgram}},
    };
    // Must come before the first raise, since the default action of SIGTERM would end the test
    // process.
    platform::installCloseSignals();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::resetCloseRequestsForTests();
        std::vector<CloseRequest> taken;
        for (const std::vector<int>& round : c.rounds) {
            for (const int signal : round) ASSERT_EQ(::raise(signal), 0) << "the process goes on";
            taken.push_back(platform::takeCloseRequest());
        }
        EXPECT_EQ(taken, c.taken);
    }
    platform::resetCloseRequestsForTests();
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
}

TEST(OsDeathTest, realExitEndsTheProcessWithTheCode) {
    // The exit runs in a child process; the literal 3 pins the value of kFatalExitCode.
    EXPECT_EXIT(platform::exitProcess(platform::kFatalExitCode), testing::ExitedWithCode(3), "");
}

}  // namespace
