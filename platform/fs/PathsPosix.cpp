// Paths below a root found without regard to letter case, and the drive
// letters of the engine's paths.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "platform/fs/Fs.h"
#include "platform/fs/FsPosixInternal.h"

namespace platform {
namespace {

// ---------------------------------------------------------------------------
// The folders the lookup has read, by device and inode. A folder's entry is
// trusted while its modification time is unchanged, which every creation,
// removal or rename inside it updates.

struct FolderKey {
    std::uint64_t device;
    std::uint64_t inode;
    // Orders by device and then inode, as std::map needs of its key. Two paths to one folder, say
    // directly and through a link, give equal keys and share one entry.
    auto operator<=>(const FolderKey&) const = default;
};

// The times are the folder's st_mtim at the reading; namesOf reads the folder again as soon as
// either part differs.
struct FolderNames {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    /// In lessByName order, so the first case-insensitive match is stable.
    std::vector<std::string> names;
};

// A bound on the memory the lookup keeps; past it, it starts again.
constexpr std::size_t kMostFolders = 4096;

// Built at first use and kept until the process ends. There is no lock, so lookups and
// invalidations have to come from one thread at a time.
std::map<FolderKey, FolderNames>& nameCache() {
    static std::map<FolderKey, FolderNames> cache;
    return cache;
}

FolderKey keyOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Folds only A to Z, whatever the locale. Other bytes, such as those of accented letters in UTF-8,
// have to match exactly.
bool equalIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char ca = a[i], cb = b[i];
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb) return false;
    }
    return true;
}

// The answer points into the cache and holds until the next call that may change it: another
// namesOf or an invalidation. Null means that the path is no folder or cannot be read. Even a hit
// costs one stat, which is how outside changes are noticed.
const FolderNames* namesOf(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    auto& cache = nameCache();
    const FolderKey key = keyOf(st);
    const auto it = cache.find(key);
    if (it != cache.end() && it->second.seconds == st.st_mtim.tv_sec && it->second.nanoseconds == st.st_mtim.tv_nsec) {
        return &it->second;
    }

    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return nullptr;
    FolderNames fresh;
    // The time comes from the stat made before the reading. A change during the reading that moves
    // the folder's time then differs from the stored one, and the next call reads again.
    fresh.seconds = st.st_mtim.tv_sec;
    fresh.nanoseconds = st.st_mtim.tv_nsec;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") fresh.names.push_back(name);
    }
    ::closedir(dir);
    std::sort(fresh.names.begin(), fresh.names.end(), lessByName);

    // A known folder is refreshed in its own entry, so the count does not grow and the bound below
    // is not applied.
    if (it != cache.end()) {
        it->second = std::move(fresh);
        return &it->second;
    }
    // Clearing ends every iterator, which does no harm here: "it" is the end iterator on this path
    // and is not used again.
    if (cache.size() >= kMostFolders) cache.clear();
    return &cache.emplace(key, std::move(fresh)).first->second;
}

// The name of the entry of a folder matching a name without regard to case.
std::optional<std::string> findIgnoringCase(const std::string& folder, const std::string& name) {
    const FolderNames* names = namesOf(folder);
    if (names == nullptr) return std::nullopt;
    for (const std::string& candidate : names->names) {
        if (equalIgnoringCase(candidate, name)) return candidate;
    }
    return std::nullopt;
}

// lstat looks at the entry itself, so a dangling link counts as present.
bool entryExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// An empty folder gives the bare name and not "/name", which keeps a path below an empty root
// relative.
std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// ---------------------------------------------------------------------------
// Drives

/// A folder right below a drive that answers from another host folder.
struct DriveRedirect {
    char letter = 'C';
    std::string name;
    /// The host folder, ending with '/'.
    std::string host;
};

// Slot 0 is drive A and slot 25 drive Z; an empty slot is a drive that does not exist. The flag
// covers the folders only: redirects can be added before the folders are read, and loading leaves
// them alone.
struct DriveTable {
    bool loaded = false;
    std::array<std::optional<std::string>, 26> folders;
    std::vector<DriveRedirect> redirects;
};

DriveTable& driveTable() {
    static DriveTable table;
    return table;
}

// The ending slash lets toDrivePath compare plain prefixes: "/data/" does not match "/database/",
// while "/data" would.
std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The environment is read once; later changes to it show only after resetDrives.
DriveTable& loadedDrives() {
    DriveTable& table = driveTable();
    if (table.loaded) return table;
    table.loaded = true;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string variable = std::string("QEL_DRIVE_") + letter;
        const char* value = std::getenv(variable.c_str());
        std::optional<std::string> folder;
        // An empty variable counts as unset. One that is set but gives no full path leaves its
        // drive out, and for C the current folder does not step in then.
        if (value != nullptr && *value != '\0') {
            const std::string full = fullPath(value);
            if (!full.empty()) folder = withSlash(full);
        } else if (letter == 'C') {
            if (const auto current = currentFolder()) folder = withSlash(*current);
        }
        table.folders[static_cast<std::size_t>(letter - 'A')] = folder;
    }
    return table;
}

}  // namespace

