#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/os/Os.h"

namespace platform {
namespace {

std::function<std::uint32_t()>& tickSource() {
    static std::function<std::uint32_t()> source;
    return source;
}

std::function<std::uint64_t()>& cycleSource() {
    static std::function<std::uint64_t()> source;
    return source;
}

std::function<void(std::uint32_t)>& sleepHook() {
    static std::function<void(std::uint32_t)> hook;
    return hook;
}

std::function<void(int)>& exitHook() {
    static std::function<void(int)> hook;
    return hook;
}

std::uint64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

}  // namespace

void debugOutput(const char* text) {
    if (text == nullptr) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

namespace {

std::atomic<void (*)(const char*, const char*)>& fatalBoxShower() {
    static std::atomic<void (*)(const char*, const char*)> shower{nullptr};
    return shower;
}

}  // namespace

void fatalBox(const char* title, const char* text) {
    // Without a window the fatal path's copy on the debug output is all a
    // player sees; a second copy there would only repeat it.
    if (auto* shower = fatalBoxShower().load()) shower(title != nullptr ? title : "", text != nullptr ? text : "");
}

void setFatalBoxShower(void (*shower)(const char* title, const char* text)) { fatalBoxShower().store(shower); }

std::uint32_t tickCount() {
    if (tickSource()) return tickSource()();
    return static_cast<std::uint32_t>(monotonicNs() / 1000000ull);
}

void setTickSource(std::function<std::uint32_t()> source) { tickSource() = std::move(source); }

std::uint64_t cycleCount() {
    if (cycleSource()) return cycleSource()();
#if defined(__x86_64__)
    return __builtin_ia32_rdtsc();
#else
    return monotonicNs();
#endif
}

void setCycleSource(std::function<std::uint64_t()> source) { cycleSource() = std::move(source); }

void sleepMs(std::uint32_t ms) {
    if (sleepHook()) {
        sleepHook()(ms);
        return;
    }
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void setSleepHook(std::function<void(std::uint32_t)> hook) { sleepHook() = std::move(hook); }

void exitProcess(int code) {
    if (exitHook()) {
        exitHook()(code);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

void setExitHook(std::function<void(int)> hook) { exitHook() = std::move(hook); }

namespace {

volatile sig_atomic_t closeSignalled = 0;

void askToClose(int signal) {
    if (closeSignalled >= 2) {
        // Asked three times: the program is not listening, so the signal does what it always did.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    closeSignalled = closeSignalled + 1;
}

}  // namespace

void installCloseSignals() {
    struct sigaction action {};
    action.sa_handler = askToClose;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    ::signal(SIGXFSZ, SIG_IGN);
}

CloseRequest takeCloseRequest() {
    if (closeSignalled == 0) return CloseRequest::None;
    // Whoever sends it means the program, not the screen in front: a
    // campaign mission would only go back to the title menu.
    closeSignalled = 0;
    return CloseRequest::EndProgram;
}

bool takeCloseSignal() { return takeCloseRequest() != CloseRequest::None; }

void resetCloseRequestsForTests() {
    closeSignalled = 0;
}

}  // namespace platform
