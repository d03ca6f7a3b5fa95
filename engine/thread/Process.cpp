/*
 * Stubs for a program with one thread: starting another is a fatal error, and the remaining calls
 * answer at once.
 */
#include "engine/thread/Process.h"

#include "engine/report/ErrorReporter.h"

bool Thread::start(Entry, void*) {
    reportFatal("thread/process", 18, "Threads not supported");
    return false;
}

bool Thread::wait(std::uint32_t) { return false; }

std::uint32_t currentThreadId() { return 0; }

std::uint32_t mainThreadId() { return 0; }

std::uint32_t currentProcessId() { return 0; }
