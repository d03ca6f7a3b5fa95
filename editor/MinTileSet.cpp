/*
 * Copies tile files of the data tree into the minimal set's folder and makes folder paths level by
 * level. A copy passes its checks in a fixed order: the name must stay inside the tree, a kept
 * copy must not stand in the way, and the source must open. Only then does writeSaveFile start, so
 * a missing source leaves an older copy untouched.
 */
#include "editor/MinTileSet.h"

#include <string>
#include <vector>

#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/SaveFile.h"

namespace mintileset {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

bool isTreeName(const String& name) {
    const std::string text(name.c_str(), name.length());
    if (text.empty() || isSeparator(text[0]) || text.find(':') != std::string::npos) return false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = start;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        // Whole folder names are compared: "a/../b" is refused at its second part, while "a..b/c"
        // passes.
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
        // The search starts one past the last separator, so "a/b/c" yields "a", "a/b" and "a/b/c",
        // each parent before its child. Starting at 1 also keeps a leading separator from giving
        // an empty level.
        end = text.find_first_of("/\\", end + 1);
        if (end == std::string::npos) end = text.size();
        const String level(text.substr(0, end).c_str());
        if (!files.exists(level) && !files.makeFolder(level)) return false;
    }
    return true;
}

CopyResult copyIntoSet(const String& name, bool overwrite) {
    CopyResult result;
    const auto failed = [&](CopyFailure failure, const String& path) {
        result.failure = failure;
        result.failedPath = path;
        return result;
    };
    if (!isTreeName(name)) return failed(CopyFailure::File, name);
    const String target = String(kFolder) + name;
    // A kept copy is never replaced: the run stops at it, as at a file it cannot copy.
    if (!overwrite && fileManager().exists(target)) return failed(CopyFailure::File, fileManager().fullPath(name));
    const Ref<File> source = fileManager().openRef(name, 1);
    if (!source) return failed(CopyFailure::File, fileManager().fullPath(name));
    // The callback writes to the path it is handed, not to target. A read error, a short write or
    // a failed commit answers false; a read of 0 bytes is the normal end.
    result.why = writeSaveFile(target, [&source](const String& at) {
        const Ref<File> copy = fileManager().openRef(at, 2);
        if (!copy) return false;
        std::vector<char> block(1 << 16);
        for (;;) {
            const std::int32_t got = source->read(block.data(), static_cast<std::int32_t>(block.size()));
            if (got < 0) return false;
            if (got == 0) break;
            if (copy->write(block.data(), got) != got) return false;
        }
        return copy->commit();
    });
    if (!result.why.empty()) return failed(CopyFailure::Write, target);
    return result;
}

}  // namespace mintileset
