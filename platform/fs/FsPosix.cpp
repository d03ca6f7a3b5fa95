// Descriptors, mappings, listings and folder changes over POSIX.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

#include "platform/fs/Fs.h"
#include "platform/fs/FsPosixInternal.h"
#include "platform/os/Os.h"

namespace platform {

namespace detail {

// Trailing separators are skipped first, so "a/b/" gives "a" just as "a/b" does. The result is the
// key handed to invalidateNameCache after a change, so it is never empty: a bare name gives "."
// and an entry right below the root gives "/".
std::string parentFolder(const std::string& path) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    const std::size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Works on the text alone and adds to whatever parts already holds, so a ".." can also take back a
// component the caller put there. With refuseAboveStart, "a/../../b" fails at the second ".."
// because parts is empty by then; without it that ".." is dropped and the result is "b". After
// false, parts keeps what was gathered so far.
bool pathParts(const std::string& path, bool refuseAboveStart, std::vector<std::string>& parts) {
    std::size_t start = 0;
    // The bound is inclusive so that an empty path or a trailing '/' yields one last empty part,
    // which is dropped. The final pass sets start to size + 1 and ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (parts.empty() && refuseAboveStart) return false;
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return true;
}

// A link is only seen here when the mode comes from lstat or a no-follow fstatat; a mode from stat
// describes the link's target.
EntryKind kindOf(unsigned mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::SymbolicLink;
    return EntryKind::Other;
}

// Times are cut to whole seconds. For a symbolic link the size is the length of its target text,
// not that of the file it leads to.
FileStatus toStatus(const struct stat& st) {
    FileStatus status;
    status.kind = kindOf(st.st_mode);
    status.size = static_cast<std::int64_t>(st.st_size);
    status.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    status.accessed = static_cast<std::int64_t>(st.st_atim.tv_sec);
    status.created = static_cast<std::int64_t>(st.st_ctim.tv_sec);
    return status;
}

}  // namespace detail

namespace {

int openFlags(OpenMode mode) {
    switch (mode) {
        case OpenMode::Read:
            return O_RDONLY;
        case OpenMode::WriteNew:
            return O_WRONLY | O_CREAT | O_TRUNC;
        case OpenMode::ReadWriteNew:
            return O_RDWR | O_CREAT | O_TRUNC;
        // With O_APPEND the system moves to the end before every write, so an earlier seek has no
        // effect on where the data lands.
        case OpenMode::Append:
            return O_WRONLY | O_CREAT | O_APPEND;
    }
    // Reached only by a value outside the enumeration; open turns the negative result into a
    // failure.
    return -1;
}

// The permissions asked for at a create; the process's umask takes bits away, so 022 leaves 0644.
constexpr mode_t kNewFileMode = 0666;
// One system call moves at most 1 GiB, so the count fits the signed return type even where that
// has 32 bits. It is 64 bits wide to match the other argument of std::min in read and write.
constexpr std::int64_t kLargestTransfer = 1 << 30;

}  // namespace

// ---------------------------------------------------------------------------
// FileDescriptor

FileDescriptor::~FileDescriptor() { close(); }

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this test, assigning an object to itself would close the descriptor it is meant to
    // keep.
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

namespace {

int injectedFailureStep = 0;
int diskSteps = 0;

/// Counts a step of writing to the disk; true when it is the one a test chose to fail.
bool failsAsFullDisk() {
    ++diskSteps;
    // Only the exact step fails: with 3 chosen, steps 1 and 2 pass, the third fails and the fourth
    // passes again. Counting goes on in every case, so a test can first run with 0 to learn how
    // many steps an operation takes.
    if (injectedFailureStep == 0 || diskSteps != injectedFailureStep) return false;
    errno = ENOSPC;
    return true;
}

}  // namespace

void injectDiskFailureForTests(int step) {
    // Restarting the count here makes the step number relative to this call, not to the start of
    // the process.
    injectedFailureStep = step;
    diskSteps = 0;
}

int diskStepsForTests() { return diskSteps; }

bool FileDescriptor::open(const std::string& path, OpenMode mode) {
    // Done before anything can fail, so after a false result the object is closed and never still
    // holds the previous file.
    close();
    const int flags = openFlags(mode);
    if (flags < 0) return false;
    int fd;
    // Without waiting: a named pipe would hold the open until a writer (or
    // reader) came, and a start-up reading its settings would hang.
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, kNewFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    // The run time the engine was written for cannot open a folder as a file,
    // and a pipe or socket is no file either.
    struct stat st;
    // The kind is checked on the open descriptor, not on the path, so the answer concerns the very
    // file that was opened even if the name is changed meanwhile.
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        const bool folder = known && S_ISDIR(st.st_mode);
        ::close(fd);
        // Set after the close, which may itself change errno.
        errno = folder ? EISDIR : EINVAL;
        return false;
    }
    // O_NONBLOCK served only the open. It is taken off again so that later reads and writes wait
    // for their data as the loops in read and write expect.
    const int statusFlags = ::fcntl(fd, F_GETFL);
    if (statusFlags >= 0) (void)::fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK);
    // A create may have added a name to the folder, which the lookup's remembered listing would
    // not show. It is forgotten even when the file was there already, as the open does not tell
    // the two apart.
    if (flags & O_CREAT) invalidateNameCache(detail::parentFolder(path));
    fd_ = fd;
    return true;
}

