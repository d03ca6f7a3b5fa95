#pragma once
// The archive device: serves the members of one folder's zip archives
// ("*.qel") as if they lay in that folder. It only reads. Whoever builds it
// opens the archive files and hands them over:
//
//     auto device = makeRef<ZipFileDevice>();
//     for (File* archive : archivesInListingOrder) {
//         device->addArchive(archive);  // the device retains what it keeps
//         archive->release();           // the caller's own reference
//     }
//     device->finish();                 // builds the member index
//
// Member names are matched without regard to ASCII letter case, with '\'
// taken as '/'. Members whose names are absolute, hold a drive colon or climb
// with ".." are never served, and absolute paths are never answered. A file
// handed out holds the archive file, not the device, and reads within its own
// range at its own position, so several members of one archive can be read
// interleaved.

#include <cstdint>
#include <vector>

#include "engine/file/File.h"
#include "engine/file/FileDevice.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"

/// One archive member: its central directory entry and where its data lies.
struct ZipMember {
    std::uint16_t versionMadeBy = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint16_t nameLength = 0;
    std::uint16_t extraLength = 0;
    std::uint16_t commentLength = 0;
    std::uint16_t diskStart = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    /// Where the local header lies in the archive file (bytes before the
    /// archive proper already counted in).
    std::uint32_t localHeaderOffset = 0;
    /// Where the directory entry lies in the archive file.
    std::uint32_t entryPosition = 0;
    /// Where the member's data lies: 0 until its first open, -1 when the
    /// member was found unusable (it then never opens).
    std::int32_t dataOffset = 0;
    /// Normalised ('/' separators) and lower-cased.
    String name;
    std::int32_t hash = 0;
    /// Held by the device's archive list.
    File* archive = nullptr;
};

/// The end-of-central-directory record of an archive.
struct ZipEndRecord {
    std::uint32_t signature = 0;
    std::uint16_t diskNumber = 0;
    std::uint16_t directoryDisk = 0;
    std::uint16_t entriesOnDisk = 0;
    std::uint16_t totalEntries = 0;
    std::uint32_t directorySize = 0;
    std::uint32_t directoryOffset = 0;
    std::uint16_t commentLength = 0;
    /// Where the record lies in the archive file.
    std::int32_t position = 0;
};

class ZipFileDevice : public FileDevice {
public:
    /// Methods a member may use.
    static constexpr std::uint16_t kStored = 0;
    static constexpr std::uint16_t kDeflated = 8;
    /// The longest archive comment plus the record before it: how far from
    /// the end the end record is searched for.
    static constexpr std::int32_t kEndSearchLimit = 65535 + 22;

    ZipFileDevice();
    ~ZipFileDevice() override;

    String className() const override;

    /// Reads the archive's directory into pending members; true when the
    /// archive was accepted. The device retains the archive once its end
    /// record passed the checks; the caller releases its own reference
    /// either way. Members with unsafe names are left out silently.
    bool addArchive(File* archive);
    /// Adds the pending members to the member index (earlier archives first
    /// among equal names). Call after the last archive.
    void finish();

    /// Reading only: mode 1, with or without flag 8. A mode that writes, an
    /// absolute path or a missing or unusable member answers null.
    File* open(const String& path, std::int32_t mode) override;
    bool exists(const String& path) override;

    /// The member of that name (already lower-cased), or null.
    ZipMember* findMember(const String& name);
    /// A new File (count 1) reading the member, or null when it cannot be read.
    File* openMember(ZipMember& member);

    /// Where the end record lies: the position of its signature, or -1 when
    /// the archive cannot be searched or holds none.
    static std::int32_t findEndRecord(File* archive);
    /// Whether a member name (after normalisation) may be served: not empty,
    /// not absolute, no ':' or NUL, no ".." component.
    static bool isSafeMemberName(const String& name);

    /// The end record of the last archive accepted.
    const ZipEndRecord& endRecord() const { return endRecord_; }
    /// The indexed members, sorted by name hash.
    const std::vector<ZipMember>& members() const { return index_; }
    std::size_t archiveCount() const { return archives_.size(); }
    std::size_t pendingCount() const { return pending_.size(); }

private:
    bool readEndRecord(File* archive, std::int32_t position, ZipEndRecord& record);
    /// Computes and stores the member's data offset once; -1 when unusable.
    std::int32_t locateData(ZipMember& member);
    /// The path as a member name to look up, or empty when it is never served.
    static String memberKey(const String& path);

    ZipEndRecord endRecord_;
    std::vector<ZipMember> index_;
    std::vector<Ref<File>> archives_;
    std::vector<ZipMember> pending_;
};
