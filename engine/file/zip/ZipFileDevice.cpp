#include "engine/file/zip/ZipFileDevice.h"

#include <algorithm>
#include <cstring>

#include "engine/file/RamFile.h"
#include "engine/file/SubFile.h"
#include "engine/file/UncompressFile.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::int32_t kEndRecordSize = 22;
constexpr std::int64_t kEntrySize = 46;
constexpr std::int64_t kLocalHeaderSize = 30;
constexpr std::int32_t kSearchStep = 1024;
constexpr std::int32_t kSignatureSize = 4;

// General-purpose flag bits.
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;

// Zip64: the values that say "see the zip64 fields", and its structures.
constexpr std::uint32_t kZip64Marker32 = 0xFFFFFFFFu;
constexpr std::uint16_t kZip64Marker16 = 0xFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::int32_t kZip64LocatorSize = 20;
constexpr std::int32_t kZip64EndRecordSize = 56;

constexpr const char* kSource = "file/zip_file_device";

constexpr std::int32_t kReadMode = 1;
constexpr std::int32_t kWriteBits = 2 | 4;
constexpr std::int32_t kInflateBufferSize = 65536;

/// A read-only view of part of an archive held in memory. It keeps the
/// archive alive, so a mapped archive is not unmapped under it.
class ArchiveView : public RamFile {
public:
    ArchiveView(File* archive, const std::uint8_t* data, std::int32_t size) : archive_(Ref<File>::share(archive)) {
        openReadOnly(data, size);
    }

private:
    Ref<File> archive_;
};

/// Reads a directory entry after its signature; the raw name goes to name,
/// the extra field to extra.
bool readDirectoryEntry(BIStream& stream, ZipMember& member, std::vector<char>& name, std::vector<char>& extra) {
    std::uint32_t signature = 0;
    stream.readUInt(signature);
    if (stream.failed() || signature != kEntrySignature) return false;
    stream.readUShort(member.versionMadeBy)
        .readUShort(member.versionNeeded)
        .readUShort(member.flags)
        .readUShort(member.method)
        .readUShort(member.time)
        .readUShort(member.date)
        .readUInt(member.crc)
        .readUInt(member.compressedSize)
        .readUInt(member.uncompressedSize)
        .readUShort(member.nameLength)
        .readUShort(member.extraLength)
        .readUShort(member.commentLength)
        .readUShort(member.diskStart)
        .readUShort(member.internalAttributes)
        .readUInt(member.externalAttributes)
        .readUInt(member.localHeaderOffset);
    if (stream.failed()) return false;
    name.resize(member.nameLength);
    if (member.nameLength > 0) stream.read(name.data(), member.nameLength);
    extra.resize(member.extraLength);
    if (member.extraLength > 0) stream.read(extra.data(), member.extraLength);
    return !stream.failed();
}

/// Whether an extra field holds a block with the header id.
bool hasExtraBlock(const std::vector<char>& extra, std::uint16_t id) {
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        const auto byte = [&](std::size_t i) {
            return static_cast<std::uint16_t>(static_cast<unsigned char>(extra[i]));
        };
        const std::uint16_t blockId = static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8);
        const std::size_t length = static_cast<std::size_t>(byte(at + 2) | byte(at + 3) << 8);
        if (blockId == id) return true;
        at += 4 + length;
    }
    return false;
}

/// Whether the directory entry says the member needs zip64: a size, offset or
/// disk at its zip64 marker, or the zip64 extra block.
bool directoryNeedsZip64(const ZipMember& member, const std::vector<char>& extra) {
    return member.compressedSize == kZip64Marker32 || member.uncompressedSize == kZip64Marker32 ||
           member.localHeaderOffset == kZip64Marker32 || member.diskStart == kZip64Marker16 ||
           hasExtraBlock(extra, kZip64ExtraId);
}

/// Whether the member's local header uses zip64 (sizes at the marker or the
/// zip64 extra block); false when the header cannot be read.
bool localHeaderNeedsZip64(BIStream& stream, const ZipMember& member) {
    if (member.localHeaderOffset > static_cast<std::uint32_t>(INT32_MAX)) return false;
    if (stream.seek(static_cast<std::int32_t>(member.localHeaderOffset)) < 0) return false;
    std::uint32_t signature = 0, crc = 0, compressedSize = 0, uncompressedSize = 0;
    std::uint16_t versionNeeded = 0, flags = 0, method = 0, time = 0, date = 0, nameLength = 0, extraLength = 0;
    stream.readUInt(signature).readUShort(versionNeeded).readUShort(flags).readUShort(method);
    stream.readUShort(time).readUShort(date).readUInt(crc).readUInt(compressedSize).readUInt(uncompressedSize);
    stream.readUShort(nameLength).readUShort(extraLength);
    if (stream.failed() || signature != kLocalSignature) return false;
    if (compressedSize == kZip64Marker32 || uncompressedSize == kZip64Marker32) return true;
    std::vector<char> extra(extraLength);
    stream.seekRelative(nameLength);
    if (extraLength > 0) stream.read(extra.data(), extraLength);
    return !stream.failed() && hasExtraBlock(extra, kZip64ExtraId);
}

