// Archives made by a real zip tool (Info-ZIP's zip, run by the test over files
// it generates), and the zip64 forms the device refuses.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/file/zip/ZipFileDevice.h"
#include "engine/file/zip/tests/ZipTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/WarningCapture.h"
#include "tests/support/ZipWriter.h"

namespace {

using ziptest::Backing;
using ziptest::deviceOver;
using ziptest::readMember;

// The shell's lookup exits 0 only when it finds zip, and the tests that run the tool skip
// themselves when this is false.
bool haveZipTool() { return std::system("command -v zip >/dev/null 2>&1") == 0; }

/// Runs a shell command in the folder; true when it exits 0.
bool runIn(const testsupport::TempDir& folder, const std::string& command) {
    // The quotes keep a folder path with spaces in one piece, and && stops the command from
    // running in the wrong folder when cd fails.
    const std::string line = "cd '" + folder.path().string() + "' && " + command;
    return std::system(line.c_str()) == 0;
}

// Binary mode keeps line ends and zero bytes as they are on disk. A file that does not open gives
// an empty string, not an error.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Text that deflates well and bytes that do not, from a fixed start.
std::string textOf(std::size_t count) {
    std::string out;
    while (out.size() < count) out += "line " + std::to_string(out.size() % 997) + " of the generated text\n";
    // The loop ends on a whole line at or past count, so the excess is cut off. For 300 the tenth
    // line brings the text to 305 characters, and the last 5 go.
    out.resize(count);
    return out;
}

// A linear congruential generator: the same seed gives the same bytes on every run, since unsigned
// arithmetic wraps modulo 2^32.
std::string noiseOf(std::size_t count, std::uint32_t seed) {
    std::string out(count, '\0');
    for (char& c : out) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // cycles, which would let the data compress.
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

TEST(ZipToolTest, everyMemberOfAStreamedArchiveWithACommentReadsBackByteForByte) {
    if (!haveZipTool()) GTEST_SKIP() << "Info-ZIP's zip is not installed";
    testsupport::TempDir folder;
    // The sizes fall on both sides of readMember's 700-byte buffer and of the 4096 given to the
    // buffered file, so reads have to cross those boundaries. The empty and one-byte members are
    // the smallest cases.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"readme.txt", textOf(20000)},
        {"noise.bin", noiseOf(5000, 3)},
        {"gui/Title.txt", textOf(300)},
        {"gui/deep/more.bin", noiseOf(70000, 4)},
        {"empty.txt", ""},
        {"one.txt", "x"},
    };
    std::string names;
    for (const auto& [name, bytes] : files) {
        folder.write(name, bytes);
        names += " '" + name + "'";
    }
    // Writing to a pipe makes zip put the sizes in data descriptors after the
    // data; -n keeps the .bin members stored; -z reads the comment from stdin.
    ASSERT_TRUE(runIn(folder, "printf 'made by the test' | zip -q -z -n .bin -" + names + " | cat > made.zip"));
    const std::string archive = fileBytes(folder.path() / "made.zip");

    for (const Backing backing : {Backing::Memory, Backing::Buffered}) {
        testsupport::WarningCapture warnings;
        auto device = deviceOver({archive}, backing);
        EXPECT_EQ(warnings.count(), 0u);
        ASSERT_EQ(device->members().size(), files.size());
        // The comment "made by the test" is 16 characters long, and printf adds no line end to it.
        EXPECT_EQ(device->endRecord().commentLength, 16);
        int stored = 0;
        int deflated = 0;
        for (const ZipMember& member : device->members()) {
            // Bit 3 of a member's flags says that its sizes follow the data, which shows that the
            // archive really was streamed.
            EXPECT_NE(member.flags & 0x0008, 0) << member.name.c_str() << ": no data descriptor";
            (member.method == ZipFileDevice::kStored ? stored : deflated) += 1;
        }
        // The two .bin members are the stored ones, while readme.txt and gui/Title.txt are long
        // and repetitive enough to deflate. These are lower bounds because the tool picks the
        // method for the tiny members.
        EXPECT_GE(stored, 2);
        EXPECT_GE(deflated, 2);
        for (const auto& [name, bytes] : files) {
            EXPECT_TRUE(device->exists(String(name.c_str())));
            EXPECT_EQ(readMember(*device, name.c_str()), bytes) << name;
        }
        // The member was added as gui/Title.txt, so this lookup passes only if letter case and the
        // kind of separator are both ignored.
        EXPECT_EQ(readMember(*device, "GUI\\TITLE.TXT"), textOf(300));
    }
}

TEST(ZipToolTest, aStreamedZip64MemberIsRefusedWithAWarningAndTheOthersStay) {
    if (!haveZipTool()) GTEST_SKIP() << "Info-ZIP's zip is not installed";
    testsupport::TempDir folder;
    folder.write("plain.txt", textOf(4000));
    // A member read from standard input gets zip64 sizes in its local header.
    ASSERT_TRUE(runIn(folder, "printf 'from a pipe' | zip -q mixed.zip plain.txt -"));
    const std::string archive = fileBytes(folder.path() / "mixed.zip");

    for (const Backing backing : {Backing::Memory, Backing::Buffered}) {
        testsupport::WarningCapture warnings;
        auto device = deviceOver({archive}, backing);
        EXPECT_TRUE(warnings.contains("zip64 member \"-\" is not supported"))
            << (warnings.count() ? warnings.lines()[0] : "");
        // The tool names a member read from standard input "-", so that is the name to look for.
        EXPECT_FALSE(device->exists("-"));
        EXPECT_EQ(readMember(*device, "-"), "<null>");
        EXPECT_EQ(readMember(*device, "plain.txt"), textOf(4000));
    }
}

// One way to make a member look like zip64: apply edits the member inside the writer, and what
// labels the case in a failure message.
struct Zip64Case {
    const char* what;
    void (*apply)(testsupport::ZipMember&);
};

// The zip64 extra field: header id 1, then the 64-bit sizes.
std::string zip64Extra(std::uint64_t uncompressed, std::uint64_t compressed) {
    // Two 16-bit little-endian numbers: id 1, then 16, the length of the two 8-byte sizes that
    // follow.
    std::string out = {1, 0, 16, 0};
    for (const std::uint64_t value : {uncompressed, compressed}) {
        // Lowest byte first, as zip stores numbers: a size of 20 becomes the byte 20 and then
        // seven zeros.
        for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

// A field with all bits set is the zip format's sign that the real value is in the zip64 extra
// field. The last case sets no such field, so there the extra field alone must cause the refusal.
const Zip64Case kZip64Members[] = {
    {"sizes in the zip64 extra field",
     [](testsupport::ZipMember& m) {
         m.extra = zip64Extra(m.data.size(), m.data.size());
         m.central.compressedSize = m.central.uncompressedSize = 0xFFFFFFFFu;
         m.local.compressedSize = m.local.uncompressedSize = 0xFFFFFFFFu;
     }},
    {"only the directory's uncompressed size",
     [](testsupport::ZipMember& m) { m.central.uncompressedSize = 0xFFFFFFFFu; }},
    {"the local header offset", [](testsupport::ZipMember& m) { m.central.localHeaderOffset = 0xFFFFFFFFu; }},
    {"the start disk", [](testsupport::ZipMember& m) { m.central.diskStart = 0xFFFF; }},
    {"a zip64 extra field with true sizes",
     [](testsupport::ZipMember& m) { m.extra = zip64Extra(m.data.size(), m.data.size()); }},
};

TEST(ZipToolTest, zip64MembersAreRefusedWithAWarning) {
    for (const Zip64Case& c : kZip64Members) {
        SCOPED_TRACE(c.what);
        testsupport::ZipWriter zip;
        zip.stored("before.txt", "before");
        // The edit goes through the reference that stored() returns, before another member is
        // added and before bytes() is called.
        c.apply(zip.stored("big.dat", "pretends to be large"));
        zip.deflated("after.txt", textOf(900));
        testsupport::WarningCapture warnings;
        auto device = deviceOver({zip.bytes()});
        EXPECT_TRUE(warnings.contains("zip64 member \"big.dat\" is not supported"));
        EXPECT_FALSE(device->exists("big.dat"));
        // The neighbours on either side must survive, so a refused member may neither end the
        // directory walk nor shift the entries after it.
        EXPECT_EQ(device->members().size(), 2u);
        EXPECT_EQ(readMember(*device, "before.txt"), "before");
        EXPECT_EQ(readMember(*device, "after.txt"), textOf(900));
    }
}

TEST(ZipToolTest, anArchiveThatNeedsZip64ForItsDirectoryIsRefusedWithAWarning) {
    testsupport::ZipWriter zip;
    zip.stored("a.txt", "a");
    zip.end().directoryOffset = 0xFFFFFFFFu;
    testsupport::WarningCapture warnings;
    auto device = makeRef<ZipFileDevice>();
    // addArchive is called directly because deviceOver drops its result, and here the whole
    // archive must be refused, not a single member.
    EXPECT_FALSE(device->addArchive(ziptest::archiveFile(zip.bytes(), Backing::Buffered).get()));
    EXPECT_TRUE(warnings.contains("zip64 archive is not supported"));
}

}  // namespace