// ---------------------------------------------------------------------------

ResolvedPath resolvePath(const std::string& root, const std::string& relative) {
    // A ".." that would climb above the root makes pathParts answer false, so the path is refused
    // before the disk is looked at.
    std::vector<std::string> parts;
    if (!detail::pathParts(relative, true, parts)) return {ResolveResult::Refused, {}};

    // The exact name costs one look at the disk; most names are spelt right.
    std::string exact = root;
    for (const std::string& part : parts) exact = join(exact, part);
    // Nothing is left of names such as "" or "a/..": the answer is the root as it was given. An
    // empty root is looked up as "." but still returned empty.
    if (parts.empty()) {
        const std::string& here = root.empty() ? std::string(".") : root;
        return {entryExists(here) ? ResolveResult::Found : ResolveResult::Missing, root};
    }
    if (entryExists(exact)) return {ResolveResult::Found, exact};

    // Walks one name at a time, taking the given spelling where it exists and reading the folder
    // only where it does not. An exact match thus wins over one that differs in case.
    std::string path = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string asGiven = join(path, parts[i]);
        if (entryExists(asGiven)) {
            path = asGiven;
            continue;
        }
        const auto actual = findIgnoringCase(path.empty() ? std::string(".") : path, parts[i]);
        if (!actual) {
            // The names found so far keep their spelling on disk and the rest is added as given,
            // so a caller can create the entry there. With "Data" on disk, "data/New/x.txt" below
            // "/g" gives "/g/Data/New/x.txt" as Missing.
            for (std::size_t rest = i; rest < parts.size(); ++rest) path = join(path, parts[rest]);
            return {ResolveResult::Missing, path};
        }
        path = join(path, *actual);
    }
    return {ResolveResult::Found, path};
}

// Both limits count bytes, not characters, and a length equal to the limit still fits. An empty
// path passes, as do the empty names around doubled or ending slashes.
bool fitsNameLimits(const std::string& path) {
    if (path.size() > kMaxPathBytes) return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end - start > kMaxNameBytes) return false;
        start = end + 1;
    }
    return true;
}

namespace {

/// The path with every link followed: the real path of its longest existing
/// part and the missing rest appended. Empty when that cannot be told.
std::string followLinks(const std::string& path) {
    // Names are cut off the end until realpath succeeds, and gathered in rest. If "/a/b" links to
    // "/c" and holds no "new", "/a/b/new/x" shrinks to "/a/b" and gives "/c/new/x".
    std::string existing = path.empty() ? std::string(".") : path;
    std::string rest;
    for (;;) {
        // With a null buffer realpath allocates the result, which has to go back through free.
        if (char* real = ::realpath(existing.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            if (rest.empty()) return resolved;
            return resolved == "/" ? resolved + rest : resolved + "/" + rest;
        }
        // Present but not resolvable: a dangling link (a write would create
        // its target, wherever that is) or a part that may not be read.
        struct stat st;
        if (::lstat(existing.c_str(), &st) == 0 || existing == "." || existing == "/") return {};
        const std::size_t slash = existing.find_last_of('/');
        std::string name = slash == std::string::npos ? existing : existing.substr(slash + 1);
        // Below a folder that does not exist, a ".." cannot be followed on disk, and joining it to
        // the rest would leave it unresolved in the answer.
        if (name == "..") return {};
        if (!name.empty() && name != ".") rest = rest.empty() ? name : name + "/" + rest;
        if (slash == std::string::npos) {
            existing = ".";
        } else if (slash == 0) {
            existing = "/";
        } else {
            existing.erase(slash);
        }
    }
}

}  // namespace

bool liesWithin(const std::string& folder, const std::string& path) {
    const std::string root = followLinks(folder);
    const std::string target = followLinks(path);
    // A path that cannot be told counts as outside.
    if (root.empty() || target.empty()) return false;
    // "/" already ends in the separator that the test below looks for after the root, so it needs
    // its own case.
    if (root == "/") return true;
    // The separator after the prefix has to be there: "/a/saves/x" begins with "/a/save" but does
    // not lie within it.
    return target == root ||
           (target.size() > root.size() && target.compare(0, root.size(), root) == 0 && target[root.size()] == '/');
}

// A path that is no link, or does not exist, comes back unchanged. A link gives the real path of
// its target, or an empty string when that cannot be told, as for a dangling link.
std::string savedEntryOf(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    return followLinks(path);
}

void invalidateNameCache() { nameCache().clear(); }

// The entry is found by device and inode, so any path that leads to the folder will do.
void invalidateNameCache(const std::string& folder) {
    struct stat st;
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) == 0) nameCache().erase(keyOf(st));
}

