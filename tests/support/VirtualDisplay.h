#pragma once
// A private X server (Xvfb) for smoke tests of the real window backend: it
// picks a free display number itself, listens on no network port, and is
// ended when the object goes. The tests never touch the machine's own
// display: DISPLAY points at this server while it lives. When it goes, the
// window settings of the environment (DISPLAY, the SDL video driver and
// QEL_BACKEND, which smoke tests switch to "sdl") are as they were before it,
// so the next test of the same process does not reach a server that is gone.
// The server is also ended when the thread that made it ends, so a test that
// crashes or is killed leaves none behind.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class VirtualDisplay {
public:
    /// Starts Xvfb and waits at most a few seconds for it to accept clients.
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /// The server runs and DISPLAY names it.
    bool running() const { return pid_ > 0 && !name_.empty(); }
    /// Why it does not run (no Xvfb binary, a failed start).
    const std::string& problem() const { return problem_; }
    const std::string& name() const { return name_; }
    /// The server's process (-1: none).
    pid_t serverPid() const { return pid_; }

private:
    void stop();
    void restoreEnvironment();

    /// Each variable the display changes, with its value before (none: unset).
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
    pid_t pid_ = -1;
    std::string name_;
    std::string problem_;
};

/// While it lives, blocks this thread allocates are not reported as leaks:
/// for the system libraries a real window loads (keep our own code's leak
/// checks in the headless tests).
class SystemLibraryLeaksIgnored {
public:
    SystemLibraryLeaksIgnored();
    ~SystemLibraryLeaksIgnored();
    SystemLibraryLeaksIgnored(const SystemLibraryLeaksIgnored&) = delete;
    SystemLibraryLeaksIgnored& operator=(const SystemLibraryLeaksIgnored&) = delete;
};

}  // namespace testsupport
