/*
 * Serves file requests from an ordered list of devices, in which each search folder is followed by
 * a device over the archives found in it. Setting the search path rebuilds that list, and mounting
 * a folder adds one more root in place of the one mounted before. A lookup normalises its path,
 * gets the devices to try from devicesFor and stops at the first that answers, while folder
 * listings merge the answers. Paths below the player folders go first to a separate device, and
 * writes there go to that device alone. The mounted list holds bare pointers into the device list,
 * so the two must change together.
 */
#include "engine/filemanager/FileManager.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "engine/file/win32/Win32FileDevice.h"
#include "engine/file/zip/ZipFileDevice.h"
#include "engine/report/ErrorReporter.h"
#include "platform/fs/Fs.h"

namespace {

constexpr const char* kSource = "file/file_manager";
// Files in a folder root that match this pattern are opened as zip archives.
constexpr const char* kArchivePattern = "*.qel";

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The empty test comes first because length() - 1 would wrap round on an empty string.
bool endsWithSeparator(const String& text) { return !text.empty() && isSeparator(text[text.length() - 1]); }

// Only a to z change. Bytes outside ASCII pass through, so the result does not depend on the
// locale.
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Letter case aside, as the host's names are compared.
int compareIgnoringCase(const String& a, const String& b) {
    // Compares the common length first, then lets the shorter name win, so "core" sorts before
    // "core2". Folding to upper case also decides where punctuation falls: "aZb" comes before
    // "a_b", because Z is 0x5A and the underscore 0x5F.
    const std::uint32_t common = std::min(a.length(), b.length());
    for (std::uint32_t i = 0; i < common; ++i) {
        // Without the unsigned cast, bytes from 0x80 up could turn negative and sort before the
        // ASCII letters.
        const auto ca = static_cast<unsigned char>(upperAscii(a[i]));
        const auto cb = static_cast<unsigned char>(upperAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.length() == b.length()) return 0;
    return a.length() < b.length() ? -1 : 1;
}

// The current folder as a device root: '\' as '/' (a leading pair stays),
// ending with '/'. Its length is not limited.
bool currentFolderRoot(String& out) {
    const auto current = platform::currentFolder();
    if (!current) {
        reportWarning(kSource, __LINE__, "Could not locate current directory");
        return false;
    }
    out = FileManager::normalisePath(String(current->c_str(), static_cast<std::uint32_t>(current->size())));
    // searchRoots joins an entry straight onto this text, so the separator has to be here already.
    if (!endsWithSeparator(out)) out += '/';
    return true;
}

// Whether any device, tried in order, answers true for the path.
template <typename Call>
bool anyDevice(const std::vector<FileDevice*>& list, const String& normal, Call call) {
    // any_of stops at the first true, so devices after that one are not asked. For calls that
    // change something, such as remove, this means one device at most reports success.
    return std::any_of(list.begin(), list.end(), [&](FileDevice* device) { return call(device, normal); });
}

// The folders a player's files go to, below drive C.
constexpr const char* kPlayerFolders[] = {"user", "replays"};
constexpr const char* kPlayerRoot = "/c:/";

// One name of a device's listing with its details. A FolderListing keeps these in separate lists,
// which sorting the names alone would put out of step.
struct ListedEntry {
    String name;
    FileInfo info;
    bool folder;
};

}  // namespace

FileManager::FileManager() = default;

FileManager::~FileManager() = default;

String FileManager::managerClassName() const { return String("FileManager"); }

// ---------------------------------------------------------------------------
// Devices

void FileManager::addDevice(FileDevice* device) { addObject(device); }

void FileManager::removeDevice(FileDevice* device) {
    // The mounted list does not own its devices: it must never keep one the
    // device list has let go of.
    mounted_.erase(std::remove(mounted_.begin(), mounted_.end(), device), mounted_.end());
    removeObject(device);
}

// The pointers are borrowed: they stay good only while the device list holds the devices, so don't
// keep them across a rebuild or a mount.
void FileManager::listDevices(std::vector<FileDevice*>& out) const {
    out.resize(devices().size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = deviceAt(i);
}

// The cast is unchecked, so nothing but a FileDevice may be added to this manager's objects.
FileDevice* FileManager::deviceAt(std::size_t index) const { return static_cast<FileDevice*>(devices()[index].get()); }

// ---------------------------------------------------------------------------
// File operations

bool FileManager::nameFits(const String& path) {
    const String normal = normalisePath(path);
    return platform::fitsNameLimits(std::string(normal.c_str(), normal.length()));
}

// Text that is not a drive path, or that the platform refuses or resolves to nothing, comes back
// as it was given, so there is still something to show.
String FileManager::shownPath(const String& path) {
    const std::string text(path.c_str(), path.length());
    char letter = 0;
    std::string rest;
    if (!platform::splitDrivePath(text, letter, rest)) return path;
    const platform::ResolvedPath host = platform::resolveDrivePath(text);
    if (host.result == platform::ResolveResult::Refused || host.path.empty()) return path;
    return String(host.path.c_str());
}

bool FileManager::mayWrite(const String& path) {
    const String normal = normalisePath(path);
    // Asks the same devices that open would try for a write, so for a player path only the player
    // device has a say.
    return nameFits(normal) && anyDevice(devicesFor(normal, true), normal,
                                         [&](FileDevice* device, const String& n) { return device->mayWrite(n); });
}

bool FileManager::isPlayerPath(const String& path) {
    const String normal = normalisePath(path);
    // Only relative paths count. The first component must match as a whole, letter case aside:
    // "User/a.txt" and plain "replays" are player paths, while "users/a.txt" and "/user/a.txt" are
    // not.
    if (normal.empty() || isSeparator(normal[0])) return false;
    const std::int32_t end = normal.find(String("/"));
    const String first = end < 0 ? normal : normal.substr(0, static_cast<std::uint32_t>(end));
    return std::any_of(std::begin(kPlayerFolders), std::end(kPlayerFolders),
                       [&](const char* folder) { return compareIgnoringCase(first, String(folder)) == 0; });
}

std::vector<FileDevice*> FileManager::devicesFor(const String& normal, bool writing) const {
    std::vector<FileDevice*> list;
    // The player device is null until rebuildDevices has run and again after resetForTests; until
    // then these paths are treated like others.
    const bool player = playerDevice_ && isPlayerPath(normal);
    if (player) list.push_back(playerDevice_.get());
    // A write stops here so that player files cannot land in a search folder. Reads go on to the
    // other devices, which can supply files the player folder lacks.
    if (player && writing) return list;
    std::vector<FileDevice*> rest;
    listDevices(rest);
    list.insert(list.end(), rest.begin(), rest.end());
    return list;
}

// The file is handed on as a raw pointer from the device, and the caller takes over the reference,
// as makeArchiveDevice does with Ref::adopt. The low three bits of mode decide the access: 1 is a
// read, and another value counts as writing.
File* FileManager::open(const String& path, std::int32_t mode) {
    const String normal = normalisePath(path);
    // Reading a name too long for the host finds nothing anyway; writing one
    // would fail somewhere below after the caller was told it could.
    const bool writing = (mode & 7) != 1;
    if (writing && !nameFits(normal)) return nullptr;
    for (FileDevice* device : devicesFor(normal, writing)) {
        if (File* file = device->open(normal, mode)) return file;
        // A write belongs to the first folder: one it refuses (read-only, or
        // missing) must not land in a later folder such as the starter data.
        if (writing && dynamic_cast<Win32FileDevice*>(device) != nullptr) {
            // Only a folder device ends the search this way. When another kind, such as an archive
            // device, returns null, the loop moves on to the next device.
            reportWarning(kSource, __LINE__, "Could not write %s", normal.c_str());
            return nullptr;
        }
    }
    return nullptr;
}

bool FileManager::remove(const String& path) {
    const String normal = normalisePath(path);
    // Stops at the first device that reports success, so a file of the same name in a later device
    // stays and becomes visible.
    return anyDevice(devicesFor(normal, true), normal,
                     [&](FileDevice* device, const String& n) { return device->remove(n); });
}

bool FileManager::stat(const String& path, FileInfo& info) {
    const String normal = normalisePath(path);
    return anyDevice(devicesFor(normal, false), normal,
                     [&](FileDevice* device, const String& n) { return device->stat(n, info); });
}

bool FileManager::makeFolder(const String& path) {
    if (!nameFits(path)) return false;
    const String normal = normalisePath(path);
    return anyDevice(devicesFor(normal, true), normal,
                     [&](FileDevice* device, const String& n) { return device->makeFolder(n); });
}

// Appends to the listing and returns true when at least one device has the folder, even if it is
// empty. If the first device lists "A.txt" and the second "a.txt" and "b.txt", the result is
// "A.txt", "b.txt".
bool FileManager::getFolder(const String& path, FolderListing& listing) {
    const String normal = normalisePath(path);
    const std::vector<FileDevice*> list = devicesFor(normal, false);
    // The names earlier devices listed: each hides the same name (letter case
    // aside) of every later device from every open.
    std::unordered_set<String> listed;
    bool any = false;
    for (FileDevice* device : list) {
        FolderListing own;
        if (!device->getFolder(normal, own, String())) continue;
        any = true;
        std::vector<ListedEntry> entries;
        for (std::size_t i = 0; i < own.names.size(); ++i) {
            const String& name = own.names[i];
            if (listed.count(name.lowered()) != 0) continue;
            const bool folder = std::find(own.folders.begin(), own.folders.end(), name) != own.folders.end();
            entries.push_back({name, own.infos[i], folder});
        }
        // Sorting is per device, so the merged names stay grouped in device order. getFolderSorted
        // gives one order over all of them.
        std::stable_sort(entries.begin(), entries.end(), [](const ListedEntry& a, const ListedEntry& b) {
            return compareIgnoringCase(a.name, b.name) < 0;
        });
        for (const ListedEntry& entry : entries) {
            // Names are recorded only after the device's own entries have been filtered, so a
            // device hides names of later devices but not its own.
            listed.insert(entry.name.lowered());
            listing.names.push_back(entry.name);
            listing.infos.push_back(entry.info);
            if (entry.folder) listing.folders.push_back(entry.name);
        }
    }
    return any;
}

bool FileManager::getFolderSorted(const String& path, FolderListing& listing) {
    // Merging into a local listing leaves the caller's untouched when the folder is not found.
    FolderListing merged;
    if (!getFolder(path, merged)) return false;
    // Positions are sorted instead of names so that each name keeps its own info: for "b", "A" the
    // order becomes 1, 0.
    std::vector<std::size_t> order(merged.names.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&merged](std::size_t a, std::size_t b) {
        return compareIgnoringCase(merged.names[a], merged.names[b]) < 0;
    });
    for (const std::size_t i : order) listing.add(merged.names[i], merged.infos[i]);
    return true;
}

bool FileManager::exists(const String& path) {
    const String normal = normalisePath(path);
    return anyDevice(devicesFor(normal, false), normal,
                     [&](FileDevice* device, const String& n) { return device->exists(n); });
}

std::int32_t FileManager::removeStaleSaves(const String& folder) {
    const String normal = normalisePath(folder);
    std::int32_t removed = 0;
    // Unlike the lookups, this asks every device in the list and adds up their counts, without
    // stopping at the first.
    for (FileDevice* device : devicesFor(normal, true)) removed += device->removeStaleSaves(normal);
    return removed;
}

String FileManager::fullPath(const String& path) {
    const std::vector<FileDevice*> list = devicesFor(normalisePath(path), false);
    // The first pass looks for something that exists in any device, and only then does the second
    // accept a path that merely could exist. A file found only in the second folder therefore
    // resolves there, while a new name goes to the first device that can form a path.
    for (const bool mustExist : {true, false}) {
        for (FileDevice* device : list) {
            String out;
            if (device->fullPath(path, out, mustExist)) return out;
        }
    }
    return path;
}

String FileManager::relativePath(const String& path) {
    const String full = fullPath(path);
    std::vector<FileDevice*> list;
    listDevices(list);
    for (FileDevice* device : list) {
        String root;
        if (!device->fullPath(String("."), root, false)) continue;
        // A root longer than the path cannot be its prefix, and the test keeps the comparison
        // below from reading past the end.
        if (root.empty() || root.length() > full.length()) continue;
        bool prefix = true;
        for (std::uint32_t i = 0; i < root.length() && prefix; ++i) prefix = upperAscii(root[i]) == upperAscii(full[i]);
        if (!prefix) continue;
        // The root must end at a separator of the path: "core" is no prefix of "core2/x".
        std::uint32_t rest = root.length();
        // With root "/c:/game" and path "/c:/game/a.txt", rest is 8 and points at the separator,
        // so it moves to 9 and leaves "a.txt". For "/c:/game2/a.txt" position 8 holds "2", and the
        // root is passed over. A root that ends with a separator needs no step.
        if (rest < full.length() && !isSeparator(root[rest - 1])) {
            if (!isSeparator(full[rest])) continue;
            ++rest;
        }
        return full.substr(rest);
    }
    return path;
}

// ---------------------------------------------------------------------------
// Path helpers

String FileManager::normalisePath(const String& path) { return normaliseEnginePath(path); }

// Each output may be null when it is not wanted. An empty path clears them; otherwise folder is
// written only if there is a separator, and extension only if the name has a dot.
void FileManager::splitPath(const String& path, String* folder, String* name, String* extension) {
    if (path.empty()) {
        for (String* out : {folder, name, extension}) {
            if (out != nullptr) *out = String();
        }
        return;
    }
    const std::int32_t separator = path.findLastOf(String("/\\"));
    const std::int32_t dot = path.findLastOf(String("."));
    std::uint32_t nameStart = 0;
    if (separator >= 0) {
        if (folder != nullptr) *folder = path.substr(0, static_cast<std::uint32_t>(separator));
        nameStart = static_cast<std::uint32_t>(separator) + 1;
    }
    std::uint32_t nameEnd = path.length();
    // A dot counts only inside the last component. "gui/deep/more.bin" splits into "gui/deep",
    // "more" and "bin", but in "gui/a.b/title" the dot at 5 lies before the name's start at 8, so
    // the name is "title".
    if (dot >= 0 && static_cast<std::uint32_t>(dot) >= nameStart) {
        if (extension != nullptr) *extension = path.substr(static_cast<std::uint32_t>(dot) + 1);
        nameEnd = static_cast<std::uint32_t>(dot);
    }
    if (name != nullptr) *name = path.substr(nameStart, nameEnd - nameStart);
}

// Adds a separator or dot only where one is missing: "gui", "title", "txt" and "gui/", "title",
// ".txt" both give "gui/title.txt". An empty folder adds no separator, which would make the path
// absolute.
String FileManager::makePath(const String& folder, const String& name, const String& extension) {
    String out = folder;
    if (!folder.empty() && !endsWithSeparator(folder)) out += '/';
    out += name;
    if (!extension.empty()) {
        if (extension[0] != '.') out += '.';
        out += extension;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Search path and mounting

void FileManager::setSearchPath(const String& text) {
    searchPath_ = text;
    searchEntries_.clear();
    if (text.empty()) {
        // An empty entry stands for the current folder, so an empty search path still yields one
        // root.
        searchEntries_.push_back(String());
    } else {
        text.split(String(";"), searchEntries_);
        for (String& entry : searchEntries_) {
            // An empty entry must stay empty, since a lone separator would make searchRoots take
            // it for an absolute path.
            if (!entry.empty() && !endsWithSeparator(entry)) entry += '/';
        }
    }
    rebuildDevices();
}

void FileManager::rebuildDevices() {
    // The bare pointers go before the devices they point to are released. A folder mounted earlier
    // is therefore dropped and must be mounted again.
    mounted_.clear();
    releaseObjects();
    // Kept out of the device list, so that devicesFor alone decides when it is used.
    playerDevice_ = makeRef<Win32FileDevice>(String(kPlayerRoot));
    for (const SearchFolder& folder : searchRoots()) addFolderDevices(folder.root);
}

std::vector<FileManager::SearchFolder> FileManager::searchRoots() const {
    std::vector<SearchFolder> roots;
    // Without a readable working folder the relative entries have nowhere to
    // be, but an absolute one stands as it is.
    String current;
    const bool haveCurrent = currentFolderRoot(current);
    for (const String& entry : searchEntries_) {
        // A drive letter with a colon or a leading separator makes an entry absolute. Otherwise it
        // is joined to the current folder: "data/" below "/c:/game/" becomes "/c:/game/data/".
        const bool absolute = (entry.length() >= 2 && entry[1] == ':') || (!entry.empty() && isSeparator(entry[0]));
        if (absolute) {
            roots.push_back({entry, false});
        } else if (haveCurrent) {
            roots.push_back({current + entry, false});
        }
    }
    return roots;
}

std::vector<FileManager::SearchFolder> FileManager::searchFolders() const {
    std::vector<SearchFolder> folders = searchRoots();
    for (SearchFolder& folder : folders) {
        // A temporary device does the check, so the manager's own list is left alone. The empty
        // path asks about the root itself.
        const Ref<Win32FileDevice> device = makeRef<Win32FileDevice>(folder.root);
        FileInfo info;
        // A link that loops or leads nowhere is no folder either.
        folder.found = device->stat(String(""), info) && info.isFolder();
    }
    return folders;
}

std::vector<FileDevice*> FileManager::addFolderDevices(const String& root) {
    std::vector<FileDevice*> added;
    const Ref<FileDevice> folder = makeRef<Win32FileDevice>(root);
    // The folder is added ahead of its archives so that a loose file is found before an archived
    // one of the same name. The returned pointers rely on the device list to keep the devices
    // alive.
    addDevice(folder.get());
    added.push_back(folder.get());
    if (const Ref<FileDevice> archives = makeArchiveDevice(folder.get(), String(kArchivePattern))) {
        addDevice(archives.get());
        added.push_back(archives.get());
    }
    return added;
}

void FileManager::mountFolder(const String& folder) {
    // The list is emptied before the old devices are removed, so it does not hold a pointer to a
    // released one, and removeObject can be called directly.
    const std::vector<FileDevice*> old = std::exchange(mounted_, {});
    for (FileDevice* device : old) removeObject(device);
    mounted_ = addFolderDevices(folder);
}

bool FileManager::addCurrentFolderDevice(FileManager& manager) {
    String current;
    if (!currentFolderRoot(current)) return false;
    manager.addDevice(makeRef<Win32FileDevice>(current).get());
    return true;
}

// Returns null when there is no device or no matching file opens, and the caller then adds nothing
// to its list.
Ref<FileDevice> FileManager::makeArchiveDevice(FileDevice* device, const String& pattern) {
    if (device == nullptr) return nullptr;
    FolderListing listing;
    device->getFolder(String("."), listing, pattern);
    Ref<ZipFileDevice> archives;
    for (std::size_t i = 0; i < listing.names.size(); ++i) {
        // A folder whose name matches the pattern is not an archive.
        if (listing.infos[i].isFolder()) continue;
        Ref<File> file = Ref<File>::adopt(device->open(listing.names[i], 1));
        if (!file) continue;
        if (!archives) archives = makeRef<ZipFileDevice>();
        archives->addArchive(file.get());
    }
    if (!archives) return nullptr;
    // Called once, after the last archive has been added.
    archives->finish();
    return archives;
}

// ---------------------------------------------------------------------------
// Manager

bool FileManager::onCreate() {
    // The empty path makes the current folder the search root, so the manager has devices as soon
    // as it is created.
    setSearchPath(String());
    return true;
}

void FileManager::onDestroy() { mounted_.clear(); }

void FileManager::resetForTests() {
    // The borrowed pointers are dropped before clearManager runs. No devices are set up again
    // here; that takes a new call to setSearchPath or rebuildDevices.
    mounted_.clear();
    playerDevice_ = nullptr;
    clearManager();
    searchPath_ = String();
    searchEntries_.clear();
}

FileManager& fileManager() {
    // Built on the first call, which C++ guarantees happens once even if several threads arrive
    // together.
    static FileManager manager;
    return manager;
}