std::size_t nameCacheSize() { return nameCache().size(); }

std::vector<DriveInfo> drives() {
    std::vector<DriveInfo> result;
    const DriveTable& table = loadedDrives();
    for (std::size_t i = 0; i < table.folders.size(); ++i) {
        if (table.folders[i]) result.push_back({static_cast<char>('A' + i), *table.folders[i]});
    }
    return result;
}

std::optional<std::string> driveFolder(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    return loadedDrives().folders[static_cast<std::size_t>(letter - 'A')];
}

// Drops the redirects too; the next use of a drive reads the environment again.
void resetDrives() { driveTable() = DriveTable(); }

namespace {

// The casts matter: std::tolower is undefined for a negative char other than EOF.
bool sameNameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

/// The redirect whose folder the rest of a drive path starts with, and the
/// rest below that folder.
const DriveRedirect* redirectOf(char letter, const std::string& rest, std::string& below) {
    std::size_t start = 0;
    while (start < rest.size() && rest[start] == '/') ++start;
    // Without a further slash find gives npos, the largest value, and min turns it into the end of
    // the text. "/Movies/a/b.mov" gives the name "Movies" and leaves "/a/b.mov" below.
    const std::size_t end = std::min(rest.find('/', start), rest.size());
    const std::string first = rest.substr(start, end - start);
    for (const DriveRedirect& redirect : driveTable().redirects) {
        if (redirect.letter != letter || !sameNameNoCase(redirect.name, first)) continue;
        below = rest.substr(end);
        return &redirect;
    }
    return nullptr;
}

}  // namespace

void redirectDriveFolder(const std::string& drivePath, const std::string& hostFolder) {
    char letter;
    std::string rest;
    if (!splitDrivePath(drivePath, letter, rest)) return;
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    // Only a folder right below the drive can be redirected; the drive itself and deeper paths
    // such as "a/b" are ignored.
    if (rest.empty() || rest.find('/') != std::string::npos) return;
    auto& redirects = driveTable().redirects;
    // Taking out an earlier redirect of the same folder first keeps one for each name, and lets an
    // empty host folder simply cancel it.
    redirects.erase(std::remove_if(redirects.begin(), redirects.end(),
                                   [&](const DriveRedirect& redirect) {
                                       return redirect.letter == letter && sameNameNoCase(redirect.name, rest);
                                   }),
                    redirects.end());
    if (!hostFolder.empty()) redirects.push_back({letter, rest, withSlash(hostFolder)});
}

ResolvedPath resolveDrivePath(const std::string& path) {
    char letter;
    std::string rest;
    if (!splitDrivePath(path, letter, rest)) return {ResolveResult::Refused, {}};
    std::string below;
    if (const DriveRedirect* redirect = redirectOf(letter, rest, below)) {
        // A ".." cannot climb out of the redirected folder: it is a root of its own.
        return resolvePath(redirect->host, below);
    }
    // A letter without a folder is refused, not reported as missing.
    const auto folder = driveFolder(letter);
    if (!folder) return {ResolveResult::Refused, {}};
    return resolvePath(*folder, rest);
}

std::optional<std::string> toDrivePath(const std::string& hostPath) {
    const std::string full = fullPath(hostPath);
    if (full.empty()) return std::nullopt;
    const std::string withEnd = withSlash(full);
    // Redirects go before drives, and the first whose host folder holds the path wins. The
    // comparison is by text against a full path, so a host folder has to be absolute to match.
    for (const DriveRedirect& redirect : driveTable().redirects) {
        if (withEnd.compare(0, redirect.host.size(), redirect.host) != 0) continue;
        // The folder itself is one byte shorter than the host with its slash; substr would throw
        // there, so the rest is left empty.
        const std::string rest = full.size() > redirect.host.size() ? full.substr(redirect.host.size()) : std::string();
        return std::string(1, static_cast<char>(redirect.letter - 'A' + 'a')) + ":/" + redirect.name + "/" + rest;
    }
    std::optional<std::string> best;
    std::size_t bestLength = 0;
    for (const DriveInfo& drive : drives()) {
        if (withEnd.compare(0, drive.folder.size(), drive.folder) != 0) continue;
        // The longest drive folder wins, and the earlier letter on a tie. With C at "/data/" and D
        // at "/data/cd/", "/data/cd/a.txt" becomes "d:/a.txt".
        if (best && drive.folder.size() <= bestLength) continue;
        bestLength = drive.folder.size();
        const std::string rest = full.size() > drive.folder.size() ? full.substr(drive.folder.size()) : std::string();
        best = std::string(1, static_cast<char>(drive.letter - 'A' + 'a')) + ":/" + rest;
    }
    return best;
}

}  // namespace platform
