/*
 * Turns a printf-style message into one finished line and hands it to the callback of the warning
 * or the fatal record. The calls that name a source and line end in reportAtV, which selects a
 * record and stores both in it; reportV then formats in two passes, first the message, then the
 * line around it. A bare report skips the selection and reuses what the last one left. The
 * records, the current pointer and the re-entry flag are process-wide.
 */
#include "engine/report/ErrorReporter.h"

#include <cerrno>
#include <cstdio>

#include "engine/report/LogStream.h"
#include "engine/string/TextFormat.h"
#include "platform/os/Os.h"

namespace {

// Constant-initialised so that a report made while other objects are still
// being constructed already has its format and callback.
constinit ErrorReporter warningRecord{&ErrorReporter::defaultWarningCallback, ErrorReporter::kWarningFormat};
constinit ErrorReporter fatalRecord{&ErrorReporter::defaultFatalCallback, ErrorReporter::kFatalFormat};
constinit ErrorReporter* currentRecord = &warningRecord;
constinit bool fatalEntered = false;

constexpr std::size_t kBufferSize = ErrorReporter::kMaxTextLength + 1;

// The attribute needs a declaration of its own because GCC rejects it after the declarator of a
// definition. The 0 marks a va_list, so only the format string is checked.
void formatInto(char (&buffer)[kBufferSize], const char* format, va_list arguments) QEL_PRINTF_FORMAT(2, 0);

void formatInto(char (&buffer)[kBufferSize], const char* format, va_list arguments) {
    // A null format or a failed one leaves an empty message; the line is still delivered with its
    // source and line number.
    buffer[0] = '\0';
    if (format == nullptr) return;
    if (textformat::formatText(buffer, kBufferSize, format, arguments) < 0) buffer[0] = '\0';
}

int formatLine(char (&buffer)[kBufferSize], const char* format, ...) QEL_PRINTF_FORMAT(2, 3);

int formatLine(char (&buffer)[kBufferSize], const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int produced = textformat::formatText(buffer, kBufferSize, format, arguments);
    va_end(arguments);
    return produced;
}

}  // namespace

ErrorReporter& ErrorReporter::warningReporter() { return warningRecord; }
ErrorReporter& ErrorReporter::fatalReporter() { return fatalRecord; }
ErrorReporter& ErrorReporter::current() { return *currentRecord; }

ErrorReporter::Callback ErrorReporter::setCallback(Callback callback) {
    Callback previous = callback_;
    callback_ = callback;
    return previous;
}

int ErrorReporter::report(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int answer = reportV(format, arguments);
    va_end(arguments);
    return answer;
}

int ErrorReporter::reportV(const char* format, va_list arguments) {
    ErrorReporter& reporter = *currentRecord;
    char message[kBufferSize];
    formatInto(message, format, arguments);

    char line[kBufferSize];
    line[0] = '\0';
    const char* lineFormat = reporter.format_ != nullptr ? reporter.format_ : "%s(%ld): %s\n";
    // The formats say %ld, so the 32-bit line must be widened before it goes through the variadic
    // call.
    const long lineNumber = reporter.line_;
    if (formatLine(line, lineFormat, reporter.sourceFile_, lineNumber, message) < 0) line[0] = '\0';
    if (reporter.callback_ == nullptr) return 0;
    // A failure is often warned before its caller reads errno to say why.
    const int reason = errno;
    const int answer = reporter.callback_(line);
    errno = reason;
    return answer;
}

int ErrorReporter::reportAt(ErrorReporter& reporter, const char* sourceFile, long line, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // A "..." list cannot be handed to another variadic function, so each such entry point goes on
    // through its va_list twin.
    const int answer = reportAtV(reporter, sourceFile, line, format, arguments);
    va_end(arguments);
    return answer;
}

int ErrorReporter::reportAtV(ErrorReporter& reporter, const char* sourceFile, long line, const char* format,
                             va_list arguments) {
    currentRecord = &reporter;
    // The line format prints this with %s, which must not receive null.
    reporter.sourceFile_ = sourceFile != nullptr ? sourceFile : "";
    reporter.line_ = static_cast<std::int32_t>(line);
    return reportV(format, arguments);
}

int ErrorReporter::defaultWarningCallback(const char* line) {
    logStreamWrite(line);
    return 0;
}

int ErrorReporter::defaultFatalCallback(const char* line) {
    // A fatal error raised while the first one is being written out must not
    // recurse; the first one ends the process.
    if (fatalEntered) return 1;
    // Set before the write, because the log writer may itself raise a fatal error. It stays set
    // until resetFatalReentryForTests, even when an exit hook throws.
    fatalEntered = true;
    logStreamWrite(line);
    // With a replaced writer logStreamWrite does not flush, so text still buffered on stdout is
    // pushed out here.
    std::fflush(stdout);
    platform::exitProcess(platform::kFatalExitCode);
}

void ErrorReporter::resetFatalReentryForTests() { fatalEntered = false; }

// Leaves the selected record, the stored sources and lines and fatalEntered untouched.
void installDefaultReporters() {
    fatalRecord.format_ = ErrorReporter::kFatalFormat;
    fatalRecord.callback_ = &ErrorReporter::defaultFatalCallback;
    warningRecord.format_ = ErrorReporter::kWarningFormat;
    warningRecord.callback_ = &ErrorReporter::defaultWarningCallback;
}

int reportWarning(const char* sourceFile, long line, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int answer = ErrorReporter::reportAtV(ErrorReporter::warningReporter(), sourceFile, line, format, arguments);
    va_end(arguments);
    return answer;
}

int reportFatal(const char* sourceFile, long line, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int answer = ErrorReporter::reportAtV(ErrorReporter::fatalReporter(), sourceFile, line, format, arguments);
    va_end(arguments);
    return answer;
}
