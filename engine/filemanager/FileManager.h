#pragma once
// The one file manager: every file the program reads or writes is named by an
// engine path and opened through it. It tries its devices in order; from its
// search path it builds, for each folder, a folder device and, when the folder
// holds "*.qel" archives, an archive device over them, so a loose file wins
// over its own folder's archives and everything in later folders.
//
// Engine paths use '/' ('\' is taken as '/'); a path beginning with '/' is
// absolute ("/c:/qel.cfg" is qel.cfg at the root of drive C), any other is
// looked up under each device's root.
//
// What a player makes lives on drive C, never in the data tree: a relative
// path in a player's folder ("user/...", "replays/...") is written, removed
// and made under drive C only, and read from there before the search folders.

#include <cstdint>
#include <vector>

#include "engine/file/File.h"
#include "engine/file/FileDevice.h"
#include "engine/object/ObjectManager.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"

class FileManager : public ObjectManager {
public:
    FileManager();
    ~FileManager() override;

    String managerClassName() const override;

    /// Retains the device and appends it; null does nothing.
    void addDevice(FileDevice* device);
    /// Releases and removes every occurrence of the device.
    void removeDevice(FileDevice* device);
    /// Fills the vector with the devices in order (not retained).
    void listDevices(std::vector<FileDevice*>& out) const;

    /// The first device's file (one reference, the caller releases it), or null.
    /// A write goes to the first folder device or nowhere: when that folder
    /// refuses it (read-only, missing), later folders are not tried and a
    /// warning names the path.
    /// A loose file opened to write with truncation (mode 2) is written to a
    /// temporary file beside it, which takes the file's place only when the
    /// writer calls commit() with every write done: until then, flushed or
    /// not, readers see the old contents (or no file), and a save that failed
    /// or was released without commit() leaves the old file as it was. A path with a name longer than the host takes is
    /// never opened to write.
    File* open(const String& path, std::int32_t mode);
    /// As open, holding the reference.
    Ref<File> openRef(const String& path, std::int32_t mode) { return Ref<File>::adopt(open(path, mode)); }
    /// Whether every name of the path fits the host's limit on names.
    static bool nameFits(const String& path);
    /// The path as the player finds the file: a drive path ("/c:/x.sav") as
    /// the file in the drive's host folder; any other unchanged.
    static String shownPath(const String& path);
    /// Whether a file could be written at the path: its names fit and some
    /// device would keep the write below its roots (links followed).
    bool mayWrite(const String& path);
    bool remove(const String& path);
    bool stat(const String& path, FileInfo& info);
    bool makeFolder(const String& path);
    /// Lists the folder through every device into the listing; true when any
    /// device could. The entries come device by device in device order, each
    /// device's sorted by name without regard to case; a name an earlier device
    /// listed (letter case aside) is left out, since that device answers every
    /// open of it.
    bool getFolder(const String& path, FolderListing& listing);
    /// As getFolder, the entries of every device in one order by name
    /// (letter case aside): the data tree as an author browses it, an own
    /// folder's entries among the starter data's rather than before them.
    bool getFolderSorted(const String& path, FolderListing& listing);
    bool exists(const String& path);
    /// Asks every device to remove from the folder the temporary files that
    /// unfinished saves left behind (they never show in listings); answers how
    /// many went. Whoever empties a folder calls it after removing the entries.
    std::int32_t removeStaleSaves(const String& folder);
    /// The first device's full path of an existing file, else the first
    /// device's full path at all, else the path itself. No normalisation.
    String fullPath(const String& path);
    /// The full path relative to the first device root that contains it, or
    /// the path itself.
    String relativePath(const String& path);

    /// Whether the path lies in a player's folder ("user", "replays"), which
    /// drive C holds whatever the search path says.
    static bool isPlayerPath(const String& path);

    /// '\' becomes '/', "c:\x" becomes "/c:/x", a leading "\\" stays.
    static String normalisePath(const String& path);
    /// Splits at the last separator and the last dot of the name. Each output
    /// is optional; folder is set only when there is a separator, extension
    /// only when the name has a dot. An empty path empties every output.
    static void splitPath(const String& path, String* folder, String* name, String* extension);
    /// folder + '/' (unless empty or already ending so) + name + '.' (unless
    /// the extension has it) + extension (when not empty).
    static String makePath(const String& folder, const String& name, const String& extension);

    /// Sets the ';'-separated search folders and rebuilds the devices (the
    /// mounted folder goes too). An empty text means the current folder.
    void setSearchPath(const String& text);
    const String& searchPath() const { return searchPath_; }
    const std::vector<String>& searchEntries() const { return searchEntries_; }
    struct SearchFolder {
        String root;  ///< as the devices use it, the current folder put before a relative entry
        bool found;   ///< whether a folder is there
    };
    /// The search folders in order, and which of them are there. Relative
    /// entries are left out while the working folder cannot be read.
    std::vector<SearchFolder> searchFolders() const;
    /// Replaces the mounted folder's devices by a folder device (and archive
    /// device) for the folder, placed last.
    void mountFolder(const String& folder);
    /// The devices of the mounted folder, in order (not retained).
    const std::vector<FileDevice*>& mountedDevices() const { return mounted_; }

    /// Adds a folder device for the current folder; false (with the warning
    /// "Could not locate current directory") when it cannot be read.
    static bool addCurrentFolderDevice(FileManager& manager);
    /// An archive device over the files of the device's root matching the
    /// pattern, opened in listing order; null when none could be opened.
    static Ref<FileDevice> makeArchiveDevice(FileDevice* device, const String& pattern);

    /// Back to the state of static initialisation: no devices, no search
    /// path, not created.
    void resetForTests();

protected:
    /// Sets the empty search path: the current folder and its archives.
    bool onCreate() override;
    /// Forgets the mounted folder; the devices stay until the manager goes.
    void onDestroy() override;

private:
    void rebuildDevices();
    /// The search entries as device roots (found not yet asked).
    std::vector<SearchFolder> searchRoots() const;
    /// Adds a folder device over the root and its archive device; answers them.
    std::vector<FileDevice*> addFolderDevices(const String& root);
    /// The devices an operation on the path tries, in order: drive C alone for
    /// a player's file that is written, drive C first for one that is read.
    std::vector<FileDevice*> devicesFor(const String& normal, bool writing) const;
    const std::vector<Ref<Object>>& devices() const { return objects(); }
    FileDevice* deviceAt(std::size_t index) const;

    String searchPath_;
    std::vector<String> searchEntries_;
    /// Devices of the mounted folder; held by the device list.
    std::vector<FileDevice*> mounted_;
    /// Drive C's folder device for the player's folders; set with the search path.
    Ref<FileDevice> playerDevice_;
};

/// The one file manager, built on first use, with no devices until it is created.
FileManager& fileManager();
