#pragma once
// Warnings and fatal errors. A reporter formats "<source>(<line>): ..." and
// hands the finished line to its callback. The source is the reporting
// module's path (for example "memory/uniform_heap"), not __FILE__, so lines
// read the same in every build.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#define QEL_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))

class ErrorReporter {
public:
    /// Receives the finished line; its answer becomes the report's answer.
    using Callback = int (*)(const char* line);

    /// The longest message and the longest finished line, in characters.
    static constexpr std::size_t kMaxTextLength = 999;

    static constexpr const char* kWarningFormat = "%s(%ld): warning: %s\n";
    static constexpr const char* kFatalFormat = "%s(%ld): **fatal error**: %s\n";

    constexpr ErrorReporter(Callback callback, const char* format) : callback_(callback), format_(format) {}
    ErrorReporter(const ErrorReporter&) = delete;
    ErrorReporter& operator=(const ErrorReporter&) = delete;

    static ErrorReporter& warningReporter();
    static ErrorReporter& fatalReporter();
    /// The reporter the last report selected.
    static ErrorReporter& current();

    /// Formats the message and delivers it through the current reporter with
    /// the source and line stored in it; answers the callback's answer, or 0
    /// when the reporter has no callback.
    static int report(const char* format, ...) QEL_PRINTF_FORMAT(1, 2);
    static int reportV(const char* format, va_list arguments) QEL_PRINTF_FORMAT(1, 0);

    /// Selects the reporter, stores the source and line in it, then reports.
    static int reportAt(ErrorReporter& reporter, const char* sourceFile, long line, const char* format, ...)
        QEL_PRINTF_FORMAT(4, 5);
    static int reportAtV(ErrorReporter& reporter, const char* sourceFile, long line, const char* format,
                         va_list arguments) QEL_PRINTF_FORMAT(4, 0);

    Callback callback() const { return callback_; }
    /// Installs a callback (null: reports answer 0 and go nowhere); answers the previous one.
    Callback setCallback(Callback callback);
    const char* format() const { return format_; }
    const char* sourceFile() const { return sourceFile_; }
    std::int32_t line() const { return line_; }

    /// The callbacks the program starts with: warnings go to the log stream;
    /// a fatal error goes to the log stream and ends the process.
    static int defaultWarningCallback(const char* line);
    static int defaultFatalCallback(const char* line);

    /// Lets the default fatal callback act again after it has been entered.
    static void resetFatalReentryForTests();

private:
    Callback callback_;
    const char* format_;
    const char* sourceFile_ = "";
    std::int32_t line_ = 0;

    friend void installDefaultReporters();
};

/// Restores both reporters' formats and default callbacks.
void installDefaultReporters();

/// Reports a warning from the given module path and line.
int reportWarning(const char* sourceFile, long line, const char* format, ...) QEL_PRINTF_FORMAT(3, 4);

/// Reports a fatal error from the given module path and line. With the
/// default callback this does not return; an installed callback may answer.
int reportFatal(const char* sourceFile, long line, const char* format, ...) QEL_PRINTF_FORMAT(3, 4);
