#pragma once
// Points a drive letter (C by default) at a fresh temporary folder for a
// test's scope, so "/c:/..." paths land there; the drive's previous mapping
// comes back afterwards. Also a scope that makes a folder the process's
// current folder.

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/TempDir.h"

namespace testsupport {

class TempDrive {
public:
    explicit TempDrive(char letter = 'C');
    ~TempDrive();
    TempDrive(const TempDrive&) = delete;
    TempDrive& operator=(const TempDrive&) = delete;

    /// The host folder the drive stands for.
    const std::filesystem::path& path() const { return folder_.path(); }
    char letter() const { return letter_; }
    /// Writes a file below the drive's folder, making its parent folders.
    void write(const std::string& relative, const std::string& bytes) const { folder_.write(relative, bytes); }
    std::string read(const std::string& relative) const { return folder_.read(relative); }
    bool exists(const std::string& relative) const { return std::filesystem::exists(path() / relative); }

private:
    TempDir folder_;
    char letter_;
    std::string variable_;
    std::optional<std::string> previous_;
};

/// Makes a folder the current folder for a scope; the previous one comes back.
class CurrentFolderScope {
public:
    explicit CurrentFolderScope(const std::filesystem::path& folder);
    ~CurrentFolderScope();
    CurrentFolderScope(const CurrentFolderScope&) = delete;
    CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace testsupport