void FileDescriptor::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int FileDescriptor::release() {
    // The member is cleared before the value is handed out, so the destructor cannot close a
    // descriptor that now has another owner.
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

std::int64_t FileDescriptor::read(void* buffer, std::int64_t size) {
    if (fd_ < 0 || size < 0 || (size > 0 && buffer == nullptr)) return -1;
    auto* bytes = static_cast<char*>(buffer);
    std::int64_t done = 0;
    // A single read may bring less than was asked, so the loop goes on until the buffer is full or
    // a read brings 0, the end of the file. An error after some bytes still answers -1, though the
    // position has moved on.
    while (done < size) {
        const ssize_t got =
            ::read(fd_, bytes + done, static_cast<std::size_t>(std::min(size - done, kLargestTransfer)));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::int64_t FileDescriptor::write(const void* buffer, std::int64_t size) {
    if (fd_ < 0 || size < 0 || (size > 0 && buffer == nullptr)) return -1;
    // Counted once per call, however many system writes the loop below needs, and before any byte
    // goes out. A write of size 0 counts too.
    if (failsAsFullDisk()) return -1;
    const auto* bytes = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < size) {
        const ssize_t put =
            ::write(fd_, bytes + done, static_cast<std::size_t>(std::min(size - done, kLargestTransfer)));
        if (put < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // No progress without an error is treated as a failure, as trying again could loop for
        // ever. Part of the data may already be in the file whenever -1 is answered.
        if (put == 0) return -1;
        done += put;
    }
    return done;
}

std::int64_t FileDescriptor::seek(std::int64_t offset, SeekFrom from) {
    if (fd_ < 0) return -1;
    const int whence = from == SeekFrom::Start ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
    // lseek allows a position past the end, and the file grows only when something is written
    // there. Offset 0 from the end gives the length, but unlike size it moves the position.
    return static_cast<std::int64_t>(::lseek(fd_, static_cast<off_t>(offset), whence));
}

std::int64_t FileDescriptor::tell() const {
    if (fd_ < 0) return -1;
    return static_cast<std::int64_t>(::lseek(fd_, 0, SEEK_CUR));
}

std::int64_t FileDescriptor::size() const {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

// The order matters for the step count: a closed descriptor counts nothing, and a step chosen to
// fail never reaches fsync.
bool FileDescriptor::flush() { return fd_ >= 0 && !failsAsFullDisk() && ::fsync(fd_) == 0; }

namespace {

constexpr char kTemporaryMark[] = ".qel-tmp-";
// Without the terminating zero, so 9 characters.
constexpr std::size_t kTemporaryMarkLength = sizeof kTemporaryMark - 1;
constexpr std::size_t kTemporarySuffixLength = 6;
constexpr char kSuffixLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

/// Takes the descriptor's exclusive lock; without wait, answers false at once when another holds it.
bool lockExclusive(int fd, bool wait) {
    int result;
    do {
        // The lock belongs to the open file, not to the process: a second open of the same file
        // conflicts with it even within one process, and it ends when the last descriptor of that
        // open is closed.
        result = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

std::string randomSuffix() {
    // Seeded once per process; the process id is mixed in so that two processes differ even if
    // random_device gave both the same value.
    static std::mt19937_64 generator{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
    static std::mutex lock;
    // The generator is shared by all threads and changes its state with each number, so its use
    // must be serialised.
    std::lock_guard<std::mutex> guard(lock);
    std::string suffix;
    for (std::size_t i = 0; i < kTemporarySuffixLength; ++i) {
        // The -1 leaves out the terminating zero, giving an index from 0 to 61.
        suffix += kSuffixLetters[generator() % (sizeof kSuffixLetters - 1)];
    }
    return suffix;
}

}  // namespace

bool FileDescriptor::createTemporaryBeside(const std::string& path, std::string& temporaryPath) {
    close();
    const std::size_t slash = path.rfind('/');
    // "save/game.dat" splits into the folder "save/" and the name "game.dat", and the temporary
    // becomes something like "save/.game.dat.qel-tmp-Ab3xY9". Staying in the same folder keeps it
    // on the same file system, which a later rename over the target needs.
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        errno = EINVAL;
        return false;
    }
    if (failsAsFullDisk()) return false;
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // A name that just fits leaves no room for the marks: its temporary takes a shorter part of it.
    const std::size_t room = kMaxNameBytes - 1 - kTemporaryMarkLength - kTemporarySuffixLength;
    if (name.size() > room) name.resize(room);
    // A plain create's permissions, unless an existing file has its own.
    mode_t permissions = kNewFileMode;
    struct stat st;
    // stat follows a link, so for a link to a file the bits are those of its target.
    const bool keepsPermissions = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (keepsPermissions) permissions = st.st_mode & 07777;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + "." + name + kTemporaryMark + randomSuffix();
        int fd;
        do {
            // O_EXCL makes the create fail if the name exists, even as a dangling link, so no
            // existing entry is ever opened or emptied.
            fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            // Only a name already taken is worth another suffix; other errors would most likely
            // repeat.
            if (errno == EEXIST) continue;
            return false;
        }
        // The lock marks the file as a save in progress for as long as the
        // descriptor is open; removeStaleTemporaries leaves locked files alone.
        // Between the create and the lock another process may have swept the
        // new file away: then it has no name left and another is made.
        struct stat own;
        // A link count of 0 on the open file shows that its last name was removed before the lock
        // was gained.
        if (!lockExclusive(fd, true) || ::fstat(fd, &own) != 0 || own.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        // The umask applied to the create; an existing file's bits are copied as they are.
        if (keepsPermissions) (void)::fchmod(fd, permissions);
        invalidateNameCache(detail::parentFolder(candidate));
        fd_ = fd;
        // Written only on success; after a failure the caller's string is unchanged.
        temporaryPath = candidate;
        return true;
    }
    return false;
}

FolderHold::~FolderHold() { release(); }

void FolderHold::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool FolderHold::take(const std::string& folder, int operation) {
    // A folder already open is kept and the argument is then not looked at, which lets holdAlone
    // turn the shared lock of this object into an exclusive one. To hold another folder, release
    // must come first.
    if (fd_ < 0) {
        do {
            fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) return false;
    }
    int result;
    do {
        result = ::flock(fd_, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool FolderHold::share(const std::string& folder) {
    // Another run holds the folder alone only while it clears it: a moment.
    // One that stops there must not keep this run from starting unseen.
    constexpr std::uint32_t kStepMs = 50;
    const std::string shown = folder.empty() ? std::string(".") : folder;
    // waited adds up the pauses only. The notice comes when it equals 1000, after 20 pauses of 50
    // ms, and the wait ends at 10000, after 200. The equality test for the notice needs
    // kFolderHoldNoticeMs to be a multiple of kStepMs.
    for (std::uint32_t waited = 0;; waited += kStepMs) {
        if (take(folder, LOCK_SH | LOCK_NB)) return true;
        // A negative descriptor means the folder could not be opened, and an error other than
        // EWOULDBLOCK means that locking itself failed; waiting would help neither.
        if (fd_ < 0 || errno != EWOULDBLOCK) break;
        if (waited == kFolderHoldNoticeMs)
            debugOutput(("Waiting for another run of the program to release " + shown + "\n").c_str());
        if (waited >= kFolderHoldPatienceMs) {
            debugOutput(("Gave up waiting for " + shown + ": starting without sharing it\n").c_str());
            break;
        }
        sleepMs(kStepMs);
    }
    // take leaves the descriptor open when the lock is refused, so it is closed here; otherwise
    // holds would answer true.
    release();
    return false;
}

bool FolderHold::holdAlone(const std::string& folder) { return take(folder, LOCK_EX | LOCK_NB); }

int removeStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return 0;
    // The descriptor belongs to dir and goes with closedir, so it is not closed separately.
    // Opening and deleting relative to it keeps both in the folder being read, even if that folder
    // is renamed meanwhile.
    const int dirFd = ::dirfd(dir);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name)) continue;
        // Only a plain file is ours: a link or folder of that name is left alone.
        int fd;
        do {
            // O_NONBLOCK keeps a pipe with a matching name from stalling the sweep before the
            // check for a regular file rejects it.
            fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) continue;
        struct stat st;
        // A save in progress holds its lock; a crashed one holds nothing any more.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lockExclusive(fd, false) &&
            ::unlinkat(dirFd, entry->d_name, 0) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    ::closedir(dir);
    // The added "/x" makes parentFolder answer the folder itself: "saves" becomes "saves/x" and
    // then "saves", and an empty folder becomes ".".
    if (removed > 0) invalidateNameCache(detail::parentFolder((folder.empty() ? std::string(".") : folder) + "/x"));
    return removed;
}

bool isTemporaryName(const std::string& name) {
    const std::size_t tail = kTemporaryMarkLength + kTemporarySuffixLength;
    // The shortest match has 17 characters: a dot, one character of name, the 9 of the mark and
    // the 6 of the suffix, as in ".a.qel-tmp-ABC123". There the mark is looked for at 17 - 15 = 2.
    if (name.size() < tail + 2 || name[0] != '.') return false;
    const std::size_t mark = name.size() - tail;
    if (name.compare(mark, kTemporaryMarkLength, kTemporaryMark) != 0) return false;
    for (std::size_t i = mark + kTemporaryMarkLength; i < name.size(); ++i) {
        if (std::strchr(kSuffixLetters, name[i]) == nullptr) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// MappedFile

MappedFile::~MappedFile() { unmap(); }

MappedFile::MappedFile(MappedFile&& other) noexcept : data_(other.data_), size_(other.size_) {
    // The source must forget the view, or both destructors would unmap it.
    other.data_ = nullptr;
    other.size_ = 0;
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        unmap();
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

bool MappedFile::map(const FileDescriptor& file) {
    unmap();
    const std::int64_t size = file.size();
    // Covers a size of -1 from a closed or failing descriptor, an empty file, and a file too large
    // for the address type where size_t has 32 bits. The old view is gone by then in any case.
    if (size <= 0 || static_cast<std::uint64_t>(size) > SIZE_MAX) return false;
    void* view = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, file.get(), 0);
    if (view == MAP_FAILED) return false;
    data_ = static_cast<const std::uint8_t*>(view);
    size_ = size;
    return true;
}

void MappedFile::unmap() {
    // Needs the exact length given to mmap, so data_ and size_ must change together.
    if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), static_cast<std::size_t>(size_));
    data_ = nullptr;
    size_ = 0;
}

// ---------------------------------------------------------------------------
// Status and listings

bool listFolder(const std::string& folder, const std::string& pattern, std::vector<FolderEntry>& out) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return false;
    // Gathered apart from out, so the sort touches only this folder's entries and those the caller
    // already had stay in front in their order.
    std::vector<FolderEntry> found;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        // Copied, as the entry may be overwritten by the next readdir.
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || !matchesPattern(name, pattern)) continue;
        struct stat st;
        // An entry removed while listing is left out.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        found.push_back({name, detail::toStatus(st)});
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return lessByName(a.name, b.name); });
    out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

bool statusOf(const std::string& path, FileStatus& status) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    status = detail::toStatus(st);
    return true;
}

// Also false when a folder on the way may not be searched, so false does not prove that the name
// is free.
bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t fileSize(const std::string& path) {
    struct stat st;
    // A folder or device answers -1 too; a link is followed to its file.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

// AT_EACCESS asks with the effective user, the one a real open is judged by; plain access would
// use the real user.
bool isWritable(const std::string& path) { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

// ---------------------------------------------------------------------------
// Changes

bool makeFolder(const std::string& path) {
    // The umask applies to 0777. An existing folder makes this fail, so false does not mean that
    // the folder is absent.
    const bool made = ::mkdir(path.c_str(), 0777) == 0;
    if (made) invalidateNameCache(detail::parentFolder(path));
    return made;
}

bool removeFile(const std::string& path) {
    const bool removed = ::unlink(path.c_str()) == 0;
    if (removed) invalidateNameCache(detail::parentFolder(path));
    return removed;
}

bool removeFolder(const std::string& path) {
    const bool removed = ::rmdir(path.c_str()) == 0;
    if (removed) invalidateNameCache(detail::parentFolder(path));
    return removed;
}

bool renamePath(const std::string& from, const std::string& to) {
    // The step is counted before the rename is tried, so a rename that then fails has still been
    // counted.
    const bool renamed = !failsAsFullDisk() && ::rename(from.c_str(), to.c_str()) == 0;
    if (renamed) {
        // The old name leaves one folder and the new one appears in another, or in the same; both
        // listings are out of date.
        invalidateNameCache(detail::parentFolder(from));
        invalidateNameCache(detail::parentFolder(to));
    }
    return renamed;
}

bool copyFile(const std::string& from, const std::string& to, bool failIfExists) {
    FileDescriptor source;
    if (!source.open(from, OpenMode::Read)) return false;
    // Checked before the temporary is made, so a refused copy leaves nothing to clean up.
    if (failIfExists && exists(to)) return false;

    // The copy goes to a new file beside the target and replaces it only when
    // complete, so a failed copy leaves the old target as it was.
    FileDescriptor target;
    std::string temporary;
    if (!target.createTemporaryBeside(to, temporary)) return false;

    // The file goes over in pieces of 64 KiB, each one write step: 150000 bytes take 65536 + 65536
    // + 18928, three writes.
    std::vector<char> buffer(65536);
    bool ok = true;
    for (;;) {
        const std::int64_t got = source.read(buffer.data(), static_cast<std::int64_t>(buffer.size()));
        // A read error and the end of the file both leave the loop, but only the error clears ok,
        // so a half-read source never replaces the target.
        if (got < 0) ok = false;
        if (got <= 0) break;
        if (target.write(buffer.data(), got) != got) {
            ok = false;
            break;
        }
    }
    target.close();
    // The rename swaps the complete file in as one step: another process opening the target sees
    // the old content or the new, never a mixture.
    if (ok) ok = ::rename(temporary.c_str(), to.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    invalidateNameCache(detail::parentFolder(to));
    return ok;
}

// ---------------------------------------------------------------------------
// Paths

std::optional<std::string> currentFolder() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
        // Only a buffer that is too small is worth another try. It doubles each time, and the size
        // test stops the growth once it has passed 1 MiB.
        if (errno != ERANGE || buffer.size() > (1u << 20)) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

std::string fullPath(const std::string& path) {
    std::string absolute;
    if (!path.empty() && path[0] == '/') {
        absolute = path;
    } else {
        const auto current = currentFolder();
        if (!current) return {};
        // An empty path therefore gives the current folder itself. With "/work" as the current
        // folder, "../x//y" becomes "/work/../x//y" and ends as "/x/y".
        absolute = *current + "/" + path;
    }
    std::vector<std::string> parts;
    // A ".." above the root is dropped rather than refused, as the system does at "/": "/../b" is
    // "/b".
    detail::pathParts(absolute, false, parts);
    std::string result;
    for (const std::string& part : parts) result += "/" + part;
    // No parts left means the root, which the loop above would leave empty.
    return result.empty() ? "/" : result;
}

}  // namespace platform
