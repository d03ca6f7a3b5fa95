#pragma once
// Threads and processes. The program runs on one thread (the sound library's
// callbacks only mark flags), so this build keeps the facility as stubs:
// starting a thread is a fatal error, and every thread is the main thread.

#include <cstdint>

/// A worker thread that is never started in this build.
class Thread {
public:
    using Entry = void (*)(void* argument);

    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /// Fatal: "Threads not supported". Answers false when the fatal report returns.
    bool start(Entry entry, void* argument);
    /// Nothing to wait for; answers false.
    bool wait(std::uint32_t timeoutMs);
    /// Nothing to stop.
    void stop() {}
    bool isRunning() const { return false; }
    /// Answers 0.
    std::uint32_t id() const { return 0; }
};

/// The identity of the calling thread; 0 (there is only one).
std::uint32_t currentThreadId();
/// The identity of the thread that started the program; 0.
std::uint32_t mainThreadId();
/// The identity of the process; 0.
std::uint32_t currentProcessId();
/// Yields the processor; does nothing with a single thread.
inline void yieldThread() {}