/// Where a zip64 writer's end record lies: it and its locator sit between the
/// directory and the end record at position. -1 when there is no locator, -2
/// when there is one but no zip64 end record where it says.
std::int64_t zip64EndPosition(File* archive, std::int32_t position) {
    if (position < kZip64LocatorSize) return -1;
    BIStream stream(true, archive);
    const std::int32_t locator = position - kZip64LocatorSize;
    stream.seek(locator);
    std::uint32_t signature = 0, disk = 0, low = 0, high = 0;
    stream.readUInt(signature).readUInt(disk).readUInt(low).readUInt(high);
    if (stream.failed() || signature != kZip64LocatorSignature) return -1;
    const std::uint64_t stated = std::uint64_t{high} << 32 | low;
    // Bytes in front of the archive move the stated place; the record's usual
    // place is right before the locator.
    for (const std::int64_t candidate :
         {static_cast<std::int64_t>(locator) - kZip64EndRecordSize,
          stated < static_cast<std::uint64_t>(locator) ? static_cast<std::int64_t>(stated) : std::int64_t{-1}}) {
        if (candidate < 0) continue;
        std::uint32_t recordSignature = 0, sizeLow = 0, sizeHigh = 0;
        stream.clearState();
        stream.seek(static_cast<std::int32_t>(candidate));
        stream.readUInt(recordSignature).readUInt(sizeLow).readUInt(sizeHigh);
        const std::uint64_t size = std::uint64_t{sizeHigh} << 32 | sizeLow;
        if (!stream.failed() && recordSignature == kZip64EndSignature && sizeHigh == 0 &&
            candidate + 12 + static_cast<std::int64_t>(size) == locator) {
            return candidate;
        }
    }
    return -2;
}

/// Checks the member's local header against its directory entry; answers the
/// bytes of name and extra field that follow the fixed part, or -1.
std::int32_t readLocalHeader(BIStream& stream, const ZipMember& member) {
    if (stream.seek(static_cast<std::int32_t>(member.localHeaderOffset)) < 0) return -1;
    std::uint32_t signature = 0;
    std::uint16_t versionNeeded = 0, flags = 0, method = 0, time = 0, date = 0, nameLength = 0, extraLength = 0;
    std::uint32_t crc = 0, compressedSize = 0, uncompressedSize = 0;
    stream.readUInt(signature).readUShort(versionNeeded).readUShort(flags).readUShort(method);
    if (stream.failed() || signature != kLocalSignature) return -1;
    if (method != member.method || (method != ZipFileDevice::kStored && method != ZipFileDevice::kDeflated)) return -1;
    stream.readUShort(time).readUShort(date).readUInt(crc).readUInt(compressedSize).readUInt(uncompressedSize);
    if (stream.failed()) return -1;
    // With a data descriptor these three follow the data instead.
    if ((flags & kFlagDataDescriptor) == 0 &&
        (crc != member.crc || compressedSize != member.compressedSize || uncompressedSize != member.uncompressedSize))
        return -1;
    stream.readUShort(nameLength).readUShort(extraLength);
    if (stream.failed() || nameLength != member.nameLength) return -1;
    return std::int32_t{nameLength} + extraLength;
}

/// Whether the directory entry describes data this device can deliver as it
/// is: a supported method, no encryption, sizes within the caps.
bool isReadable(const ZipMember& member) {
    if (member.method != ZipFileDevice::kStored && member.method != ZipFileDevice::kDeflated) return false;
    if ((member.flags & (kFlagEncrypted | kFlagStrongEncryption)) != 0) return false;
    if (member.uncompressedSize > kMaxUncompressedLength) return false;
    if (member.method == ZipFileDevice::kStored && member.compressedSize != member.uncompressedSize) return false;
    return member.localHeaderOffset <= static_cast<std::uint32_t>(INT32_MAX);
}

}  // namespace

ZipFileDevice::ZipFileDevice() = default;

ZipFileDevice::~ZipFileDevice() = default;

String ZipFileDevice::className() const { return String("ZipFileDevice"); }

