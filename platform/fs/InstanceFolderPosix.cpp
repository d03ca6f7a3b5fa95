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
#include <string>

#include "platform/fs/Fs.h"
#include "platform/fs/FsPosixInternal.h"

namespace platform {

namespace {

constexpr char kInstanceMark[] = "run.";
// A folder is made under this name and takes the instance name once it is
// held: the sweep never sees one that nobody holds yet.
constexpr char kMakingMark[] = ".making.";
// Deeper than any tree the program makes; a deeper one stays rather than
// letting a crafted tree exhaust the stack.
constexpr int kMaxDepth = 64;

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

/// Removes every entry of the open folder; a link or file goes as an entry of
/// its own. The descriptor stays open.
void removeEntriesOf(int folderFd, int depth) {
    if (depth > kMaxDepth) return;
    const int listFd = ::dup(folderFd);
    if (listFd < 0) return;
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (::unlinkat(folderFd, name, 0) == 0) continue;
        const int child = openFolderAt(folderFd, name);
        if (child < 0) continue;
        removeEntriesOf(child, depth + 1);
        ::close(child);
        (void)::unlinkat(folderFd, name, AT_REMOVEDIR);
    }
    ::closedir(dir);
}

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
            if (fd >= 0) continue;
            return false;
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
    removeEntriesOf(fd_, 0);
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
        if (std::strncmp(entry->d_name, kInstanceMark, sizeof kInstanceMark - 1) != 0) continue;
        // Only a real folder: a link of that name is no process's folder.
        const int fd = openFolderAt(parentFd, entry->d_name);
        if (fd < 0) continue;
        // A running process holds its folder; the lock of one that ended went with it.
        if (lockAlone(fd)) {
            removeEntriesOf(fd, 0);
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
