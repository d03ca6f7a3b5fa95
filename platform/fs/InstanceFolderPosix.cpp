// Folders of one process each below a shared folder, held through a lock on
// the folder itself, so a process that ends any way at all lets go of its own.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/Fs.h"
#include "platform/fs/FsPosixInternal.h"

namespace platform {

namespace {

constexpr char kInstanceMark[] = "run.";
// A folder is made under this name and takes the instance name once it is
// held; one a run was killed in the middle of making is swept as abandoned.
constexpr char kMakingMark[] = ".making.";

int openFolderAt(int parent, const char* name) {
    int fd;
    do {
        fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool lockAlone(int fd) {
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

/// The name of a subfolder of the open folder, not one of skip; the files
/// and links met on the way are removed. False when none is left.
bool firstSubfolder(int folderFd, const std::set<std::string>& skip, std::string& name) {
    const int listFd = ::dup(folderFd);
    if (listFd < 0) return false;
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return false;
    }
    // The duplicate shares the position of an earlier listing of this folder.
    ::rewinddir(dir);
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        const char* entryName = entry->d_name;
        if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0) continue;
        if (skip.count(entryName) != 0 || ::unlinkat(folderFd, entryName, 0) == 0) continue;
        struct stat st;
        if (::fstatat(folderFd, entryName, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            name = entryName;
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

/// Removes every entry of the open folder, however deep the tree below it:
/// it walks down into each subfolder and back up through "..", checked
/// against the folder it came from, so no depth costs stack. A link or file
/// goes as an entry of its own. The descriptor stays open.
void removeEntriesOf(int folderFd) {
    struct Level {
        std::string name;
        // The folder above, as it was when the walk went down.
        dev_t device;
        ino_t inode;
        // What could not be removed here: not tried again.
        std::set<std::string> stuck;
    };
    std::vector<Level> walked;
    std::set<std::string> topStuck;
    int fd = ::dup(folderFd);
    if (fd < 0) return;
    for (;;) {
        std::set<std::string>& stuck = walked.empty() ? topStuck : walked.back().stuck;
        std::string name;
        if (firstSubfolder(fd, stuck, name)) {
            const int child = openFolderAt(fd, name.c_str());
            struct stat st;
            if (child < 0 || ::fstat(fd, &st) != 0) {
                if (child >= 0) ::close(child);
                stuck.insert(name);
                continue;
            }
            walked.push_back(Level{name, st.st_dev, st.st_ino, {}});
            ::close(fd);
            fd = child;
            continue;
        }
        if (walked.empty()) break;
        const int parent = openFolderAt(fd, "..");
        ::close(fd);
        fd = -1;
        const Level level = std::move(walked.back());
        walked.pop_back();
        struct stat st;
        if (parent < 0 || ::fstat(parent, &st) != 0 || st.st_dev != level.device || st.st_ino != level.inode) {
            // The tree was moved while it was walked: what is above is no longer ours to touch.
            if (parent >= 0) ::close(parent);
            return;
        }
        fd = parent;
        if (::unlinkat(fd, level.name.c_str(), AT_REMOVEDIR) != 0)
            (walked.empty() ? topStuck : walked.back().stuck).insert(level.name);
    }
    ::close(fd);
}

}  // namespace

bool isInstanceFolderName(const char* name) {
    const std::string_view text(name);
    const std::string making = std::string(kMakingMark) + kInstanceMark;
    return text.substr(0, sizeof kInstanceMark - 1) == kInstanceMark || text.substr(0, making.size()) == making;
}

namespace {

std::string uniqueName() {
    static std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = std::string(kInstanceMark) + std::to_string(::getpid()) + ".";
    for (int i = 0; i < 6; ++i) name += kLetters[generator() % (sizeof kLetters - 1)];
    return name;
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path.empty() ? std::string(".") : path;
}

}  // namespace

InstanceFolder::~InstanceFolder() {
    if (fd_ >= 0) ::close(fd_);
}

bool InstanceFolder::make(const std::string& parent) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
    const std::string folder = withoutTrailingSlashes(parent);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = uniqueName();
        const std::string making = folder + "/" + kMakingMark + name;
        const std::string named = folder + "/" + name;
        if (::mkdir(making.c_str(), 0777) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        const int fd = openFolderAt(AT_FDCWD, making.c_str());
        struct stat st;
        // Another process's folder of that name would be replaced by the rename.
        if (fd < 0 || !lockAlone(fd) || ::lstat(named.c_str(), &st) == 0 ||
            ::rename(making.c_str(), named.c_str()) != 0) {
            if (fd >= 0) ::close(fd);
            (void)::rmdir(making.c_str());
            // Taken by a start's sweep before it was held, or the name is in use: another name.
            continue;
        }
        fd_ = fd;
        path_ = named;
        invalidateNameCache(folder);
        return true;
    }
    return false;
}

void InstanceFolder::remove() {
    if (fd_ < 0) return;
    removeEntriesOf(fd_);
    (void)::rmdir(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    invalidateNameCache(detail::parentFolder(path_));
    path_.clear();
}

int removeAbandonedInstanceFolders(const std::string& parent) {
    const std::string folder = withoutTrailingSlashes(parent);
    const int parentFd = openFolderAt(AT_FDCWD, folder.c_str());
    if (parentFd < 0) return 0;
    const int listFd = ::dup(parentFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (dir == nullptr) {
        if (listFd >= 0) ::close(listFd);
        ::close(parentFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isInstanceFolderName(entry->d_name)) continue;
        // Only a real folder: a link of that name is no process's folder.
        const int fd = openFolderAt(parentFd, entry->d_name);
        if (fd < 0) continue;
        // A running process holds its folder; the lock of one that ended went with it.
        if (lockAlone(fd)) {
            removeEntriesOf(fd);
            if (::unlinkat(parentFd, entry->d_name, AT_REMOVEDIR) == 0) ++removed;
        }
        ::close(fd);
    }
    ::closedir(dir);
    ::close(parentFd);
    if (removed > 0) invalidateNameCache(folder);
    return removed;
}

}  // namespace platform
