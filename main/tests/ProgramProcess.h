#pragma once
// Programs the tests start in processes of their own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/Os.h"

extern char** environ;

namespace programprocess {

/// A program of its own (qel or netpeer) on the loopback, headless (or in a
/// window of the X server DISPLAY names), with the test's folder as its
/// working folder and drive C; what it prints goes to a file there. Ended by
/// its id when the test leaves it running.
class Process {
public:
    Process(const std::filesystem::path& folder, const std::string& name, std::vector<std::string> line,
            bool window = false)
        : output_(folder / (name + ".out")) {
        std::vector<std::string> environment{window ? "QEL_BACKEND=sdl" : "QEL_BACKEND=headless",
                                             "QEL_NET_BIND=127.0.0.1", "QEL_NET_PORT=0",
                                             "QEL_NET_DISCOVERY_PORT=0", "QEL_DRIVE_C=" + folder.string()};
        if (window) {
            // The desktop's message bus library keeps a buffer to the end of a
            // windowed process: not ours to free, so the leak check passes over it.
            const std::filesystem::path suppressions = folder / "leaks-outside-the-program.txt";
            std::ofstream(suppressions) << "leak:libdbus-1.so\n";
            environment.push_back("LSAN_OPTIONS=suppressions=" + suppressions.string());
        }
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            bool replaced = false;
            for (const std::string& own : environment)
                if (text.compare(0, own.find('=') + 1, own, 0, own.find('=') + 1) == 0) replaced = true;
            if (!replaced) environment.push_back(text);
        }
        std::vector<char*> argv;
        for (std::string& argument : line) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() {
        if (pid_ == 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ != 0; }
    std::string printed() const {
        std::ifstream in(output_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    /// The rest of the first printed line that starts with `start`, once it
    /// is printed (a minute at most); nothing when the process ended first.
    std::optional<std::string> await(const std::string& start) const {
        for (int wait = 0; wait < 1200; ++wait) {
            const std::string text = printed();
            const std::size_t at = text.find(start);
            const std::size_t end = at != std::string::npos ? text.find('\n', at) : std::string::npos;
            if (end != std::string::npos) return text.substr(at + start.size(), end - at - start.size());
            if (!running()) return std::nullopt;
            platform::sleepMs(50);
        }
        return std::nullopt;
    }
    void signal(int number) const { ::kill(pid_, number); }
    /// The wait status once the process ended, within the seconds given; -1 when it did not.
    int end(int seconds = 60) {
        for (int wait = 0; wait < seconds * 20; ++wait) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return status;
            }
            platform::sleepMs(50);
        }
        return -1;
    }

private:
    bool running() const { return ::waitpid(pid_, nullptr, WNOHANG) == 0; }
    std::filesystem::path output_;
    pid_t pid_ = 0;
};

}  // namespace programprocess
