/*
 * Sends each text to one process-wide writer, or to standard output while that writer is empty.
 */
#include "engine/report/LogStream.h"

#include <cstdio>
#include <utility>

namespace {

// Function-local so that reports made during static initialisation find it.
LogStreamWriter& currentWriter() {
    static LogStreamWriter writer;
    return writer;
}

}  // namespace

void logStreamWrite(const char* text) {
    if (text == nullptr) return;
    LogStreamWriter& writer = currentWriter();
    if (writer) {
        writer(text);
        return;
    }
    std::fputs(text, stdout);
    // Flushed at once, so the text is not lost if the process ends abruptly.
    std::fflush(stdout);
}

LogStreamWriter setLogStreamWriter(LogStreamWriter writer) { return std::exchange(currentWriter(), std::move(writer)); }
