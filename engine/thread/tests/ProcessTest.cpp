/*
 * Pins the behaviour of the thread stubs. FatalThrows turns the fatal report into an exception, so
 * the test can read the reported line and then check that the thread object is still idle.
 */
#include <gtest/gtest.h>

#include "engine/thread/Process.h"
#include "tests/support/FatalThrows.h"

namespace {

// Writes through the argument given to start, so an entry that did run would show in the caller's
// flag.
void neverRuns(void* ran) { *static_cast<bool*>(ran) = true; }

TEST(ThreadTest, startingAThreadIsFatalAndRunsNothing) {
    testsupport::FatalThrows fatal;
    Thread thread;
    bool ran = false;
    try {
        thread.start(&neverRuns, &ran);
        FAIL() << "no fatal report";
    } catch (const testsupport::FatalError& error) {
        EXPECT_EQ(error.line(), "thread/process(18): **fatal error**: Threads not supported\n");
    }
    EXPECT_FALSE(ran);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_FALSE(thread.wait(100));
    EXPECT_EQ(thread.id(), 0u);
}

TEST(ThreadTest, everyIdentityQueryAnswersZero) {
    EXPECT_EQ(currentThreadId(), 0u);
    EXPECT_EQ(mainThreadId(), 0u);
    EXPECT_EQ(currentThreadId(), mainThreadId()) << "profiling charges only when these agree";
    EXPECT_EQ(currentProcessId(), 0u);
}

}  // namespace
