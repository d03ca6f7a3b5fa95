#include "engine/gui/SaveFile.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/file/File.h"
#include "engine/file/FileDevice.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WFileDialog.h"

namespace {

bool saveNamesDrive(const String& path) { return path.length() >= 2 && path[1] == ':'; }

/// Drive paths and absolute paths name their own place; the rest lie in the data tree.
bool saveInDataTree(const String& normal) { return !normal.empty() && normal[0] != '/' && !saveNamesDrive(normal); }

FileDevice* saveFirstDevice() {
    std::vector<FileDevice*> devices;
    fileManager().listDevices(devices);
    return devices.empty() ? nullptr : devices.front();
}

/// The place as the author finds it on the disk: a data path as the first
/// search folder's full path, a drive path with its leading slash.
String saveShownPlace(const String& path) {
    String shown = path;
    FileDevice* first = saveFirstDevice();
    const String normal = FileManager::normalisePath(path);
    if (saveInDataTree(normal) && first != nullptr && !first->fullPath(normal, shown, false)) shown = path;
    if (saveNamesDrive(shown)) shown = String("/") + shown;
    return shown;
}

String saveReasonText(int reason) {
    return reason != 0 ? String(std::strerror(reason)) : String("the file could not be written whole");
}

String saveFolderOf(const String& path) {
    String folder;
    FileManager::splitPath(FileManager::normalisePath(path), &folder, nullptr, nullptr);
    return folder;
}

}  // namespace

String savedPlace(const String& path) { return saveShownPlace(path); }

String makeSaveFolder(const String& path) {
    const String normal = FileManager::normalisePath(path);
    if (!saveInDataTree(normal)) return String();
    FileDevice* first = saveFirstDevice();
    if (first == nullptr) return String();
    String made;
    String rest = saveFolderOf(normal);
    while (!rest.empty()) {
        const String component = takeFirstPathComponent(rest);
        if (component.empty()) continue;
        made = FileManager::makePath(made, component, String());
        FileInfo info;
        const bool there = first->stat(made, info);
        if (there && info.isFolder()) continue;
        errno = 0;
        if (!there && first->makeFolder(made)) continue;
        return saveShownPlace(made) + ": " + saveReasonText(there ? ENOTDIR : errno);
    }
    // A folder where the file would go takes no save.
    FileInfo target;
    if (first->stat(normal, target) && target.isFolder()) return saveShownPlace(normal) + ": " + saveReasonText(EISDIR);
    return String();
}

String writeSaveFile(const String& path, const std::function<bool(const String& path)>& write) {
    String why = makeSaveFolder(path);
    // A folder where the file would go, on a drive as in the data tree, takes no save.
    FileInfo there;
    if (why.empty() && fileManager().stat(path, there) && there.isFolder())
        why = saveShownPlace(path) + ": " + saveReasonText(EISDIR);
    if (!why.empty()) return why;
    errno = 0;
    if (write(path)) return String();
    // The writer's last system call says why; a writer that gave up on its own leaves none.
    const int reason = errno;
    String folder = saveFolderOf(path);
    return (folder.empty() ? saveShownPlace(String(".")) : saveShownPlace(folder)) + ": " + saveReasonText(reason);
}

void failedWriteBox(WWindow* parent, const String& path, const String& why) {
    errorBox(parent, String("Failed write!\n") + path + "\n" + why);
}

bool saveFile(WWindow* parent, const String& path, const std::function<bool(const String& path)>& write) {
    const String why = writeSaveFile(path, write);
    if (why.empty()) return true;
    failedWriteBox(parent, path, why);
    return false;
}

bool saveFileBytes(WWindow* parent, const String& path, const std::function<bool(File& file)>& write) {
    return saveFile(parent, path, [&write](const String& at) {
        Ref<File> file = fileManager().openRef(at, 2);
        if (!file) return false;
        // A writer that fails leaves its temporary uncommitted: the old file stays.
        return write(*file) && file->commit();
    });
}
