#pragma once
// Operating-system services the engine needs: debug output, the fatal box,
// the millisecond tick count, a cycle counter, sleeping and leaving the
// process. Tests replace the tick source, the cycle source and the exit hook.

#include <cstdint>
#include <functional>

namespace platform {

enum class Backend { Headless, Sdl };

/// The backend chosen for this run: QEL_BACKEND=sdl|headless, headless under CI.
Backend backend();

/// Writes a line of diagnostics to the debug channel (stderr).
void debugOutput(const char* text);

/// Shows a blocking error box where a display exists; otherwise nothing, as
/// the caller writes the text to the debug output itself.
void fatalBox(const char* title, const char* text);
/// The box the window library shows while a window is up (null: none); set by
/// the window backend, which this layer cannot name.
void setFatalBoxShower(void (*shower)(const char* title, const char* text));

/// The 32-bit millisecond tick count; it wraps after about 49.7 days.
std::uint32_t tickCount();
/// Replaces the tick source (null restores the real one).
void setTickSource(std::function<std::uint32_t()> source);

/// A free-running cycle counter for profiling.
std::uint64_t cycleCount();
/// Replaces the cycle source (null restores the real one).
void setCycleSource(std::function<std::uint64_t()> source);

void sleepMs(std::uint32_t ms);
/// Replaces what sleepMs does (tests with a hand-driven tick source advance
/// it here); null restores the real sleep.
void setSleepHook(std::function<void(std::uint32_t)> hook);

/// Ends the process at once with the given code, through the exit hook.
[[noreturn]] void exitProcess(int code);
/// Replaces what exitProcess does; the hook must not return (it may throw).
/// Null restores the real exit.
void setExitHook(std::function<void(int)> hook);

/// From now on SIGTERM and SIGHUP ask the program to end as Exit does rather
/// than on the spot (a third one while two wait does end it at once: the
/// program is not listening); SIGXFSZ is ignored, so a write past the file
/// size limit fails instead of ending the program.
void installCloseSignals();

enum class CloseRequest {
    None,
    /// SIGTERM or SIGHUP: end the program as Exit does, settings written.
    EndProgram,
};
/// What the signals since the last call ask; the request is taken.
CloseRequest takeCloseRequest();
/// Whether a signal asked the program to close since the last call; the request is taken.
bool takeCloseSignal();
/// Forgets every request, taken or waiting.
void resetCloseRequestsForTests();

/// The exit code of a fatal report.
inline constexpr int kFatalExitCode = 3;

}  // namespace platform
