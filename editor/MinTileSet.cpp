#include "editor/MinTileSet.h"

#include <string>

#include "engine/filemanager/FileManager.h"
#include "platform/fs/Fs.h"

namespace mintileset {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

/// The host path behind a path the file manager gave, or "" when none is known.
std::string hostPathOf(const String& managerPath) {
    const std::string path(managerPath.c_str(), managerPath.length());
    char letter = 0;
    std::string rest;
    if (platform::splitDrivePath(path, letter, rest)) {
        const platform::ResolvedPath resolved = platform::resolveDrivePath(path);
        return resolved.result == platform::ResolveResult::Refused ? std::string() : resolved.path;
    }
    return path;
}

/// The host path of the data tree's file; "" when no folder of the search path can hold it.
std::string treeHostPath(const String& name) {
    const String full = fileManager().fullPath(name);
    // Answered unchanged, the name was placed by no device.
    if (full == name) return std::string();
    return hostPathOf(full);
}

}  // namespace

bool isTreeName(const String& name) {
    const std::string text(name.c_str(), name.length());
    if (text.empty() || isSeparator(text[0]) || text.find(':') != std::string::npos) return false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = start;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        if (text.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

bool ensureFolderPath(const String& folder) {
    if (folder.empty()) return false;
    FileManager& files = fileManager();
    if (files.exists(folder)) return true;
    const std::string text(folder.c_str(), folder.length());
    std::size_t end = 0;
    while (end < text.size()) {
        end = text.find_first_of("/\\", end + 1);
        if (end == std::string::npos) end = text.size();
        const String level(text.substr(0, end).c_str());
        if (!files.exists(level) && !files.makeFolder(level)) return false;
    }
    return true;
}

CopyResult copyIntoSet(const String& name, bool overwrite) {
    CopyResult result;
    if (!isTreeName(name)) {
        result.failure = CopyFailure::File;
        result.failedPath = name;
        return result;
    }
    const String target = String(kFolder) + name;
    String folder;
    FileManager::splitPath(target, &folder, nullptr, nullptr);
    if (!ensureFolderPath(folder)) {
        result.failure = CopyFailure::Folder;
        result.failedPath = folder;
        return result;
    }
    const std::string source = treeHostPath(name);
    const std::string copy = treeHostPath(target);
    if (source.empty() || copy.empty() || !platform::copyFile(source, copy, !overwrite)) {
        result.failure = CopyFailure::File;
        result.failedPath = fileManager().fullPath(name);
    }
    return result;
}

}  // namespace mintileset
