#pragma once
// What a test that opens a real SDL window needs around it: a private X
// server, the SDL backend (whatever the environment would choose), dummy
// audio; on leaving, the window backend is chosen afresh, so the next test of
// the process does not keep a window of a server that is gone. The test links
// the window platform.

#include <optional>
#include <string>

#include "platform/window/Window.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/VirtualDisplay.h"

namespace realwindow {

class Session {
public:
    /// Clear: CI is unset, so a front end that CI would end by itself waits for
    /// the test; Keep: an application driven frame by frame leaves it as it is.
    enum class Ci { Clear, Keep };

    /// Starts the server (1024 x 768, no window manager); skip the test when
    /// `running()` is false.
    explicit Session(Ci ci = Ci::Clear) {
        if (!display_.running()) return;
        backend_.emplace("QEL_BACKEND", "sdl");
        if (ci == Ci::Clear) ci_.emplace("CI", nullptr);
        audio_.emplace("SDL_AUDIODRIVER", "dummy");
        platform::resetWindowBackendForTests();
    }
    ~Session() {
        if (display_.running()) platform::resetWindowBackendForTests();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool running() const { return display_.running(); }
    const std::string& problem() const { return display_.problem(); }

private:
    // Declared first, so it still covers the display's and SDL's last frees.
    testsupport::SystemLibraryLeaksIgnored systemLeaks_;
    testsupport::VirtualDisplay display_;
    std::optional<testsupport::EnvironmentScope> backend_, ci_, audio_;
};

}  // namespace realwindow
