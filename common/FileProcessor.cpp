/*
 * Works in two stages: gather turns a folder into a flat list of paths in files_, and process
 * hands them one at a time to the caller's operation. The list is a snapshot, so process sees
 * nothing added on disk since the last gather.
 */
#include "common/FileProcessor.h"

#include "engine/file/FileDevice.h"
#include "engine/filemanager/FileManager.h"
#include "engine/report/ErrorReporter.h"
#include "engine/status/Status.h"

FileProcessor::FileProcessor(const String& folder, const String& extension, bool recursive) {
    gather(folder, extension, recursive);
}

void FileProcessor::gather(const String& folder, const String& extension, bool recursive) {
    recursive_ = recursive;
    files_.clear();
    // Depth first, in listing order, without recursion: a sub-folder's turn
    // comes after every entry of its parent, before the parent's next sibling.
    std::vector<String> pending{folder};
    while (!pending.empty()) {
        const String current = pending.back();
        pending.pop_back();
        FolderListing listing;
        if (!fileManager().getFolder(current, listing)) {
            reportWarning("common/file_processor", 62, "getFolder failed");
            // Drops whatever a failed listing left behind; the walk then goes on with the folders
            // still pending.
            listing.clear();
        }
        for (const String& name : listing.names) {
            if (matchesExtension(name, extension)) files_.push_back(FileManager::makePath(current, name, String()));
        }
        if (!recursive) break;
        // Pushed in reverse because the list is popped from its end: with sub-folders a and b, b
        // goes in first, so a and everything below it come before b.
        for (auto it = listing.folders.rbegin(); it != listing.folders.rend(); ++it)
            pending.push_back(FileManager::makePath(current, *it, String()));
    }
}

void FileProcessor::process(const Operation& operation, Status& status) {
    status.setText("Processing File");
    const auto count = static_cast<std::int32_t>(files_.size());
    for (std::int32_t i = 0; i < count; ++i) {
        status.setProgress(i + 1, count);
        // The operation gets the stored element itself, so a path it changes stays changed in
        // files_.
        if (!operation(files_[static_cast<std::size_t>(i)])) break;
        if (status.isCancelled()) break;
    }
}

bool FileProcessor::matchesExtension(const String& name, const String& extension) {
    if (extension == "*") return true;
    String own;
    FileManager::splitPath(name, nullptr, nullptr, &own);
    return own.compareNoCase(extension) == 0;
}