bool ZipFileDevice::isSafeMemberName(const String& name) {
    const std::uint32_t length = name.length();
    if (length == 0 || name[0] == '/' || name[0] == '\\') return false;
    std::uint32_t componentStart = 0;
    for (std::uint32_t i = 0; i <= length; ++i) {
        const char c = i < length ? name[i] : '/';
        if (c == ':') return false;
        if (c != '/' && c != '\\') continue;
        if (i - componentStart == 2 && name[componentStart] == '.' && name[componentStart + 1] == '.') return false;
        componentStart = i + 1;
    }
    return true;
}

std::int32_t ZipFileDevice::findEndRecord(File* archive) {
    if (archive == nullptr) return -1;
    const std::int32_t size = archive->seekFromEnd(0);
    if (size < kEndRecordSize) return -1;
    const std::int32_t limit = std::min(size, kEndSearchLimit);
    std::vector<std::uint8_t> chunk(kSearchStep + kSignatureSize);
    std::int32_t back = kSignatureSize;
    while (back < limit) {
        back = std::min(back + kSearchStep, limit);
        const std::int32_t length = std::min(back, kSearchStep + kSignatureSize);
        const std::int32_t start = size - back;
        if (archive->seek(start) != start || archive->read(chunk.data(), length) != length) return -1;
        for (std::int32_t i = length - kSignatureSize; i >= 0; --i) {
            if (chunk[i] != 'P' || chunk[i + 1] != 'K' || chunk[i + 2] != 5 || chunk[i + 3] != 6) continue;
            // A signature too close to the end to carry a record is not one.
            if (start + i <= size - kEndRecordSize) return start + i;
        }
    }
    return -1;
}

bool ZipFileDevice::readEndRecord(File* archive, std::int32_t position, ZipEndRecord& record) {
    BIStream stream(true, archive);
    stream.seek(position);
    stream.readUInt(record.signature)
        .readUShort(record.diskNumber)
        .readUShort(record.directoryDisk)
        .readUShort(record.entriesOnDisk)
        .readUShort(record.totalEntries);
    if (stream.failed() || record.totalEntries != record.entriesOnDisk) return false;
    // Archives spread over several disks are not served.
    if (record.diskNumber != 0 || record.directoryDisk != 0) return false;
    stream.readUInt(record.directorySize).readUInt(record.directoryOffset).readUShort(record.commentLength);
    if (stream.failed()) return false;
    if (std::int64_t{position} < std::int64_t{record.directorySize} + record.directoryOffset) {
        if (record.directorySize == kZip64Marker32 || record.directoryOffset == kZip64Marker32) {
            reportWarning(kSource, __LINE__, "zip64 archive is not supported; it is left out");
        }
        return false;
    }
    record.position = position;
    return record.signature == kEndSignature;
}

