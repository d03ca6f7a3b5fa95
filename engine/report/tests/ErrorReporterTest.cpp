/*
 * Follows reports from reportWarning and reportFatal through formatting and callback down to the
 * log stream and the process exit. The tests step in at different depths: some replace or capture
 * the callback, others keep the default one and replace the log writer and the exit hook below it.
 * All of these are process-wide, so the fixture resets callbacks, formats, re-entry flag and exit
 * hook, while the log writer is put back by whoever replaced it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "engine/report/ErrorReporter.h"
#include "engine/report/LogStream.h"
#include "platform/os/Os.h"
#include "tests/support/FatalThrows.h"
#include "tests/support/WarningCapture.h"

namespace {

// Thrown by the exit hook instead of ending the process. It also carries control out of
// defaultFatalCallback, which has no return after its exit call.
struct ExitCalled {
    int code;
};

// Collects what reaches the log stream and restores the real stream after.
class LogStreamCapture {
public:
    // The writer keeps a pointer to this object, so it must be replaced before the object goes;
    // the destructor does that while text_ still exists.
    LogStreamCapture() : previous_(setLogStreamWriter([this](const char* text) { text_ += text; })) {}
    ~LogStreamCapture() { setLogStreamWriter(previous_); }
    const std::string& text() const { return text_; }

private:
    // Declared before previous_ so that it is already constructed when the writer that appends to
    // it is installed.
    std::string text_;
    LogStreamWriter previous_;
};

class ErrorReporterTest : public testing::Test {
protected:
    void SetUp() override {
        installDefaultReporters();
        ErrorReporter::resetFatalReentryForTests();
    }
    void TearDown() override {
        installDefaultReporters();
        ErrorReporter::resetFatalReentryForTests();
        // One test's hook refers to a local counter, so it must not stay installed once the test
        // body has ended.
        platform::setExitHook(nullptr);
    }
};

TEST_F(ErrorReporterTest, warningAndFatalLinesNameSourceAndLine) {
    testsupport::WarningCapture warnings;
    reportWarning("a", 3, "x");
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_EQ(warnings.lines()[0], "a(3): warning: x\n");

    testsupport::FatalThrows fatals;
    try {
        reportFatal("a", 3, "x");
        FAIL() << "the fatal report returned";
    } catch (const testsupport::FatalError& error) {
        EXPECT_EQ(error.line(), "a(3): **fatal error**: x\n");
    }
}

TEST_F(ErrorReporterTest, messageArgumentsAreFormattedPrintfStyle) {
    testsupport::WarningCapture warnings;
    reportWarning("memory/uniform_heap", 71, "%s has %d items", "pool", 12);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_EQ(warnings.lines()[0], "memory/uniform_heap(71): warning: pool has 12 items\n");
}

TEST_F(ErrorReporterTest, messagesWriteNumbersAndPointersInTheProgramsForms) {
    testsupport::WarningCapture warnings;
    // A const void* is what %p requires; a bare nullptr would not match the format check.
    const void* none = nullptr;
    reportWarning("file/zip", 9, "%g bytes at %p", 2e6, none);
    ASSERT_EQ(warnings.count(), 1u);
    // The exponent has three digits and the null pointer eight hex digits, where glibc's printf
    // would give 2e+06 and (nil).
    EXPECT_EQ(warnings.lines()[0], "file/zip(9): warning: 2e+006 bytes at 0x00000000\n");
}

TEST_F(ErrorReporterTest, reportAtSelectsTheReporterAndStoresSourceAndLine) {
    testsupport::WarningCapture warnings;
    // The negative line number shows that the value is stored and printed signed.
    ErrorReporter::reportAt(ErrorReporter::warningReporter(), "std_app", -12, "y");
    EXPECT_EQ(&ErrorReporter::current(), &ErrorReporter::warningReporter());
    EXPECT_STREQ(ErrorReporter::warningReporter().sourceFile(), "std_app");
    EXPECT_EQ(ErrorReporter::warningReporter().line(), -12);

    // report() alone goes through the reporter selected last, with its source and line.
    ErrorReporter::report("z%d", 1);
    ASSERT_EQ(warnings.count(), 2u);
    EXPECT_EQ(warnings.lines()[0], "std_app(-12): warning: y\n");
    EXPECT_EQ(warnings.lines()[1], "std_app(-12): warning: z1\n");
}

TEST_F(ErrorReporterTest, longMessageAndLineAreCutAt999Characters) {
    testsupport::WarningCapture warnings;
    const std::string message(2000, 'm');
    reportWarning("src", 7, "%s", message.c_str());
    ASSERT_EQ(warnings.count(), 1u);
    const std::string& line = warnings.lines()[0];
    // The prefix takes 17 characters, so 982 of the 2000 remain, and the format's closing newline
    // is cut off too.
    EXPECT_EQ(line.size(), 999u);
    const std::string prefix = "src(7): warning: ";
    EXPECT_EQ(line.substr(0, prefix.size()), prefix);
    EXPECT_EQ(line.substr(prefix.size()), std::string(999 - prefix.size(), 'm'));
}

TEST_F(ErrorReporterTest, messageCutAt999BeforeTheLineIsBuilt) {
    // An empty source keeps the line short enough to show the message cut alone.
    ErrorReporter::warningReporter().setCallback(nullptr);
    // Static because the callback is a plain function pointer: a lambda that captured a local
    // could not convert to one.
    static std::string seen;
    ErrorReporter::fatalReporter().setCallback([](const char* line) {
        seen = line;
        return 0;
    });
    std::string message(998, 'a');
    message += "bc";  // 1000 characters: the 'c' falls beyond the cut
    reportFatal("", 0, "%s", message.c_str());
    const std::string prefix = "(0): **fatal error**: ";
    ASSERT_EQ(seen.size(), 999u);
    EXPECT_EQ(seen.substr(0, prefix.size()), prefix);
    // The prefix takes 22 characters, which leaves 977 for the message, so the line ends within
    // the run of 998.
    EXPECT_EQ(seen.back(), 'a');
}

TEST_F(ErrorReporterTest, answerIsTheCallbacksAnswerOrZeroWithoutCallback) {
    {
        testsupport::WarningCapture warnings;
        warnings.setAnswer(42);
        EXPECT_EQ(reportWarning("a", 1, "x"), 42);
    }
    ErrorReporter::warningReporter().setCallback(nullptr);
    EXPECT_EQ(reportWarning("a", 1, "x"), 0);
}

// A failed write is often warned before its caller reads errno to say why:
// a warning whose writing touches errno must not change the reason shown.
TEST_F(ErrorReporterTest, aWarningLeavesErrnoAsTheFailureLeftIt) {
    const ErrorReporter::Callback before = ErrorReporter::warningReporter().setCallback([](const char*) {
        errno = EBADF;
        return 0;
    });
    // Set right before the report, as a failed call would leave it. The callback then overwrites
    // it with EBADF, and reportV has to put EACCES back.
    errno = EACCES;
    reportWarning("a", 1, "Could not write %s", "x");
    EXPECT_EQ(errno, EACCES);
    ErrorReporter::warningReporter().setCallback(before);
}

TEST_F(ErrorReporterTest, captureRestoresThePreviousCallback) {
    const ErrorReporter::Callback before = ErrorReporter::warningReporter().callback();
    {
        testsupport::WarningCapture outer;
        {
            testsupport::WarningCapture inner;
            reportWarning("a", 1, "inner");
            EXPECT_EQ(inner.count(), 1u);
        }
        reportWarning("a", 2, "outer");
        // A count of one shows both that the inner capture kept its warning to itself and that its
        // end gave the callback back to the outer one.
        ASSERT_EQ(outer.count(), 1u);
        EXPECT_TRUE(outer.contains("outer"));
    }
    EXPECT_EQ(ErrorReporter::warningReporter().callback(), before);
}

TEST_F(ErrorReporterTest, defaultWarningWritesTheLineToTheLogStreamAndAnswersZero) {
    LogStreamCapture log;
    EXPECT_EQ(reportWarning("file/x", 10, "hello"), 0);
    EXPECT_EQ(log.text(), "file/x(10): warning: hello\n");
}

TEST_F(ErrorReporterTest, defaultFatalWritesTheLineThenExitsWithCode3) {
    LogStreamCapture log;
    // The hook throws, so the FAIL below is reached only if the fatal report comes back.
    platform::setExitHook([](int code) { throw ExitCalled{code}; });
    try {
        reportFatal("main", 5, "boom");
        FAIL() << "the fatal report returned";
    } catch (const ExitCalled& exit) {
        EXPECT_EQ(exit.code, 3);
    }
    EXPECT_EQ(log.text(), "main(5): **fatal error**: boom\n");
}

TEST_F(ErrorReporterTest, fatalReentryAnswersOneWithoutWritingOrExiting) {
    LogStreamCapture log;
    int exits = 0;
    platform::setExitHook([&exits](int code) {
        ++exits;
        throw ExitCalled{code};
    });
    EXPECT_THROW(reportFatal("main", 5, "first"), ExitCalled);
    // The exception from the first report left the re-entry flag set, so this one answers 1 before
    // it reaches the log or the exit hook.
    EXPECT_EQ(reportFatal("main", 6, "second"), 1);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(log.text(), "main(5): **fatal error**: first\n");

    ErrorReporter::resetFatalReentryForTests();
    // With the flag cleared the callback acts in full again, and the exit count goes from 1 to 2.
    EXPECT_THROW(reportFatal("main", 7, "third"), ExitCalled);
    EXPECT_EQ(exits, 2);
}

TEST_F(ErrorReporterTest, installDefaultReportersRestoresCallbacksAndFormats) {
    ErrorReporter::warningReporter().setCallback(nullptr);
    ErrorReporter::fatalReporter().setCallback(nullptr);
    installDefaultReporters();
    EXPECT_EQ(ErrorReporter::warningReporter().callback(), &ErrorReporter::defaultWarningCallback);
    EXPECT_EQ(ErrorReporter::fatalReporter().callback(), &ErrorReporter::defaultFatalCallback);
    // Spelled out rather than compared with the constants, so that a changed format constant fails
    // here.
    EXPECT_STREQ(ErrorReporter::warningReporter().format(), "%s(%ld): warning: %s\n");
    EXPECT_STREQ(ErrorReporter::fatalReporter().format(), "%s(%ld): **fatal error**: %s\n");
}

// Runs without the fixture and so prepares the reporters itself. The hook is removed because the
// process really has to exit; EXPECT_EXIT runs the statement in a child process, so the flag it
// sets does not reach later tests.
TEST(ErrorReporterDeathTest, defaultFatalEndsTheProcessWithCode3) {
    installDefaultReporters();
    ErrorReporter::resetFatalReentryForTests();
    platform::setExitHook(nullptr);
    EXPECT_EXIT(reportFatal("main", 9, "dead"), testing::ExitedWithCode(3), "");
}

TEST(LogStreamTest, writerIsReplaceableAndEmptyRestoresStandardOutput) {
    std::string seen;
    LogStreamWriter previous = setLogStreamWriter([&seen](const char* text) { seen += text; });
    logStreamWrite("one ");
    // Null must be stopped before the writer is called, since appending a null pointer to a
    // std::string is undefined.
    logStreamWrite(nullptr);
    logStreamWrite("two");
    EXPECT_EQ(seen, "one two");
    // The check below relies on no writer having been installed before this test, so that previous
    // is empty.
    setLogStreamWriter(previous);

    testing::internal::CaptureStdout();
    logStreamWrite("to stdout\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");
    EXPECT_EQ(seen, "one two");
}

}  // namespace
