#include "tests/support/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace testsupport {

namespace {

/// The Xvfb binary on the usual paths, else empty.
std::string findXvfb() {
    for (const char* path : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"}) {
        if (access(path, X_OK) == 0) return path;
    }
    return std::string();
}

constexpr int kStartMs = 10000;
constexpr int kDisplayFd = 3;

}  // namespace

VirtualDisplay::VirtualDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "QEL_BACKEND", "SDL_RENDER_DRIVER",
                             "SDL_FRAMEBUFFER_ACCELERATION"}) {
        const char* value = std::getenv(name);
        savedEnvironment_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    const std::string binary = findXvfb();
    if (binary.empty()) {
        problem_ = "no Xvfb binary";
        return;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        problem_ = "pipe failed";
        return;
    }
    std::vector<std::string> args = {binary,      "-displayfd", std::to_string(kDisplayFd),
                                     "-screen",   "0",          "1024x768x24",
                                     "-nolisten", "tcp",        "-noreset"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // A plain fork, so the server can be told to end with this thread: a
    // test process that crashes or is killed leaves no server behind.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // Only calls that are safe between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        if (fds[1] == kDisplayFd) {
            fcntl(kDisplayFd, F_SETFD, 0);
        } else if (dup2(fds[1], kDisplayFd) < 0) {
            _exit(127);
        }
        for (int fd = 0; fd <= 2; ++fd) {
            const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (null >= 0 && null != fd) {
                dup2(null, fd);
                close(null);
            }
        }
        // Nothing else of the test's: a server holding a runner's pipe would
        // keep the runner waiting for its output to end.
        if (close_range(kDisplayFd + 1, ~0U, 0) != 0) {
            for (int fd = kDisplayFd + 1; fd < 4096; ++fd) close(fd);
        }
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
        pid_ = -1;
        close(fds[0]);
        problem_ = "cannot start Xvfb";
        return;
    }

    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fds[0], POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        char buffer[32];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        number.append(buffer, static_cast<std::size_t>(got));
        if (number.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    if (number.empty()) {
        problem_ = "Xvfb did not report a display";
        stop();
        return;
    }
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // SDL's own software renderer and X11 framebuffer rather than OpenGL,
    // which under Xvfb is Mesa's software one anyway: Mesa's driver, unloaded
    // when the window goes, leaves thread-local blocks behind on which
    // LeakSanitizer's check at exit crashes now and then. The window and its
    // pixels are the same.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
}

VirtualDisplay::~VirtualDisplay() {
    stop();
    restoreEnvironment();
}

void VirtualDisplay::restoreEnvironment() {
    for (const auto& [name, value] : savedEnvironment_) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}

void VirtualDisplay::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < 50; ++waited) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace testsupport

// Present only in sanitizer builds.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace testsupport {

// The X, GL and desktop-bus libraries keep blocks for the life of the
// process, some in modules they unload again, where no suppression can
// name them.
SystemLibraryLeaksIgnored::SystemLibraryLeaksIgnored() {
    if (__lsan_disable != nullptr) __lsan_disable();
}

SystemLibraryLeaksIgnored::~SystemLibraryLeaksIgnored() {
    if (__lsan_enable != nullptr) __lsan_enable();
}

}  // namespace testsupport