bool ZipFileDevice::addArchive(File* archive) {
    if (archive == nullptr) return false;
    const std::int32_t position = findEndRecord(archive);
    if (position < 0) return false;
    ZipEndRecord end;
    if (!readEndRecord(archive, position, end)) return false;
    // A zip64 writer's own end records lie between the directory and this one.
    const std::int64_t zip64End = zip64EndPosition(archive, position);
    const bool zip64Writer = zip64End != -1;
    if (zip64End == -2 || (zip64Writer && end.totalEntries == kZip64Marker16)) {
        reportWarning(kSource, __LINE__, "zip64 archive is not supported; it is left out");
        return false;
    }
    const std::int64_t directoryEnd = zip64Writer ? zip64End : position;
    if (directoryEnd < std::int64_t{end.directorySize} + end.directoryOffset) return false;
    endRecord_ = end;
    archives_.push_back(Ref<File>::share(archive));

    // Bytes in front of the archive proper (a self-extracting stub) move
    // every offset the archive gives by the same amount.
    const std::int64_t shift = directoryEnd - end.directorySize - end.directoryOffset;
    std::int64_t entry = std::int64_t{end.directoryOffset} + shift;
    std::vector<ZipMember> found;
    std::vector<char> rawName;
    std::vector<char> extra;
    BIStream stream(true, archive);
    for (std::uint32_t i = 0; i < end.totalEntries; ++i) {
        if (entry + kEntrySize > directoryEnd) return false;
        stream.seek(static_cast<std::int32_t>(entry));
        ZipMember member;
        if (stream.failed() || !readDirectoryEntry(stream, member, rawName, extra)) return false;
        const std::int64_t next = entry + kEntrySize + member.nameLength + member.extraLength + member.commentLength;
        if (next > directoryEnd) return false;
        member.entryPosition = static_cast<std::uint32_t>(entry);
        entry = next;

        // A NUL would cut the name short and make it another member's.
        if (rawName.empty() || std::memchr(rawName.data(), 0, rawName.size()) != nullptr) continue;
        const String name = normaliseEnginePath(String(rawName.data(), static_cast<std::uint32_t>(rawName.size())));
        if (!isSafeMemberName(name)) continue;
        const bool zip64Directory = directoryNeedsZip64(member, extra);
        const std::int64_t localHeader = std::int64_t{member.localHeaderOffset} + shift;
        if (localHeader > INT32_MAX) {
            member.dataOffset = -1;
        } else {
            member.localHeaderOffset = static_cast<std::uint32_t>(localHeader);
        }
        // Only a zip64 writer's archive can hide zip64 sizes in a local
        // header alone, so only there are local headers read this early.
        bool zip64 = zip64Directory;
        if (!zip64 && zip64Writer && member.dataOffset == 0) {
            zip64 = localHeaderNeedsZip64(stream, member);
            stream.clearState();
        }
        if (zip64) {
            reportWarning(kSource, __LINE__, "zip64 member \"%s\" is not supported; it is left out", name.c_str());
            continue;
        }
        member.name = name.lowered();
        member.hash = member.name.hash();
        member.archive = archive;
        found.push_back(std::move(member));
    }
    pending_.insert(pending_.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

void ZipFileDevice::finish() {
    // Members already indexed come first among equal hashes, then the
    // pending ones in arrival order: the archive listed first wins.
    index_.insert(index_.end(), std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
    pending_.clear();
    std::stable_sort(index_.begin(), index_.end(),
                     [](const ZipMember& a, const ZipMember& b) { return a.hash < b.hash; });
}

ZipMember* ZipFileDevice::findMember(const String& name) {
    const std::int32_t hash = name.hash();
    auto it = std::lower_bound(index_.begin(), index_.end(), hash,
                               [](const ZipMember& member, std::int32_t value) { return member.hash < value; });
    for (; it != index_.end() && it->hash == hash; ++it) {
        if (it->name.length() == name.length() && std::memcmp(it->name.c_str(), name.c_str(), name.length()) == 0)
            return &*it;
    }
    return nullptr;
}

String ZipFileDevice::memberKey(const String& path) {
    const String name = normaliseEnginePath(path);
    if (!isSafeMemberName(name)) return String();
    return name.lowered();
}

bool ZipFileDevice::exists(const String& path) {
    const String key = memberKey(path);
    return !key.empty() && findMember(key) != nullptr;
}

File* ZipFileDevice::open(const String& path, std::int32_t mode) {
    if ((mode & kWriteBits) != 0 || (mode & kReadMode) == 0) return nullptr;
    const String key = memberKey(path);
    if (key.empty()) return nullptr;
    ZipMember* member = findMember(key);
    return member != nullptr ? openMember(*member) : nullptr;
}

std::int32_t ZipFileDevice::locateData(ZipMember& member) {
    if (member.dataOffset != 0) return member.dataOffset;
    member.dataOffset = -1;
    if (member.archive == nullptr || !isReadable(member)) return -1;
    BIStream stream(true, member.archive);
    const std::int32_t header = readLocalHeader(stream, member);
    if (header < 0) return -1;
    const std::int64_t dataOffset = std::int64_t{member.localHeaderOffset} + kLocalHeaderSize + header;
    const std::int32_t archiveSize = member.archive->size();
    if (archiveSize < 0 || dataOffset + member.compressedSize > archiveSize) return -1;
    member.dataOffset = static_cast<std::int32_t>(dataOffset);
    return member.dataOffset;
}

File* ZipFileDevice::openMember(ZipMember& member) {
    const std::int32_t dataOffset = locateData(member);
    if (dataOffset < 0) return nullptr;
    File* archive = member.archive;
    if (archive->seek(dataOffset) != dataOffset) return nullptr;
    const auto compressedSize = static_cast<std::int32_t>(member.compressedSize);

    auto* ram = dynamic_cast<RamFile*>(archive);
    if (ram != nullptr && ram->data() != nullptr) {
        auto view = makeRef<ArchiveView>(archive, ram->data() + dataOffset, compressedSize);
        if (member.method == kStored) return view.detach();
        auto unzip = makeRef<UnzipFileRam>();
        if (!unzip->open(view.get(), member.uncompressedSize)) return nullptr;
        return unzip.detach();
    }

    // The member's own range of the archive: reads never stray into the
    // next member, and each member keeps its own place in the archive.
    auto range = makeRef<SubFile>();
    if (!range->open(archive, compressedSize)) return nullptr;
    if (member.method == kStored) return range.detach();
    auto unzip = makeRef<UnzipFile>();
    const std::int32_t bufferSize = std::clamp(compressedSize, 1, kInflateBufferSize);
    if (!unzip->open(range.get(), member.uncompressedSize, bufferSize)) return nullptr;
    return unzip.detach();
}
