#pragma once
// Runs one operation over every file of a folder with a given extension,
// optionally through its sub-folders, reporting progress to a Status and
// stopping when the user cancels. The paths are gathered first, in listing
// order (names sorted without regard to case); a sub-folder's contents come
// after every entry of the folder above it. Symbolic links are listed but
// never walked into.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/string/String.h"

class Status;

class FileProcessor {
public:
    /// Answers true to go on with the next file; may change the path it is given.
    using Operation = std::function<bool(String& path)>;

    /// No files; recursive unset.
    FileProcessor() = default;
    /// Gathers the list at once.
    FileProcessor(const String& folder, const String& extension, bool recursive);

    /// Clears the list and gathers the entries of the folder (through the file
    /// manager's devices) whose extension matches, then, when recursive, those
    /// of each sub-folder in turn. A folder that cannot be listed reports the
    /// warning "getFolder failed" and adds nothing.
    void gather(const String& folder, const String& extension, bool recursive);
    /// Calls the operation on each gathered path in order, with progress i + 1
    /// of n shown before each; stops when it answers false or the status says
    /// cancelled after a file.
    void process(const Operation& operation, Status& status);

    /// Whether the name's extension (after its last '.') is the given one,
    /// written without the dot, letter case aside; "*" matches every name.
    static bool matchesExtension(const String& name, const String& extension);

    const std::vector<String>& files() const { return files_; }
    bool recursive() const { return recursive_; }

private:
    bool recursive_ = false;
    std::vector<String> files_;
};
