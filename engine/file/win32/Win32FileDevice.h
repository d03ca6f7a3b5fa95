#pragma once
// The folder device: serves the files below a root folder. Paths beginning
// with '/' bypass the root: "/c:/x" is x in the host folder mapped to drive C,
// any other "/a/b" is a/b under the process's current folder. A name missing
// under its exact spelling is found without regard to letter case, and a path
// that would climb above its root with ".." is refused, and so is every write
// (open to write, remove, folder made or removed) that would land outside the
// root it was asked below: symbolic links are followed to see where.

#include <cstdint>

#include "engine/file/FileDevice.h"
#include "platform/fs/Fs.h"

class Win32FileDevice : public FileDevice {
public:
    /// Size of the window of the buffered files handed out.
    static constexpr std::int32_t kBufferSize = 4096;

    /// The root is a host folder or a drive path ("c:/game/core", "/c:/x");
    /// '/' is appended to a non-empty root not ending with a separator.
    explicit Win32FileDevice(const String& root);

    String className() const override;

    const String& root() const { return root_; }

    /// The engine-level name of a path: without its leading separator when
    /// it has one, else appended to the root ("gui/x.png" under d:/game/core/
    /// is d:/game/core/gui/x.png; "/c:/qel.cfg" is c:/qel.cfg).
    String resolve(const String& path) const;
    /// Where a path lies on the host: found, missing (then where it would be
    /// made, reusing the case of the folders that exist), or refused.
    platform::ResolvedPath hostPath(const String& path) const;

    /// Opens in one of the modes 1, 2, 3, 4, 6, each with or without 8: a
    /// mapped file when 8 asks for one and it can be had, else a buffered file
    /// over a Win32File. Any other mode reports "Bad open flags". Mode 2 on a
    /// missing or plain file writes a temporary file beside it that replaces it
    /// only when the file is released with every write done; a link or device
    /// is written in place. Every mode that writes first sweeps the folder of
    /// the temporary files that unfinished saves left there.
    File* open(const String& path, std::int32_t mode) override;
    bool remove(const String& path) override;
    /// The entry's own status: a symbolic link is not followed.
    bool stat(const String& path, FileInfo& info) override;
    bool makeFolder(const String& path) override;
    bool removeFolder(const String& path) override;
    /// "/" (or "\") lists the mapped drives ("C:", ...), each a folder.
    /// Other folders list sorted by name without regard to case, without "."
    /// and ".."; symbolic links are never listed as folders; the temporary
    /// files of saves in progress are left out.
    bool getFolder(const String& path, FolderListing& listing, const String& pattern) override;
    /// The full path: a drive path ("c:/core/x") when the file lies in a mapped
    /// drive, else the host's absolute path.
    bool fullPath(const String& path, String& out, bool mustExist) override;
    bool exists(const String& path) override;
    std::int32_t removeStaleSaves(const String& folder) override;
    /// A write there stays inside the path's root (links followed) and its
    /// names fit the host's limits.
    bool mayWrite(const String& path) override;

private:
    platform::ResolvedPath hostRoot() const;
    /// The host folder a path is found below: its drive's, the current
    /// folder for other absolute paths, else the device root. Empty for an
    /// unmapped drive.
    std::string hostRootOf(const String& path) const;
    bool writeStaysInside(const String& path, const platform::ResolvedPath& host) const;

    String root_;
};
