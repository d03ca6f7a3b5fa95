#pragma once
// Files and folders of the host: descriptors, read-only mappings, folder
// listings with the Windows pattern rules, folder and file operations, the
// drive letters the engine's paths use, and the lookup that finds a file whose
// name differs from the asked one only in letter case.
//
// Paths given here are host paths ('/' separators). Every operation answers
// failure by its result (-1, false, an empty value) and never reports.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------
// Descriptors

enum class OpenMode {
    Read,          ///< read only
    WriteNew,      ///< write only; created, truncated
    ReadWriteNew,  ///< read and write; created, truncated
    Append,        ///< write only at the end; created
};

enum class SeekFrom { Start, Current, End };

/// An open file descriptor, closed when the object goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    /// Takes over an open descriptor.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    /// Opens a file (never a folder); created files get read and write
    /// permission. Closes what was open before. False when it fails.
    bool open(const std::string& path, OpenMode mode);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int get() const { return fd_; }
    /// Gives up ownership and answers the descriptor.
    int release();

    /// Reads up to size bytes; fewer only at the end of the file. -1 on failure.
    std::int64_t read(void* buffer, std::int64_t size);
    /// Writes all size bytes; -1 on failure.
    std::int64_t write(const void* buffer, std::int64_t size);
    /// Moves the position; answers the new position, or -1.
    std::int64_t seek(std::int64_t offset, SeekFrom from);
    std::int64_t tell() const;
    /// The file's length, or -1.
    std::int64_t size() const;
    /// Commits the file's data to the disk.
    bool flush();
    /// Creates and opens for writing a new file beside path, named
    /// ".<name>.qel-tmp-XXXXXX" and never one that exists. It gets the
    /// permission bits of path when that is a file, else those of a plain
    /// create. Closes what was open before. False when it fails.
    bool createTemporaryBeside(const std::string& path, std::string& temporaryPath);

private:
    int fd_ = -1;
};

/// Fault injection for tests: counts the steps that put bytes on the disk
/// (making a temporary, each write, each flush, each rename) from now on and
/// fails the one numbered step (from 1) as a full disk would; 0 fails none.
void injectDiskFailureForTests(int step);
/// The steps counted since the last injectDiskFailureForTests.
int diskStepsForTests();

/// A hold on a folder that other processes see: any number may share one
/// folder, and one that holds it alone knows no other process uses it.
/// Ends with the object (or the process).
/// How long a start waits in silence for a folder another run holds alone.
inline constexpr std::uint32_t kFolderHoldNoticeMs = 1000;
/// How long it waits at most.
inline constexpr std::uint32_t kFolderHoldPatienceMs = 10000;

class FolderHold {
public:
    FolderHold() = default;
    ~FolderHold();
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;

    /// Shares the folder, waiting while another holds it alone: after
    /// kFolderHoldNoticeMs it says so on the debug output, after
    /// kFolderHoldPatienceMs it gives up with a line. False when it cannot be
    /// opened or the wait was given up.
    bool share(const std::string& folder);
    /// Holds the folder alone, without waiting: false while another process
    /// shares it. A shared hold of this object is turned into it.
    bool holdAlone(const std::string& folder);
    void release();
    bool holds() const { return fd_ >= 0; }

private:
    bool take(const std::string& folder, int operation);

    int fd_ = -1;
};

/// A folder of this process's own below a folder that several processes
/// share: made under a name no other process has, and held, so others can
/// tell it is in use, for as long as the object lives.
class InstanceFolder {
public:
    InstanceFolder() = default;
    ~InstanceFolder();
    InstanceFolder(const InstanceFolder&) = delete;
    InstanceFolder& operator=(const InstanceFolder&) = delete;

