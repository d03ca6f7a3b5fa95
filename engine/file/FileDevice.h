#pragma once
// One back end of the file manager: it opens, lists and inspects files below
// its own root. The folder device serves a host folder, the archive device the
// members of zip archives. Every operation answers failure by its result (null
// or false); the base answers failure to everything.

#include <cstdint>
#include <vector>

#include "engine/object/Object.h"
#include "engine/string/String.h"

class File;

/// What a status query or a folder listing says about one entry.
struct FileInfo {
    /// Bit values of flags.
    static constexpr std::uint32_t kFolder = 1;
    // A drive's flags hold one of its type codes instead.
    static constexpr std::uint32_t kDriveRemovable = 2;
    static constexpr std::uint32_t kDriveFixed = 4;
    static constexpr std::uint32_t kDriveRemote = 8;
    static constexpr std::uint32_t kDriveCdRom = 16;
    static constexpr std::uint32_t kDriveRamDisk = 32;

    std::uint32_t flags = 0;
    /// Seconds since 1970; 0 for drives.
    std::int32_t modified = 0;
    std::int32_t accessed = 0;
    std::int32_t created = 0;

    bool isFolder() const { return (flags & kFolder) != 0; }
};

/// Names with their infos, in the same order, and the names of the folders
/// among them. Listings append, so several devices can list into one.
struct FolderListing {
    std::vector<String> names;
    std::vector<FileInfo> infos;
    std::vector<String> folders;

    /// Appends one entry (and its name to the folders when the info says folder).
    void add(const String& name, const FileInfo& info);
    std::size_t size() const { return names.size(); }
    void clear();
};

class FileDevice : public Object {
public:
    String className() const override;

    /// Opens a file in one of the open modes (1 read, 2 write a new file, 3
    /// read and write a new file, 4 or 6 append; 8 added asks for a mapped
    /// file first). Answers a new File with one reference, which the caller
    /// releases, or null.
    virtual File* open(const String& path, std::int32_t mode);
    virtual bool remove(const String& path);
    /// Fills info; false when the entry is missing.
    virtual bool stat(const String& path, FileInfo& info);
    virtual bool makeFolder(const String& path);
    /// Removes an empty folder.
    virtual bool removeFolder(const String& path);
    /// Appends the entries of a folder matching the pattern (all when empty)
    /// to the listing.
    virtual bool getFolder(const String& path, FolderListing& listing, const String& pattern);
    /// The path as a full path; see each device.
    virtual bool fullPath(const String& path, String& out, bool mustExist);
    virtual bool exists(const String& path);
    /// Removes the temporary files of saves that never finished (a crash left
    /// them) from the folder; answers how many. Saves still in progress keep theirs.
    virtual std::int32_t removeStaleSaves(const String& folder);
    /// Whether this device would let a file be written at the path: its
    /// names fit and it stays below the device's roots. Devices that never
    /// write answer false.
    virtual bool mayWrite(const String& path);
};

/// The engine's spelling of a path: '\' becomes '/'; a path whose second
/// character is ':' gets a leading '/' ("c:\x" is "/c:/x"); a leading pair of
/// '\' (a network path) stays as it is.
String normaliseEnginePath(const String& path);
