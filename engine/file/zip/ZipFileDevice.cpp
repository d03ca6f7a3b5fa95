#include "engine/file/zip/ZipFileDevice.h"

#include <algorithm>
#include <cstring>

#include "engine/file/RamFile.h"
#include "engine/file/SubFile.h"
#include "engine/file/UncompressFile.h"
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

/// Reads a directory entry after its signature; the raw name goes to name.
bool readDirectoryEntry(BIStream& stream, ZipMember& member, std::vector<char>& name) {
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
    return !stream.failed();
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
    if (std::int64_t{position} < std::int64_t{record.directorySize} + record.directoryOffset) return false;
    record.position = position;
    return record.signature == kEndSignature;
}

bool ZipFileDevice::addArchive(File* archive) {
    if (archive == nullptr) return false;
    const std::int32_t position = findEndRecord(archive);
    if (position < 0) return false;
    ZipEndRecord end;
    if (!readEndRecord(archive, position, end)) return false;
    endRecord_ = end;
    archives_.push_back(Ref<File>::share(archive));

    // Bytes in front of the archive proper (a self-extracting stub) move
    // every offset the archive gives by the same amount.
    const std::int64_t shift = std::int64_t{position} - end.directorySize - end.directoryOffset;
    const std::int64_t directoryEnd = position;
    std::int64_t entry = std::int64_t{end.directoryOffset} + shift;
    std::vector<ZipMember> found;
    std::vector<char> rawName;
    BIStream stream(true, archive);
    for (std::uint32_t i = 0; i < end.totalEntries; ++i) {
        if (entry + kEntrySize > directoryEnd) return false;
        stream.seek(static_cast<std::int32_t>(entry));
        ZipMember member;
        if (stream.failed() || !readDirectoryEntry(stream, member, rawName)) return false;
        const std::int64_t next = entry + kEntrySize + member.nameLength + member.extraLength + member.commentLength;
        if (next > directoryEnd) return false;
        member.entryPosition = static_cast<std::uint32_t>(entry);
        entry = next;

        // A NUL would cut the name short and make it another member's.
        if (rawName.empty() || std::memchr(rawName.data(), 0, rawName.size()) != nullptr) continue;
        const String name = normaliseEnginePath(String(rawName.data(), static_cast<std::uint32_t>(rawName.size())));
        if (!isSafeMemberName(name)) continue;
        member.name = name.lowered();
        member.hash = member.name.hash();
        member.archive = archive;
        const std::int64_t localHeader = std::int64_t{member.localHeaderOffset} + shift;
        if (localHeader > INT32_MAX) {
            member.dataOffset = -1;
        } else {
            member.localHeaderOffset = static_cast<std::uint32_t>(localHeader);
        }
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