    /// Makes and holds a new folder below parent, letting go of one held
    /// before; false when it cannot be made.
    bool make(const std::string& parent);
    /// Deletes the folder and everything below it (a link goes, never what it
    /// leads to) and lets go of it.
    void remove();
    /// The folder's host path; empty while none is held.
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

/// Removes the folders InstanceFolder made below parent whose process has
/// ended without removing its own (a crash, a kill, also one in the middle of
/// making it), with everything below them at any depth. Answers how many it
/// removed.
int removeAbandonedInstanceFolders(const std::string& parent);
/// Whether a folder entry's name is one InstanceFolder makes (or was making
/// when its run was killed): a sweep of the shared folder leaves it to
/// removeAbandonedInstanceFolders.
bool isInstanceFolderName(const char* name);

/// Whether a folder entry's name is one createTemporaryBeside makes.
bool isTemporaryName(const std::string& name);
/// Removes the files of the folder (not of its sub-folders) that
/// createTemporaryBeside made and no open descriptor holds any more: what a
/// save that never finished (a crash) left behind. Answers how many it removed.
int removeStaleTemporaries(const std::string& folder);

/// A read-only view of a whole file, unmapped when the object goes.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    /// Maps the whole file open on the descriptor for reading. An empty file
    /// cannot be mapped. The descriptor may be closed afterwards.
    bool map(const FileDescriptor& file);
    void unmap();
    bool isMapped() const { return data_ != nullptr; }
    const std::uint8_t* data() const { return data_; }
    std::int64_t size() const { return size_; }

private:
    const std::uint8_t* data_ = nullptr;
    std::int64_t size_ = 0;
};

// ---------------------------------------------------------------------------
// Status and listings

/// What an entry is in itself: a symbolic link is reported as such, never as
/// the folder or file it points to.
enum class EntryKind { File, Folder, SymbolicLink, Other };

struct FileStatus {
    EntryKind kind = EntryKind::Other;
    std::int64_t size = 0;
    /// Seconds since 1970.
    std::int64_t modified = 0;
    std::int64_t accessed = 0;
    /// The last status change; the host keeps no creation time.
    std::int64_t created = 0;
};

struct FolderEntry {
    std::string name;
    FileStatus status;
    bool isFolder() const { return status.kind == EntryKind::Folder; }
};

/// Whether a name matches a pattern with the Windows rules: '*' any run of
/// characters, '?' one character, letter case ignored; a pattern ending in
/// ".*" also matches the names without that extension, so "*.*" matches
/// every name. An empty pattern matches every name.
bool matchesPattern(const std::string& name, const std::string& pattern);

/// Orders names without regard to case (as upper case, the way the Windows
/// disk format orders them), names equal that way by their bytes.
bool lessByName(const std::string& a, const std::string& b);

/// Lists the entries of a folder whose names match the pattern, without "."
/// and "..", sorted with lessByName, and appends them to out. Symbolic links
/// are listed as links and not followed. False when the folder cannot be read.
bool listFolder(const std::string& folder, const std::string& pattern, std::vector<FolderEntry>& out);

/// The status of the entry itself (a link is not followed). False when missing.
bool statusOf(const std::string& path, FileStatus& status);
/// Whether the path names something (a link is followed: a dangling link does not exist).
bool exists(const std::string& path);
/// Whether the path names a folder (a link to a folder counts).
bool isFolder(const std::string& path);
/// The size of a file, or -1.
std::int64_t fileSize(const std::string& path);
/// Whether the process may write to the file (a link is followed).
bool isWritable(const std::string& path);

// ---------------------------------------------------------------------------
// Changes. Each keeps the case-insensitive lookup's memory up to date.

bool makeFolder(const std::string& path);
/// Removes a file or a link (never a folder).
bool removeFile(const std::string& path);
/// Removes an empty folder.
bool removeFolder(const std::string& path);
/// Renames a file or folder, replacing an existing file of the new name.
bool renamePath(const std::string& from, const std::string& to);
/// Copies a file's bytes; with failIfExists an existing target is kept and the copy fails.
bool copyFile(const std::string& from, const std::string& to, bool failIfExists);

// ---------------------------------------------------------------------------
// Paths

