/*
 * Round-trip checks for ZipWriter: the tests build archives in memory and compare the bytes with
 * the layout the writer reports. readArchive is a small independent reader that goes from the end
 * record to the central directory and from there to the local headers and data, with inflateRaw
 * unpacking deflated members. The little-endian helpers u16 and u32 serve both that reader and the
 * direct checks of header fields. Tests that falsify fields skip readArchive and look at fixed
 * offsets, since the reader expects a well-formed archive.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ZipWriter.h"

namespace {

using testsupport::ZipLayout;
using testsupport::ZipWriter;

// Bytes are widened as unsigned first, because a signed char of 0x80 or more would smear ones over
// the upper bits. The bytes 50 4B read as 0x4B50. Reading past the end throws, through at().
std::uint32_t u16(const std::string& b, std::size_t at) {
    return static_cast<std::uint8_t>(b.at(at)) | static_cast<std::uint8_t>(b.at(at + 1)) << 8;
}
// Low half first: the bytes "PK", 3, 4 give 0x04034b50, the local header signature checked below.
std::uint32_t u32(const std::string& b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

// The caller must give the exact unpacked size: the output buffer is that large and cannot grow,
// so a wrong size shows up as a failed expectation here.
std::string inflateRaw(const std::string& packed, std::size_t size) {
    std::string out(size, '\0');
    z_stream z{};
    // Negative window bits mean raw deflate, without the zlib header and checksum; zip members are
    // packed that way. 15 allows the full 32 KB window.
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // Z_FINISH asks for everything in one call, so Z_STREAM_END proves that the packed bytes hold
    // a complete stream.
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(z.total_out, size);
    inflateEnd(&z);
    return out;
}

// One member as a plain reader sees it through the central directory.
struct ReadMember {
    std::string name;
    std::uint32_t flags, method, crc, compressed, uncompressed, localOffset, dataOffset;
    std::string contents;
};

// Finds the end record from the back and walks the directory, as unzip would.
std::vector<ReadMember> readArchive(const std::string& zip, std::size_t& endAt) {
    endAt = std::string::npos;
    // The first position tried is size - 22, the last place where a 22-byte end record fits. A
    // trailing comment pushes the record further forward, hence the walk backwards.
    for (std::size_t at = zip.size() - 22 + 1; at-- > 0;) {
        if (zip.compare(at, 4, "PK\x05\x06") == 0) {
            endAt = at;
            break;
        }
    }
    std::vector<ReadMember> members;
    if (endAt == std::string::npos) return members;
    const std::uint32_t count = u16(zip, endAt + 10);
    const std::uint32_t size = u32(zip, endAt + 12);
    const std::uint32_t offset = u32(zip, endAt + 16);
    // How far the recorded offsets fall short of real positions. With a 9-byte prefix and member
    // "a" holding "alpha", the end record is at 92, the directory takes 47 bytes and its recorded
    // offset is 36: 92 - 47 - 36 = 9. The shift is 0 when the offsets already count the prefix.
    const std::size_t shift = endAt - size - offset;
    std::size_t entry = offset + shift;
    for (std::uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(u32(zip, entry), 0x02014b50u);
        ReadMember m;
        m.flags = u16(zip, entry + 8);
        m.method = u16(zip, entry + 10);
        m.crc = u32(zip, entry + 16);
        m.compressed = u32(zip, entry + 20);
        m.uncompressed = u32(zip, entry + 24);
        const std::uint32_t nameLength = u16(zip, entry + 28);
        const std::uint32_t extraLength = u16(zip, entry + 30);
        const std::uint32_t commentLength = u16(zip, entry + 32);
        // The recorded offset needs the same shift as the directory, so localOffset is a real
        // position in the string.
        m.localOffset = static_cast<std::uint32_t>(u32(zip, entry + 42) + shift);
        m.name = zip.substr(entry + 46, nameLength);
        // A directory entry has 46 fixed bytes, then name, extra field and comment; all three
        // lengths are needed to land on the next entry.
        entry += 46 + nameLength + extraLength + commentLength;

        EXPECT_EQ(u32(zip, m.localOffset), 0x04034b50u) << m.name;
        // The name and extra lengths come from the local header, because they may differ from
        // those in the directory.
        m.dataOffset = m.localOffset + 30 + u16(zip, m.localOffset + 26) + u16(zip, m.localOffset + 28);
        // The size comes from the directory: with a data descriptor the local header holds 0 here.
        const std::string packed = zip.substr(m.dataOffset, m.compressed);
        m.contents = m.method == 8 ? inflateRaw(packed, m.uncompressed) : packed;
        members.push_back(m);
    }
    EXPECT_EQ(entry, endAt) << "the directory ends where the end record begins";
    return members;
}

// Covers both methods, each with real and with empty contents, and checks every member against the
// directory, the local header and the reported layout.
TEST(ZipWriterTest, storedAndDeflatedMembersReadBack) {
    std::string repetitive;
    // Only 17 different lines occur in the 37,058 bytes, so deflate has to get them below a tenth,
    // 3,705 bytes.
    for (int i = 0; i < 5000; ++i) repetitive += "tile " + std::to_string(i % 17) + "\n";
    ZipWriter zip;
    zip.stored("gui/title.png", "stored bytes");
    zip.deflated("Data\\Big.txt", repetitive);
    zip.stored("empty", "");
    zip.deflated("empty.z", "");
    ZipLayout layout;
    const std::string bytes = zip.bytes(&layout);
    EXPECT_EQ(layout.totalSize, bytes.size());

    std::size_t endAt;
    const auto members = readArchive(bytes, endAt);
    EXPECT_EQ(endAt, layout.endRecordOffset);
    // Without a prefix the recorded offset and the real position are the same.
    EXPECT_EQ(u32(bytes, endAt + 16), layout.directoryOffset);
    EXPECT_EQ(u32(bytes, endAt + 12), layout.directorySize);
    EXPECT_EQ(layout.directoryOffset + layout.directorySize, layout.endRecordOffset);
    ASSERT_EQ(members.size(), 4u);
    const std::string contents[] = {"stored bytes", repetitive, "", ""};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(members[i].name);
        EXPECT_EQ(members[i].name, zip.members()[i].name);
        EXPECT_EQ(members[i].contents, contents[i]);
        EXPECT_EQ(members[i].crc, ZipWriter::crc32(contents[i]));
        EXPECT_EQ(members[i].localOffset, layout.localHeaderOffsets[i]);
        EXPECT_EQ(members[i].dataOffset, layout.dataOffsets[i]);
        EXPECT_EQ(members[i].compressed, layout.storedSizes[i]);
        EXPECT_EQ(members[i].flags, 0u);
        // The local header repeats the directory's values.
        EXPECT_EQ(u16(bytes, members[i].localOffset + 8), members[i].method);
        // The local header has CRC and sizes at 14, 18 and 22, two bytes earlier than the
        // directory's 16, 20 and 24.
        EXPECT_EQ(u32(bytes, members[i].localOffset + 14), members[i].crc);
        EXPECT_EQ(u32(bytes, members[i].localOffset + 18), members[i].compressed);
        EXPECT_EQ(u32(bytes, members[i].localOffset + 22), members[i].uncompressed);
    }
    EXPECT_EQ(members[1].method, 8u);
    EXPECT_LT(members[1].compressed, repetitive.size() / 10);
    // The standard check value of CRC-32. The comparisons above use the writer's own function on
    // both sides, so only this one would catch a wrong algorithm.
    EXPECT_EQ(ZipWriter::crc32("123456789"), 0xCBF43926u);
}

// Flag value 8 says that CRC and sizes follow the data. The local header then holds zeros, while
// the directory still has the real values. The descriptor's leading signature is optional, so both
// forms are tried.
TEST(ZipWriterTest, dataDescriptorCarriesTheSizesAfterTheData) {
    for (bool signature : {true, false}) {
        ZipWriter zip;
        auto& m = zip.deflated("x.txt", std::string(1000, 'x'));
        m.dataDescriptor = true;
        m.descriptorSignature = signature;
        ZipLayout layout;
        const std::string bytes = zip.bytes(&layout);
        std::size_t endAt;
        const auto members = readArchive(bytes, endAt);
        ASSERT_EQ(members.size(), 1u);
        EXPECT_EQ(members[0].contents, std::string(1000, 'x'));
        EXPECT_EQ(members[0].flags, 8u);
        const std::uint32_t local = layout.localHeaderOffsets[0];
        EXPECT_EQ(u16(bytes, local + 6), 8u);
        EXPECT_EQ(u32(bytes, local + 14), 0u);
        EXPECT_EQ(u32(bytes, local + 18), 0u);
        EXPECT_EQ(u32(bytes, local + 22), 0u);
        std::size_t after = layout.dataOffsets[0] + layout.storedSizes[0];
        if (signature) {
            EXPECT_EQ(u32(bytes, after), 0x08074b50u);
            after += 4;
        }
        EXPECT_EQ(u32(bytes, after), members[0].crc);
        EXPECT_EQ(u32(bytes, after + 4), members[0].compressed);
        EXPECT_EQ(u32(bytes, after + 8), 1000u);
        // CRC and two sizes make 12 bytes, and the directory must start directly after them.
        EXPECT_EQ(after + 12, layout.directoryOffset);
    }
}

TEST(ZipWriterTest, commentAndPrefixMoveTheEndRecord) {
    ZipWriter zip;
    zip.stored("a", "alpha");
    zip.setComment(std::string(100, 'c'));
    zip.setPrefix("STUB-STUB");
    ZipLayout layout;
    const std::string bytes = zip.bytes(&layout);
    // 22 fixed bytes of the end record plus the 100-byte comment.
    EXPECT_EQ(layout.endRecordOffset, bytes.size() - 122);
    EXPECT_EQ(u16(bytes, layout.endRecordOffset + 20), 100u);
    // Offsets count from the end of the prefix; the reader's shift finds them.
    EXPECT_EQ(u32(bytes, layout.endRecordOffset + 16), layout.directoryOffset - 9);
    // The layout reports real positions in the output, prefix included: "STUB-STUB" is 9 bytes
    // long.
    EXPECT_EQ(layout.localHeaderOffsets[0], 9u);
    std::size_t endAt;
    const auto members = readArchive(bytes, endAt);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].contents, "alpha");

    // With true the recorded offsets include the prefix, so they equal the real positions.
    zip.setPrefix("STUB-STUB", true);
    const std::string counted = zip.bytes(&layout);
    EXPECT_EQ(u32(counted, layout.endRecordOffset + 16), layout.directoryOffset);

    // A comment longer than the field can say is still written in full.
    zip.setComment(std::string(70000, 'c'));
    const std::string huge = zip.bytes(&layout);
    EXPECT_EQ(huge.size() - layout.endRecordOffset, 22u + 70000u);
    // The 16-bit length field is capped at 65535; a plain cut to 16 bits would give 70000 - 65536
    // = 4464.
    EXPECT_EQ(u16(huge, layout.endRecordOffset + 20), 0xFFFFu);
}

// Overrides one header field at a time and checks that its counterpart in the other header keeps
// the real value. Each member is adjusted before the next is added, so no reference is used after
// a later add.
TEST(ZipWriterTest, knobsReplaceExactlyTheirField) {
    ZipWriter zip;
    auto& a = zip.stored("/abs/path", "aaaa");
    a.central.compressedSize = 99;
    a.local.uncompressedSize = 7;
    auto& b = zip.add("c:/drive.txt", "bbbb", 12);
    b.local.method = 0;
    auto& c = zip.stored("../up.txt", "cc");
    c.localName = "other-name";
    // With a false signature readArchive would report a failure, so the fields are read at
    // computed offsets instead.
    c.central.signature = 0x12345678;
    // Only the total is overridden; the neighbouring count of entries on this disk stays at the
    // real 3.
    zip.end().totalEntries = 4;
    zip.end().diskNumber = 1;
    ZipLayout layout;
    const std::string bytes = zip.bytes(&layout);

    std::size_t central = layout.directoryOffset;
    EXPECT_EQ(u32(bytes, central + 20), 99u);
    EXPECT_EQ(u32(bytes, central + 24), 4u);
    EXPECT_EQ(bytes.substr(central + 46, 9), "/abs/path");
    EXPECT_EQ(u32(bytes, layout.localHeaderOffsets[0] + 18), 4u);
    EXPECT_EQ(u32(bytes, layout.localHeaderOffsets[0] + 22), 7u);

    // Steps to the next entry by hand: 46 fixed bytes and the 9 of "/abs/path", with no extra
    // field or comment expected.
    central += 46 + 9;
    EXPECT_EQ(u16(bytes, central + 10), 12u);
    EXPECT_EQ(u16(bytes, layout.localHeaderOffsets[1] + 8), 0u);
    EXPECT_EQ(bytes.substr(layout.dataOffsets[1], 4), "bbbb");  // an unknown method keeps the bytes as given

    central += 46 + 12;
    EXPECT_EQ(u32(bytes, central), 0x12345678u);
    EXPECT_EQ(bytes.substr(central + 46, 9), "../up.txt");
    EXPECT_EQ(u16(bytes, layout.localHeaderOffsets[2] + 26), 10u);
    EXPECT_EQ(bytes.substr(layout.localHeaderOffsets[2] + 30, 10), "other-name");

    EXPECT_EQ(u16(bytes, layout.endRecordOffset + 4), 1u);
    EXPECT_EQ(u16(bytes, layout.endRecordOffset + 8), 3u);
    EXPECT_EQ(u16(bytes, layout.endRecordOffset + 10), 4u);
}

}  // namespace
