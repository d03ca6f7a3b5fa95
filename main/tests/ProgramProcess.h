#pragma once
// The program (or any test program) in a process of its own, headless, with
// the test's folder as its working folder and drive C; what it prints goes
// to a file there. Killed by its id when the test leaves it running.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/Os.h"

extern char** environ;

namespace programprocess {

class Process {
public:
    Process(const std::filesystem::path& folder, const std::string& name, std::vector<std::string> line)
        : output_(folder / (name + ".out")) {
        std::vector<std::string> environment{"QEL_BACKEND=headless", "QEL_DRIVE_C=" + folder.string()};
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
    /// The wait status once the process ended, within the seconds given; -1 when it did not.
    int end(int seconds = 120) {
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
    std::filesystem::path output_;
    pid_t pid_ = 0;
};

}  // namespace programprocess