/// The process's current folder (no trailing '/'), or nothing when it cannot be read.
std::optional<std::string> currentFolder();
/// The absolute form of a path, with "." and ".." and doubled separators
/// removed by the text alone (links are not resolved). Empty when the current
/// folder is needed and cannot be read.
std::string fullPath(const std::string& path);

enum class ResolveResult {
    Found,    ///< path names an existing entry
    Missing,  ///< nothing exists there; path is where it would be made
    Refused,  ///< the relative path climbs above the root
};

struct ResolvedPath {
    ResolveResult result = ResolveResult::Refused;
    /// The host path; empty when refused.
    std::string path;
};

/// The longest name of one path component the host takes, in bytes.
inline constexpr std::size_t kMaxNameBytes = 255;
/// The longest whole path the host takes, in bytes.
inline constexpr std::size_t kMaxPathBytes = 4095;

/// Whether every component of the path, and the whole, is within the host's limits.
bool fitsNameLimits(const std::string& path);

/// Whether the path lies inside the folder once every symbolic link on
/// either is followed (a missing tail is taken as written). A dangling link
/// on the way, or a ".." in a missing tail, answers false: where a write
/// would land cannot be told.
bool liesWithin(const std::string& folder, const std::string& path);

/// The entry a save to the path replaces: the path itself, or for a symbolic
/// link the real path of its final target. Empty for a link that dangles or
/// cannot be followed.
std::string savedEntryOf(const std::string& path);

/// Finds a path below a host root. "." and empty components are dropped and
/// ".." goes back one component; a ".." above the root is refused. A
/// component missing under its exact name is matched against the folder's
/// entries without regard to case (the first in lessByName order wins when
/// several match). When a component is missing altogether, the path keeps it
/// and the rest as given, so a file written there reuses the case of every
/// folder that exists.
ResolvedPath resolvePath(const std::string& root, const std::string& relative);

/// Forgets every folder the case-insensitive lookup has read. Changes made
/// through this layer and changes that touch a folder's modification time are
/// noticed without it.
void invalidateNameCache();
/// Forgets one folder.
void invalidateNameCache(const std::string& folder);
/// How many folders the lookup remembers (for tests).
std::size_t nameCacheSize();

// ---------------------------------------------------------------------------
// Drives

struct DriveInfo {
    char letter = 'C';  ///< upper case
    /// The host folder, ending with '/'.
    std::string folder;
};

/// The mapped drives, by letter: C (the current folder unless QEL_DRIVE_C
/// names another; missing only when neither can be read) and every other
/// letter whose QEL_DRIVE_<letter> is set and not empty. The mapping is read
/// at the first query and kept.
std::vector<DriveInfo> drives();
/// The host folder of a drive letter (either case), ending with '/'; nothing when unmapped.
std::optional<std::string> driveFolder(char letter);
/// Forgets the mapping, so the next query reads the environment and the
/// current folder again (for tests).
void resetDrives();

/// Splits an engine drive path ("c:/x", "/c:/x", "c:" or "/c:") into its upper
/// case letter and the rest after the colon and its separators. False when the
/// path names no drive.
bool splitDrivePath(const std::string& path, char& letter, std::string& rest);
/// Makes one folder right below a drive ("c:/work") answer from another host
/// folder in this process, in resolveDrivePath and toDrivePath, so each
/// process can keep its own behind one engine path; an empty host folder ends
/// it. resetDrives ends every one.
void redirectDriveFolder(const std::string& drivePath, const std::string& hostFolder);
/// Resolves an engine drive path to the host through the drive's folder; a
/// drive that is not mapped, or a rest that climbs above it, is refused.
ResolvedPath resolveDrivePath(const std::string& path);
/// The engine drive path ("c:/x") of a host path lying in a mapped drive's
/// folder (the longest such folder wins); nothing otherwise.
std::optional<std::string> toDrivePath(const std::string& hostPath);

}  // namespace platform
