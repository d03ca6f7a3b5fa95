#include "engine/file/win32/Win32FileDevice.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <utility>

#include "engine/file/BufferedFile.h"
#include "engine/file/win32/Win32File.h"
#include "engine/file/win32/Win32MmapFile.h"
#include "engine/object/Ref.h"
#include "engine/report/ErrorReporter.h"

namespace {

constexpr const char* kWin32DeviceSource = "file/win32_file_device";
constexpr std::int32_t kMapFlag = 8;

std::string toStd(const String& text) { return std::string(text.c_str(), text.length()); }

String toString(const std::string& text) { return String(text.c_str(), static_cast<std::uint32_t>(text.size())); }

std::string withForwardSlashes(std::string text) {
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return text;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

/// The folder a host path lies in ("." for a bare name).
std::string parentOf(const std::string& hostPath) {
    const std::size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : hostPath.substr(0, slash);
}

bool namesDrive(const std::string& path) {
    char letter;
    std::string rest;
    return platform::splitDrivePath(path, letter, rest);
}

bool toOpenMode(std::int32_t mode, platform::OpenMode& out) {
    switch (mode) {
        case 1:
            out = platform::OpenMode::Read;
            return true;
        case 2:
            out = platform::OpenMode::WriteNew;
            return true;
        case 3:
            out = platform::OpenMode::ReadWriteNew;
            return true;
        case 4:
        case 6:
            out = platform::OpenMode::Append;
            return true;
        default:
            return false;
    }
}

std::int32_t clampTime(std::int64_t seconds) {
    if (seconds < 0) return 0;
    return seconds > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(seconds);
}

FileInfo toInfo(const platform::FileStatus& status) {
    FileInfo info;
    info.flags = status.kind == platform::EntryKind::Folder ? FileInfo::kFolder : 0;
    info.modified = clampTime(status.modified);
    info.accessed = clampTime(status.accessed);
    info.created = clampTime(status.created);
    return info;
}

// Whether a truncating open goes to a temporary file that replaces the target
// when finished. A device or a file the process may not write keeps the
// in-place open (and its answer); a link is answered for its target.
/// The folder an entry lies in, found or not.
platform::ResolvedPath folderOf(const platform::ResolvedPath& host) { return {host.result, parentOf(host.path)}; }

bool savesBeside(const std::string& hostPath) {
    if (hostPath.empty()) return false;
    platform::FileStatus status;
    if (!platform::statusOf(hostPath, status)) return true;
    return status.kind == platform::EntryKind::File && platform::isWritable(hostPath);
}

}  // namespace

Win32FileDevice::Win32FileDevice(const String& root) : root_(root) {
    if (!root_.empty() && !isSeparator(root_[root_.length() - 1])) root_ += '/';
}

String Win32FileDevice::className() const { return String("Win32FileDevice"); }

String Win32FileDevice::resolve(const String& path) const {
    if (!path.empty() && isSeparator(path[0])) return path.substr(1);
    return root_ + path;
}

platform::ResolvedPath Win32FileDevice::hostRoot() const {
    const std::string root = withForwardSlashes(toStd(root_));
    if (namesDrive(root)) return platform::resolveDrivePath(root);
    // Relative names below the root are matched without regard to case, the
    // root itself is taken as given.
    return {platform::ResolveResult::Found, root};
}

std::string Win32FileDevice::hostRootOf(const String& path) const {
    std::string text = withForwardSlashes(toStd(path));
    const bool absolute = !text.empty() && text[0] == '/';
    if (absolute) text.erase(0, 1);
    char letter;
    std::string rest;
    if (platform::splitDrivePath(text, letter, rest)) return platform::driveFolder(letter).value_or(std::string());
    if (absolute) return ".";
    const platform::ResolvedPath root = hostRoot();
    return root.path.empty() ? std::string(".") : root.path;
}

bool Win32FileDevice::writeStaysInside(const String& path, const platform::ResolvedPath& host) const {
    if (host.result == platform::ResolveResult::Refused || !platform::fitsNameLimits(host.path)) return false;
    const std::string root = hostRootOf(path);
    return !root.empty() && platform::liesWithin(root, host.path.empty() ? std::string(".") : host.path);
}

bool Win32FileDevice::mayWrite(const String& path) { return writeStaysInside(path, hostPath(path)); }

platform::ResolvedPath Win32FileDevice::hostPath(const String& path) const {
    std::string text = withForwardSlashes(toStd(path));
    // A drive path is absolute whether or not it begins with '/': the host
    // never gets a folder literally named "c:".
    if (!text.empty() && text[0] == '/') {
        text.erase(0, 1);
        if (namesDrive(text)) return platform::resolveDrivePath(text);
        return platform::resolvePath(std::string(), text);
    }
    if (namesDrive(text)) return platform::resolveDrivePath(text);
    const platform::ResolvedPath root = hostRoot();
    if (root.result == platform::ResolveResult::Refused) return root;
    return platform::resolvePath(root.path, text);
}

File* Win32FileDevice::open(const String& path, std::int32_t mode) {
    const bool wantsMapping = mode >= 0 && (mode & kMapFlag) != 0;
    const std::int32_t baseMode = wantsMapping ? mode & ~kMapFlag : mode;
    platform::OpenMode openMode;
    if (!toOpenMode(baseMode, openMode)) {
        reportWarning(kWin32DeviceSource, __LINE__, "Bad open flags");
        return nullptr;
    }
    const platform::ResolvedPath host = hostPath(path);
    if (host.result == platform::ResolveResult::Refused) return nullptr;
    if (host.result == platform::ResolveResult::Missing && openMode == platform::OpenMode::Read) return nullptr;
    // A link may lead anywhere: what is written lands inside the root or nowhere.
    if (openMode != platform::OpenMode::Read && !writeStaysInside(path, host)) return nullptr;
    if (openMode != platform::OpenMode::Read) platform::removeStaleTemporaries(parentOf(host.path));
    platform::FileDescriptor descriptor;
    std::string temporary;
    // Through a link the save replaces the link's target, beside it: the link stays a link.
    const std::string saved =
        openMode == platform::OpenMode::WriteNew ? platform::savedEntryOf(host.path) : std::string();
    if (!saved.empty() && savesBeside(saved)) {
        // Writing in place would cut the old file before a byte of the new one
        // is safe: a save that cannot make its temporary (no space, no inode,
        // a folder it may not write) fails and leaves the old file alone.
        if (!descriptor.createTemporaryBeside(saved, temporary)) {
            // A missing folder is no fault of the disk: the open fails as a plain one would.
            const int reason = errno;
            if (reason != ENOENT)
                reportWarning(kWin32DeviceSource, __LINE__, "Cannot save %s: %s", host.path.c_str(),
                              std::strerror(reason));
            return nullptr;
        }
    }
    if (temporary.empty() && !descriptor.open(host.path, openMode)) return nullptr;

    if (wantsMapping) {
        Ref<Win32MmapFile> mapped = makeRef<Win32MmapFile>();
        if (mapped->open(descriptor, baseMode)) return mapped.detach();
    }
    Ref<Win32File> disk = temporary.empty() ? makeRef<Win32File>(std::move(descriptor))
                                            : makeRef<Win32File>(std::move(descriptor), std::move(temporary), saved);
    Ref<BufferedFile> buffered = makeRef<BufferedFile>();
    if (!buffered->open(disk.get(), kBufferSize, 0)) return nullptr;
    return buffered.detach();
}

bool Win32FileDevice::remove(const String& path) {
    const platform::ResolvedPath host = hostPath(path);
    // The entry itself goes, a link and not its target; its folder must lie inside.
    return host.result == platform::ResolveResult::Found && writeStaysInside(path, folderOf(host)) &&
           platform::removeFile(host.path);
}

bool Win32FileDevice::stat(const String& path, FileInfo& info) {
    info.flags = 0;
    const platform::ResolvedPath host = hostPath(path);
    if (host.result != platform::ResolveResult::Found) return false;
    platform::FileStatus status;
    if (!platform::statusOf(host.path.empty() ? std::string(".") : host.path, status)) return false;
    info = toInfo(status);
    return true;
}

bool Win32FileDevice::makeFolder(const String& path) {
    const platform::ResolvedPath host = hostPath(path);
    return host.result == platform::ResolveResult::Missing && writeStaysInside(path, host) &&
           platform::makeFolder(host.path);
}

bool Win32FileDevice::removeFolder(const String& path) {
    const platform::ResolvedPath host = hostPath(path);
    return host.result == platform::ResolveResult::Found && writeStaysInside(path, folderOf(host)) &&
           platform::removeFolder(host.path);
}

bool Win32FileDevice::getFolder(const String& path, FolderListing& listing, const String& pattern) {
    if (path.length() == 1 && isSeparator(path[0])) {
        for (const platform::DriveInfo& drive : platform::drives()) {
            FileInfo info;
            info.flags = FileInfo::kDriveFixed;
            listing.add(toString(std::string(1, drive.letter) + ":"), info);
            // Its flags hold the drive type, yet a drive is a folder to whoever walks the listing.
            listing.folders.push_back(listing.names.back());
        }
        return true;
    }
    const platform::ResolvedPath host = hostPath(path);
    if (host.result != platform::ResolveResult::Found) return false;
    std::vector<platform::FolderEntry> entries;
    const std::string searchPattern = pattern.empty() ? std::string("*.*") : toStd(pattern);
    if (!platform::listFolder(host.path, searchPattern, entries)) return false;
    for (const platform::FolderEntry& entry : entries) {
        // A save in progress is not an entry of the folder yet.
        if (platform::isTemporaryName(entry.name)) continue;
        listing.add(toString(entry.name), toInfo(entry.status));
    }
    return true;
}

bool Win32FileDevice::fullPath(const String& path, String& out, bool mustExist) {
    const platform::ResolvedPath host = hostPath(path);
    if (host.result == platform::ResolveResult::Refused) {
        out = path;
        return false;
    }
    if (mustExist && (host.result != platform::ResolveResult::Found || !platform::exists(host.path))) return false;
    const std::string full = platform::fullPath(host.path.empty() ? std::string(".") : host.path);
    if (full.empty()) {
        out = path;
        return false;
    }
    if (const auto drivePath = platform::toDrivePath(full)) {
        out = toString(*drivePath);
    } else {
        out = toString(full);
    }
    return true;
}

std::int32_t Win32FileDevice::removeStaleSaves(const String& folder) {
    const platform::ResolvedPath host = hostPath(folder);
    if (host.result != platform::ResolveResult::Found) return 0;
    return platform::removeStaleTemporaries(host.path.empty() ? std::string(".") : host.path);
}

bool Win32FileDevice::exists(const String& path) {
    const platform::ResolvedPath host = hostPath(path);
    return host.result == platform::ResolveResult::Found && platform::exists(host.path.empty() ? "." : host.path);
}
