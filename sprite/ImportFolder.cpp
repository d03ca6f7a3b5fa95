/*
 * Runs the import of a folder of configurations for tools that supply their own steps as
 * callbacks. importEach lists the files and calls the tool for each one; importAside handles a
 * single import and puts the tool's former view back unless the result was saved. mayWrite decides
 * about existing files, and the caller's two flags carry a "to All" answer from one file to the
 * next.
 */
#include "sprite/ImportFolder.h"

#include "engine/file/FileDevice.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/report/ErrorReporter.h"
#include "engine/status/Status.h"

namespace importfolder {

OverwriteAnswer askOverwrite(WWindow* parent, const String& name, bool& yesToAll, bool& noToAll) {
    String text;
    text.format("%s exists, overwrite?", name.c_str());
    auto* box = new WMessageBox(parent, centredRect(parent, 200, 50), String("Warning"), text,
                                {String("Yes"), String("Yes to All"), String("No"), String("No to All")});
    // The answer is the button's position counted from 1, so 3 is a plain "No". That and any other
    // result skip the file, so nothing is overwritten without a "Yes".
    switch (box->execute()) {
        case 1:
            return OverwriteAnswer::kWrite;
        case 2:
            yesToAll = true;
            return OverwriteAnswer::kWrite;
        case 4:
            noToAll = true;
            return OverwriteAnswer::kSkip;
        default:
            return OverwriteAnswer::kSkip;
    }
}

bool listConfigs(WWindow* parent, const String& path, std::vector<String>& configs) {
    String folder;
    FileManager::splitPath(path, &folder, nullptr, nullptr);
    FolderListing listing;
    if (!fileManager().getFolder(folder, listing)) {
        errorBox(parent, String("could not get folder information"));
        return false;
    }
    for (std::size_t i = 0; i < listing.names.size(); ++i) {
        String extension;
        FileManager::splitPath(listing.names[i], nullptr, nullptr, &extension);
        // Names and infos run in parallel. A folder called "old.cfg" is left out, while "A.CFG" is
        // taken.
        if (!listing.infos[i].isFolder() && extension.compareNoCase(String("cfg")) == 0)
            configs.push_back(listing.names[i]);
    }
    return true;
}

bool mayWrite(WWindow* parent, const String& target, const String& name, bool& yesToAll, bool& noToAll) {
    // A file that does not exist yet is written even after "No to All"; that answer concerns
    // existing files.
    if (yesToAll || !fileManager().exists(target)) return true;
    if (noToAll) return false;
    return askOverwrite(parent, name, yesToAll, noToAll) == OverwriteAnswer::kWrite;
}

bool importAside(const std::function<bool()>& import, const std::function<bool()>& mayWrite,
                 const std::function<bool()>& write, const std::function<void()>& restore) {
    if (!import()) {
        restore();
        return false;
    }
    if (!mayWrite()) {
        restore();
        // Declining is no failure: true lets importEach go on with the next file.
        return true;
    }
    // A failed write says why in its own box.
    if (write()) return true;
    restore();
    return false;
}

bool importEach(WWindow* parent, const String& path, Status& status, const char* source, long line, const char* what,
                const std::function<void()>& beforeEach, const ImportOne& importOne) {
    String folder;
    FileManager::splitPath(path, &folder, nullptr, nullptr);
    std::vector<String> configs;
    if (!listConfigs(parent, path, configs)) return false;
    status.setText(String("Loading Directory"));
    const auto count = static_cast<std::int32_t>(configs.size());
    for (std::int32_t i = 0; i < count; ++i) {
        // Runs before the cancel check, so a cancel that arrives during this call already stops
        // the current file.
        if (beforeEach) beforeEach();
        status.setProgress(i, count);
        if (status.isCancelled()) {
            reportWarning(source, line, "user cancelled %s", what);
            return false;
        }
        // Stops at the first failure; files imported before it are not undone.
        if (!importOne(folder, configs[static_cast<std::size_t>(i)], i, count)) return false;
    }
    // A folder without configurations also ends here and counts as success.
    return true;
}

}  // namespace importfolder
