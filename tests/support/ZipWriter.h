#pragma once
// Builds zip archives in memory for the archive device's tests: stored and
// deflated members, data descriptors, any member name, an archive comment of
// any length, bytes before the first member, and a knob for every field a
// reader checks, so a test can break exactly one of them.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

/// Replacements for fields of one header; each set value is written instead
/// of the true one.
struct ZipHeaderFields {
    std::optional<std::uint32_t> signature;
    std::optional<std::uint16_t> versionNeeded;
    std::optional<std::uint16_t> flags;
    std::optional<std::uint16_t> method;
    std::optional<std::uint32_t> crc;
    std::optional<std::uint32_t> compressedSize;
    std::optional<std::uint32_t> uncompressedSize;
    std::optional<std::uint16_t> nameLength;
    /// Central directory only.
    std::optional<std::uint32_t> localHeaderOffset;
    std::optional<std::uint16_t> diskStart;
};

struct ZipMember {
    std::string name;
    /// The member's contents before compression.
    std::string data;
    /// 0 stores, 8 deflates (raw deflate); any other number is written with
    /// the data as given, for tests of unsupported methods.
    std::uint16_t method = 0;
    /// Flag bit 3: the local header's CRC and sizes are 0 and a data
    /// descriptor with the true values follows the data.
    bool dataDescriptor = false;
    /// Whether the descriptor begins with its optional signature.
    bool descriptorSignature = true;
    std::uint16_t time = 0;
    /// 1 January 1980.
    std::uint16_t date = 0x0021;
    /// Written in both headers.
    std::string extra;
    /// Written in the central directory entry.
    std::string comment;
    std::uint32_t externalAttributes = 0;
    /// A different name in the local header (its length field follows it).
    std::optional<std::string> localName;
    ZipHeaderFields local;
    ZipHeaderFields central;
};

/// Replacements for the end-of-central-directory record.
struct ZipEndFields {
    std::optional<std::uint32_t> signature;
    std::optional<std::uint16_t> diskNumber;
    std::optional<std::uint16_t> directoryDisk;
    std::optional<std::uint16_t> entriesOnDisk;
    std::optional<std::uint16_t> totalEntries;
    std::optional<std::uint32_t> directorySize;
    std::optional<std::uint32_t> directoryOffset;
    std::optional<std::uint16_t> commentLength;
};

/// Where things ended up in the archive, in bytes from its start.
struct ZipLayout {
    std::vector<std::uint32_t> localHeaderOffsets;
    std::vector<std::uint32_t> dataOffsets;
    /// The bytes written for each member's data.
    std::vector<std::uint32_t> storedSizes;
    std::uint32_t directoryOffset = 0;
    std::uint32_t directorySize = 0;
    std::uint32_t endRecordOffset = 0;
    std::uint32_t totalSize = 0;
};

class ZipWriter {
public:
    /// Adds a member and answers it for further settings (valid until the next add).
    ZipMember& add(std::string name, std::string data, std::uint16_t method = 0);
    ZipMember& stored(std::string name, std::string data) { return add(std::move(name), std::move(data), 0); }
    ZipMember& deflated(std::string name, std::string data) { return add(std::move(name), std::move(data), 8); }

    /// Bytes before the first member. Offsets in the archive count from the
    /// end of the prefix unless offsetsCountPrefix is set.
    void setPrefix(std::string bytes, bool offsetsCountPrefix = false);
    /// The archive comment; its length field is the length, capped at 65535,
    /// while every byte is written.
    void setComment(std::string comment) { comment_ = std::move(comment); }
    ZipEndFields& end() { return end_; }
    std::vector<ZipMember>& members() { return members_; }

    /// The archive's bytes; layout, when given, receives where things are.
    std::string bytes(ZipLayout* layout = nullptr) const;
    std::vector<std::uint8_t> vector(ZipLayout* layout = nullptr) const;

    /// Raw deflate (no zlib header) at the default level.
    static std::string deflateRaw(const std::string& data);
    static std::uint32_t crc32(const std::string& data);

private:
    std::vector<ZipMember> members_;
    std::string prefix_;
    bool offsetsCountPrefix_ = false;
    std::string comment_;
    ZipEndFields end_;
};

}  // namespace testsupport
