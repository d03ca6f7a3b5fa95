/*
 * Builds zip archives in memory with ZipWriter, hands them to a ZipFileDevice and checks what it
 * indexes, opens and refuses. Bytes from the writer become an archive file, addArchive reads its
 * directory, finish makes the members findable, and lookups by name follow. Tests that care about
 * addArchive's answer or the pending state make those calls themselves; the others go through
 * deviceOver. Faults are planted in the writer's fields before bytes() or in the bytes afterwards.
 * A broken end record or directory refuses the whole archive, while a broken member header costs
 * only that member.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/file/BufferedFile.h"
#include "engine/file/RamFile.h"
#include "engine/file/zip/ZipFileDevice.h"
#include "engine/file/zip/tests/ZipTestSupport.h"
#include "engine/object/Ref.h"
#include "tests/support/ZipWriter.h"

using testsupport::ZipWriter;

namespace {

using ziptest::archiveFile;
using ziptest::Backing;
using ziptest::deviceOver;
using ziptest::readMember;

// The same count and seed give the same bytes again, so a test can call this once to fill a member
// and once more for the expected content instead of keeping a copy.
std::string pattern(std::size_t count, std::uint32_t seed) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        // The unsigned arithmetic wraps at 32 bits, which is well defined and keeps the sequence
        // repeatable.
        seed = seed * 1664525u + 1013904223u;
        // Every seventh byte comes from the top bits of the seed and can take any value, including
        // NUL. The others are letters that drift slowly: at i = 10 the letter is 'a' + 2 + (0 to
        // 2), so 'c', 'd' or 'e'. The mix gives deflate something to shrink without making the
        // data trivial.
        bytes[i] = i % 7 == 0 ? static_cast<char>(seed >> 24) : static_cast<char>('a' + (i / 5 + seed % 3) % 26);
    }
    return bytes;
}

// Runs each TEST_P once per backing, because openMember branches on it: an archive that is a
// RamFile with data is served by views into its memory, any other through a SubFile range of the
// archive file.
class ZipBackingTest : public ::testing::TestWithParam<Backing> {};

INSTANTIATE_TEST_SUITE_P(Backings, ZipBackingTest, ::testing::Values(Backing::Memory, Backing::Buffered),
                         [](const auto& info) { return info.param == Backing::Memory ? "Memory" : "Buffered"; });

TEST_P(ZipBackingTest, servesStoredAndDeflatedMembers) {
    ZipWriter zip;
    zip.stored("plain.txt", "stored bytes");
    zip.deflated("data/big.bin", pattern(200000, 1));
    zip.stored("empty.txt", "");
    zip.deflated("empty.z", "");
    auto device = deviceOver({zip.bytes()}, GetParam());

    EXPECT_EQ(device->className(), "ZipFileDevice");
    EXPECT_EQ(readMember(*device, "plain.txt"), "stored bytes");
    EXPECT_EQ(readMember(*device, "data/big.bin"), pattern(200000, 1));
    // An empty member must still open; a zero length is no reason to answer null.
    EXPECT_EQ(readMember(*device, "empty.txt"), "");
    EXPECT_EQ(readMember(*device, "empty.z"), "");
    // readMember gives "<null>" when open answers null, which keeps a missing member apart from an
    // empty one.
    EXPECT_EQ(readMember(*device, "missing.txt"), "<null>");
    EXPECT_FALSE(device->exists("missing.txt"));
    Ref<File> big = Ref<File>::adopt(device->open("data/big.bin", 1));
    ASSERT_TRUE(big);
    // The size is the uncompressed length from the directory, known before anything has been
    // inflated.
    EXPECT_EQ(big->size(), 200000);
}

TEST_P(ZipBackingTest, memberFilesAreOfTheKindTheArchiveCalls) {
    ZipWriter zip;
    zip.stored("s.txt", "stored");
    zip.deflated("d.txt", "deflated");
    auto device = deviceOver({zip.bytes()}, GetParam());
    Ref<File> stored = Ref<File>::adopt(device->open("s.txt", 1));
    Ref<File> deflated = Ref<File>::adopt(device->open("d.txt", 1));
    ASSERT_TRUE(stored && deflated);
    // A stored member in memory is an ArchiveView, which does not override className and so
    // answers as its base class RamFile. The buffered backing hands out the SubFile itself.
    EXPECT_EQ(stored->className(), GetParam() == Backing::Memory ? "RamFile" : "SubFile");
    EXPECT_EQ(deflated->className(), "UnzipFile");
}

// Names are normalised and lower-cased twice, once when the archive is indexed and once for the
// path asked for. findMember then compares bytes exactly, so both sides have to go through the
// same steps.
TEST_P(ZipBackingTest, namesAreServedWithoutRegardToCaseOrSeparator) {
    ZipWriter zip;
    zip.stored("GUI\\Title.PNG", "title image");
    auto device = deviceOver({zip.bytes()}, GetParam());
    for (const char* path : {"gui/title.png", "GUI/TITLE.PNG", "Gui\\Title.png", "GUI\\Title.PNG"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(device->exists(path));
        EXPECT_EQ(readMember(*device, path), "title image");
    }
    ASSERT_EQ(device->members().size(), 1u);
    // The index holds the converted name, not the spelling in the archive.
    EXPECT_EQ(device->members()[0].name, "gui/title.png");
}

// Both members read from one shared archive file, so each must restore its own place before a read
// instead of relying on where the archive file was left.
TEST_P(ZipBackingTest, twoMembersReadInterleavedKeepTheirOwnPlaces) {
    const std::string first = pattern(30000, 2);
    const std::string second = pattern(25000, 3);
    for (bool deflate : {false, true}) {
        SCOPED_TRACE(deflate ? "deflated" : "stored");
        ZipWriter zip;
        // The last argument is the zip method: 8 for deflated, 0 for stored.
        zip.add("one.bin", first, deflate ? 8 : 0);
        zip.stored("middle.bin", "between");
        zip.add("two.bin", second, deflate ? 8 : 0);
        auto device = deviceOver({zip.bytes()}, GetParam());
        Ref<File> a = Ref<File>::adopt(device->open("one.bin", 1));
        Ref<File> b = Ref<File>::adopt(device->open("two.bin", 1));
        ASSERT_TRUE(a && b);
        std::string gotA, gotB;
        char buffer[333];
        for (;;) {
            const std::int32_t na = a->read(buffer, 333);
            // A read error has to end the test here, since -1 cast to size_t would ask append for
            // an enormous length.
            ASSERT_GE(na, 0);
            gotA.append(buffer, static_cast<std::size_t>(na));
            // A third open in between moves the archive file elsewhere.
            EXPECT_EQ(readMember(*device, "middle.bin"), "between");
            // The smaller step keeps the two members out of pace. With full reads the first is
            // done after 91 reads of 333 (30000 bytes), the second after 119 reads of 211 (25000
            // bytes).
            const std::int32_t nb = b->read(buffer, 211);
            ASSERT_GE(nb, 0);
            gotB.append(buffer, static_cast<std::size_t>(nb));
            // The loop ends only when both answer 0 in the same round, so the member that finishes
            // first is also asked again past its end.
            if (na == 0 && nb == 0) break;
        }
        EXPECT_EQ(gotA, first);
        EXPECT_EQ(gotB, second);
    }
}

TEST_P(ZipBackingTest, storedMembersStopAtTheirOwnEnd) {
    ZipWriter zip;
    zip.stored("a.txt", "AAAA");
    zip.stored("b.txt", "BBBB");
    auto device = deviceOver({zip.bytes()}, GetParam());
    Ref<File> a = Ref<File>::adopt(device->open("a.txt", 1));
    ASSERT_TRUE(a);
    // Larger than the member on purpose: a read that was not bounded by the member's range would
    // run on into the bytes of b.txt's header.
    char buffer[64];
    EXPECT_EQ(a->read(buffer, 64), 4);
    EXPECT_EQ(a->read(buffer, 64), 0);
    // Seeks count from the start of the member, not of the archive, and work after the end was
    // reached. From 2 of 4 bytes, 2 are left.
    EXPECT_EQ(a->seek(2), 2);
    EXPECT_EQ(a->read(buffer, 64), 2);
    EXPECT_EQ(std::string(buffer, 2), "AA");
}

// The data descriptor flag makes readLocalHeader skip the comparison of CRC and sizes, which the
// local header does not carry then. The lengths used for reading come from the directory entry;
// method and name length are still compared.
TEST_P(ZipBackingTest, dataDescriptorMembersOpenThoughTheirLocalSizesAreZero) {
    ZipWriter zip;
    zip.deflated("with_signature.txt", pattern(5000, 4)).dataDescriptor = true;
    // The writer returns a reference to the member it added, so its fields can be altered until
    // bytes() lays out the archive.
    auto& bare = zip.deflated("without_signature.txt", pattern(3000, 5));
    bare.dataDescriptor = true;
    bare.descriptorSignature = false;
    zip.stored("stored_descriptor.txt", "stored with descriptor").dataDescriptor = true;
    // Members are found by the offset in the directory, so a descriptor of either length after the
    // previous data does not matter here.
    zip.stored("after.txt", "after the descriptors");
    auto device = deviceOver({zip.bytes()}, GetParam());
    EXPECT_EQ(readMember(*device, "with_signature.txt"), pattern(5000, 4));
    EXPECT_EQ(readMember(*device, "without_signature.txt"), pattern(3000, 5));
    EXPECT_EQ(readMember(*device, "stored_descriptor.txt"), "stored with descriptor");
    EXPECT_EQ(readMember(*device, "after.txt"), "after the descriptors");
}

// A handed-out file holds its own reference to the archive file, and that alone must keep the
// archive's bytes readable once the device has released its list.
TEST_P(ZipBackingTest, memberFilesOutliveTheDevice) {
    ZipWriter zip;
    zip.stored("s.txt", "kept alive");
    zip.deflated("d.txt", pattern(4000, 6));
    // Declared outside the block so that they are still there when the device is destroyed at its
    // end.
    Ref<File> stored, deflated;
    {
        auto device = deviceOver({zip.bytes()}, GetParam());
        stored = Ref<File>::adopt(device->open("s.txt", 1));
        deflated = Ref<File>::adopt(device->open("d.txt", 1));
    }
    ASSERT_TRUE(stored && deflated);
    std::string text(10, '\0');
    EXPECT_EQ(stored->read(text.data(), 10), 10);
    EXPECT_EQ(text, "kept alive");
    std::string inflated(4000, '\0');
    EXPECT_EQ(deflated->read(inflated.data(), 4000), 4000);
    EXPECT_EQ(inflated, pattern(4000, 6));
}

TEST(ZipFileDeviceTest, theArchiveAddedFirstWinsForASharedName) {
    ZipWriter a, b;
    a.stored("x.txt", "from a");
    // Differs only in case, so after lower-casing it has the same name and hash as the member of
    // the first archive. finish sorts stably by hash and findMember takes the first match, which
    // leaves the earlier archive in front.
    b.stored("X.TXT", "from b");
    b.stored("only_b.txt", "b alone");
    auto device = deviceOver({a.bytes(), b.bytes()});
    EXPECT_EQ(device->archiveCount(), 2u);
    EXPECT_EQ(readMember(*device, "x.txt"), "from a");
    EXPECT_EQ(readMember(*device, "only_b.txt"), "b alone");

    // Within one archive the same rule follows the order of the directory entries.
    ZipWriter twice;
    twice.stored("dup.txt", "first entry");
    twice.stored("dup.txt", "second entry");
    EXPECT_EQ(readMember(*deviceOver({twice.bytes()}), "dup.txt"), "first entry");
}

TEST(ZipFileDeviceTest, finishingAgainKeepsTheMembersAlreadyIndexed) {
    ZipWriter a, b;
    a.stored("x.txt", "from a");
    b.stored("x.txt", "from b");
    b.stored("y.txt", "y");
    auto device = makeRef<ZipFileDevice>();
    // The reference returned by archiveFile is dropped at the end of this statement; the archive
    // lives on because addArchive took its own.
    ASSERT_TRUE(device->addArchive(archiveFile(a.bytes(), Backing::Buffered).get()));
    EXPECT_EQ(device->pendingCount(), 1u);
    // Lookups search only the sorted index, so a pending member stays invisible until finish.
    EXPECT_FALSE(device->exists("x.txt"));
    device->finish();
    EXPECT_EQ(device->pendingCount(), 0u);
    ASSERT_TRUE(device->addArchive(archiveFile(b.bytes(), Backing::Buffered).get()));
    // The second finish appends the new members behind those already indexed and sorts again.
    // Being stable, the sort keeps x.txt of the first archive ahead of the later one.
    device->finish();
    EXPECT_EQ(readMember(*device, "x.txt"), "from a");
    EXPECT_EQ(readMember(*device, "y.txt"), "y");
}

// Enough members to make the binary search by hash work over a long index. It finds them only if
// finish sorts by the same hash, in the same order, that findMember searches with.
TEST(ZipFileDeviceTest, manyMembersAreAllFound) {
    ZipWriter zip;
    for (int i = 0; i < 500; ++i)
        zip.stored("dir" + std::to_string(i % 7) + "/File" + std::to_string(i), std::to_string(i));
    auto device = deviceOver({zip.bytes()});
    ASSERT_EQ(device->members().size(), 500u);
    for (int i = 0; i < 500; ++i) {
        // The case is reversed against the names written above, so each lookup also depends on the
        // lower-casing.
        const std::string path = "DIR" + std::to_string(i % 7) + "/file" + std::to_string(i);
        ASSERT_EQ(readMember(*device, path.c_str()), std::to_string(i)) << path;
    }
}

TEST(ZipFileDeviceTest, theEndRecordIsFoundBehindATrailingComment) {
    // findEndRecord reads backwards in windows, the first covering the last 1028 bytes. With a
    // comment of 1030 the record starts 1030 + 22 = 1052 bytes from the end and is met only in the
    // second window. The longest comment, 65535, puts it exactly at the search limit of 65557.
    for (std::size_t length :
         {std::size_t{0}, std::size_t{100}, std::size_t{1030}, std::size_t{5000}, std::size_t{65535}}) {
        SCOPED_TRACE(length);
        ZipWriter zip;
        zip.stored("m.txt", "member");
        zip.setComment(std::string(length, 'c'));
        testsupport::ZipLayout layout;
        const std::string bytes = zip.bytes(&layout);
        // The comment is the last thing in the file and the fixed part of the record takes 22
        // bytes, which gives its start.
        EXPECT_EQ(layout.endRecordOffset, layout.totalSize - 22 - length);
        EXPECT_EQ(ZipFileDevice::findEndRecord(archiveFile(bytes, Backing::Buffered).get()),
                  static_cast<std::int32_t>(layout.endRecordOffset));
        auto device = deviceOver({bytes});
        EXPECT_EQ(readMember(*device, "m.txt"), "member");
        EXPECT_EQ(device->endRecord().commentLength, length);
    }
}

TEST(ZipFileDeviceTest, bytesBeforeTheArchiveAreAllowedForEither) {
    // Either the archive's offsets ignore the 777 bytes in front or they already count them.
    // addArchive derives the shift from where the directory really ends: 777 in the first case, 0
    // in the second, and adds it to each offset.
    for (bool offsetsCountPrefix : {false, true}) {
        SCOPED_TRACE(offsetsCountPrefix);
        ZipWriter zip;
        zip.stored("s.txt", "stored after a stub");
        zip.deflated("d.txt", pattern(2000, 7));
        zip.setPrefix(std::string(777, 'P'), offsetsCountPrefix);
        auto device = deviceOver({zip.bytes()});
        EXPECT_EQ(readMember(*device, "s.txt"), "stored after a stub");
        EXPECT_EQ(readMember(*device, "d.txt"), pattern(2000, 7));
    }
}

TEST(ZipFileDeviceTest, anEmptyArchiveIsAcceptedWithoutMembers) {
    ZipWriter zip;
    auto device = makeRef<ZipFileDevice>();
    // Without members the archive can be as short as its 22-byte end record, the smallest size
    // findEndRecord accepts. No entries to read is a success, not a failure.
    EXPECT_TRUE(device->addArchive(archiveFile(zip.bytes(), Backing::Memory).get()));
    device->finish();
    EXPECT_TRUE(device->members().empty());
    EXPECT_FALSE(device->exists(""));
}

TEST(ZipFileDeviceTest, onlyPlainReadsAreAnswered) {
    ZipWriter zip;
    zip.stored("x.txt", "x");
    auto device = deviceOver({zip.bytes()});
    // Modes 0 and 16 lack the read bit 1. The others carry a write bit, 2 or 4, and are refused
    // even when the read bit is set too, as in 3 and 5; 10 is 8 + 2.
    for (std::int32_t mode : {0, 2, 3, 4, 5, 6, 10, 16}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(device->open("x.txt", mode), nullptr);
    }
    // Mode 9 is 1 + 8; open looks only at the read and write bits, so the 8 changes nothing.
    Ref<File> mapped = Ref<File>::adopt(device->open("x.txt", 9));
    EXPECT_TRUE(mapped);

    FolderListing listing;
    FileInfo info;
    String out;
    // The device overrides only open and exists among the file operations, so these calls end in
    // the base class, whose answer must be a refusal that leaves the listing empty.
    EXPECT_FALSE(device->getFolder("", listing, ""));
    EXPECT_FALSE(device->getFolder(".", listing, "*.*"));
    EXPECT_EQ(listing.size(), 0u);
    EXPECT_FALSE(device->stat("x.txt", info));
    EXPECT_FALSE(device->remove("x.txt"));
    EXPECT_FALSE(device->makeFolder("newdir"));
    EXPECT_FALSE(device->removeFolder("x.txt"));
    EXPECT_FALSE(device->fullPath("x.txt", out, false));
    EXPECT_TRUE(device->exists("x.txt"));
}

TEST(ZipFileDeviceTest, absolutePathsAreNeverAnswered) {
    ZipWriter zip;
    // These two names are what the paths below would reach if a leading slash, a drive or a ".."
    // were stripped or resolved instead of refused.
    zip.stored("c/x.txt", "x");
    zip.stored("qel.cfg", "settings");
    auto device = deviceOver({zip.bytes()});
    EXPECT_TRUE(device->exists("c/x.txt"));
    // memberKey applies the same name rule to the path asked for as addArchive does to member
    // names. A colon is refused anywhere, and a ".." component even where it would lead back to an
    // existing member.
    for (const char* path : {"/c/x.txt", "\\c\\x.txt", "/qel.cfg", "/c:/qel.cfg", "c:/qel.cfg", "c:qel.cfg",
                             "\\\\host/qel.cfg", "x/../qel.cfg", "../qel.cfg"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(device->exists(path));
        EXPECT_EQ(device->open(path, 1), nullptr);
    }
}

TEST(ZipFileDeviceTest, membersWithUnsafeNamesAreLeftOut) {
    ZipWriter zip;
    // The name with the NUL is built with an explicit length of 8 (3 + 1 + 4), as a plain literal
    // would end at the NUL. addArchive looks for a NUL in the raw bytes, before a String is made
    // from them.
    const std::vector<std::string> unsafe = {"/etc/passwd",
                                             "\\abs.txt",
                                             "\\\\host\\share\\x",
                                             "c:/x.txt",
                                             "c:x.txt",
                                             "d/e:f.txt",
                                             "../up.txt",
                                             "a/../../b.txt",
                                             "a\\..\\b.txt",
                                             "a/..",
                                             "..",
                                             std::string("nul\0.txt", 8),
                                             ""};
    for (const std::string& name : unsafe) zip.stored(name, "unsafe");
    // Dots are refused only as a component of exactly two. Longer runs, or dots next to other
    // characters, are ordinary names, and a trailing slash is allowed.
    const std::vector<std::string> safe = {"a..b/c..txt", "..hidden", "x/.../y", "folder/"};
    for (const std::string& name : safe) zip.stored(name, "safe");
    auto device = deviceOver({zip.bytes()});
    std::vector<std::string> served;
    for (const ZipMember& member : device->members()) served.emplace_back(member.name.c_str());
    // members() is in hash order, which says nothing about the alphabet, so the names are sorted
    // before comparing.
    std::sort(served.begin(), served.end());
    EXPECT_EQ(served, (std::vector<std::string>{"..hidden", "a..b/c..txt", "folder/", "x/.../y"}));
    EXPECT_EQ(readMember(*device, "x/.../y"), "safe");
    // An unsafe name must not come back in a shortened or resolved form either, such as the part
    // before the NUL.
    EXPECT_EQ(readMember(*device, "a/b.txt"), "<null>");
    EXPECT_EQ(readMember(*device, "nul"), "<null>");
}

TEST(ZipFileDeviceTest, isSafeMemberNameTable) {
    struct Case {
        const char* name;
        bool safe;
    };
    // The end of the name closes the last component like a slash: in "a/.." the component starts
    // at 2 and ends at 4, is two long and all dots, so the name is refused. A single dot, as in
    // "./a", is let through.
    const Case cases[] = {{"a.txt", true},     {"a/b/c.txt", true}, {"..a", true},    {"a..", true},   {"", false},
                          {"/a", false},       {"\\a", false},      {"..", false},    {"a/..", false}, {"../a", false},
                          {"a\\..\\b", false}, {"c:", false},       {"x/c:y", false}, {"./a", true}};
    for (const Case& c : cases) EXPECT_EQ(ZipFileDevice::isSafeMemberName(c.name), c.safe) << c.name;
}

// One way to damage a finished writer before it lays out its bytes. apply is a plain function
// pointer, so the lambdas in the table cannot capture anything.
struct ArchiveCorruption {
    const char* what;
    void (*apply)(ZipWriter&);
};

/// Archives whose end record or directory is broken: refused as a whole.
const ArchiveCorruption kRefusedArchives[] = {
    {"three entries on this disk, four in total",
     [](ZipWriter& z) {
         // Three is the true count, so only the disagreement between the two fields can cause the
         // refusal.
         z.end().entriesOnDisk = 3;
         z.end().totalEntries = 4;
     }},
    {"directory offset and size beyond the end record", [](ZipWriter& z) { z.end().directoryOffset = 5000; }},
    {"directory size beyond the end record", [](ZipWriter& z) { z.end().directorySize = 0x7FFFFFF0; }},
    {"huge directory offset", [](ZipWriter& z) { z.end().directoryOffset = 0xFFFFFFFF; }},
    {"second disk", [](ZipWriter& z) { z.end().diskNumber = 1; }},
    {"directory on another disk", [](ZipWriter& z) { z.end().directoryDisk = 2; }},
    {"no end signature", [](ZipWriter& z) { z.end().signature = 0x06054b51; }},
    {"more entries than the directory holds",
     [](ZipWriter& z) {
         // Both counts agree, so the end record passes and the failure comes later: after the
         // third entry the next one would start where the directory ends.
         z.end().entriesOnDisk = 9;
         z.end().totalEntries = 9;
     }},
    {"directory entry signature", [](ZipWriter& z) { z.members()[1].central.signature = 0x02014b51; }},
    {"name running past the directory", [](ZipWriter& z) { z.members()[2].central.nameLength = 60000; }},
    {"directory smaller than its entries", [](ZipWriter& z) { z.end().directorySize = 100; }},
};

// Some of these faults show only after good entries were read. addArchive gathers entries in a
// local list and moves them to the pending ones only once the whole directory was read, so a
// refused archive leaves no member behind.
TEST(ZipFileDeviceTest, brokenEndRecordsAndDirectoriesAreRefused) {
    for (const ArchiveCorruption& corruption : kRefusedArchives) {
        SCOPED_TRACE(corruption.what);
        ZipWriter zip;
        // The three entries take at least 3 * (46 + 5) = 153 bytes. The case that states 100 makes
        // the computed directory start too late, in the middle of an entry, where no entry
        // signature is found.
        zip.stored("a.txt", "a");
        zip.deflated("b.txt", pattern(1000, 8));
        zip.stored("c.txt", "c");
        corruption.apply(zip);
        auto device = makeRef<ZipFileDevice>();
        EXPECT_FALSE(device->addArchive(archiveFile(zip.bytes(), Backing::Buffered).get()));
        device->finish();
        EXPECT_TRUE(device->members().empty());
        EXPECT_FALSE(device->exists("a.txt"));
    }
}

TEST(ZipFileDeviceTest, aRefusedArchiveDoesNotSpoilTheNextOne) {
    ZipWriter broken, good;
    broken.stored("x.txt", "broken");
    broken.stored("y.txt", "y");
    // The first entry stays intact, so x.txt has already been read when the second one causes the
    // refusal.
    broken.members()[1].central.signature = 0;
    good.stored("z.txt", "good");
    auto device = makeRef<ZipFileDevice>();
    EXPECT_FALSE(device->addArchive(archiveFile(broken.bytes(), Backing::Buffered).get()));
    EXPECT_TRUE(device->addArchive(archiveFile(good.bytes(), Backing::Buffered).get()));
    device->finish();
    EXPECT_FALSE(device->exists("x.txt"));
    EXPECT_EQ(readMember(*device, "z.txt"), "good");
}

TEST(ZipFileDeviceTest, filesThatAreNoArchivesAreRefused) {
    std::string cutArchive;
    {
        ZipWriter zip;
        zip.stored("a.txt", std::string(3000, 'a'));
        cutArchive = zip.bytes();
        // Cuts into the 22-byte end record and leaves 12 bytes of it. The signature is still
        // there, but too close to the end to carry a whole record.
        cutArchive.resize(cutArchive.size() - 10);
    }
    // The 21 zero bytes are one short of an end record, and the 70000 bytes exceed the search
    // limit of 65557, so the search has to give up with part of the file unread.
    const std::string inputs[] = {
        "", "PK", std::string(21, '\0'), std::string(5000, '\0'), pattern(70000, 9), "PK\x05\x06", cutArchive};
    for (const std::string& bytes : inputs) {
        for (Backing backing : {Backing::Memory, Backing::Buffered}) {
            auto device = makeRef<ZipFileDevice>();
            EXPECT_FALSE(device->addArchive(archiveFile(bytes, backing).get())) << bytes.size();
            // The refusal comes before the archive is retained, so the device does not hold on to
            // it.
            EXPECT_EQ(device->archiveCount(), 0u);
        }
    }
    EXPECT_FALSE(makeRef<ZipFileDevice>()->addArchive(nullptr));
}

// One way to damage a single member. central stands for its directory entry and local for its
// local header; changing just one makes the two disagree, changing both alike gets past that
// comparison.
struct MemberCorruption {
    const char* what;
    void (*apply)(testsupport::ZipMember&);
};

/// Members whose headers disagree or whose data cannot be delivered: the
/// archive is accepted, the member never opens.
const MemberCorruption kUnreadableMembers[] = {
    {"method 12", [](testsupport::ZipMember& m) { m.method = 12; }},
    {"method 1", [](testsupport::ZipMember& m) { m.method = 1; }},
    {"local signature", [](testsupport::ZipMember& m) { m.local.signature = 0x04034b51; }},
    {"local method differs", [](testsupport::ZipMember& m) { m.local.method = m.method == 0 ? 8 : 0; }},
    {"local CRC differs", [](testsupport::ZipMember& m) { m.local.crc = 1234; }},
    {"local compressed size differs", [](testsupport::ZipMember& m) { m.local.compressedSize = 3; }},
    {"local uncompressed size differs", [](testsupport::ZipMember& m) { m.local.uncompressedSize = 3; }},
    {"local name length differs", [](testsupport::ZipMember& m) { m.local.nameLength = 4; }},
    {"compressed size beyond the archive",
     [](testsupport::ZipMember& m) {
         // With equal values in both headers the deflated member is refused by the check against
         // the archive's size, which adds in 64 bits so that an offset plus 0x7FFFFFFF cannot
         // wrap. The stored one already fails because its two sizes differ.
         m.central.compressedSize = 0x7FFFFFFF;
         m.local.compressedSize = 0x7FFFFFFF;
     }},
    // One below 0xFFFFFFFF, which would mark a zip64 member (refused when indexed).
    {"size above the cap",
     [](testsupport::ZipMember& m) {
         // Set in both headers so that the cap on the uncompressed size decides, not a mismatch
         // between them.
         m.central.uncompressedSize = 0xFFFFFFFE;
         m.local.uncompressedSize = 0xFFFFFFFE;
     }},
    {"local header offset beyond the archive", [](testsupport::ZipMember& m) { m.central.localHeaderOffset = 900000; }},
    {"local header offset past 2 GiB", [](testsupport::ZipMember& m) { m.central.localHeaderOffset = 0xFFFFFFF0; }},
    {"local header offset pointing at another header's middle",
     [](testsupport::ZipMember& m) { m.central.localHeaderOffset = 7; }},
    {"encrypted",
     [](testsupport::ZipMember& m) {
         // isReadable tests the directory's flag, so the member is refused before its local header
         // is read.
         m.central.flags = 1;
         m.local.flags = 1;
     }},
};

TEST(ZipFileDeviceTest, membersWithBrokenHeadersNeverOpen) {
    for (const MemberCorruption& corruption : kUnreadableMembers) {
        for (std::uint16_t method : {std::uint16_t{0}, std::uint16_t{8}}) {
            SCOPED_TRACE(testing::Message() << corruption.what << ", method " << method);
            ZipWriter zip;
            zip.stored("before.txt", "before");
            // The damaged member sits between two good ones, to show that neither neighbour is
            // affected.
            corruption.apply(zip.add("bad.txt", pattern(600, 10), method));
            zip.stored("after.txt", "after");
            auto device = deviceOver({zip.bytes()});
            // Indexing does not compare local headers with the directory, so the member exists by
            // name and the fault shows only on opening.
            EXPECT_TRUE(device->exists("bad.txt"));
            EXPECT_EQ(device->open("bad.txt", 1), nullptr);
            // The first try stored a data offset of -1 in the member, and the second is answered
            // from that without reading the header again.
            EXPECT_EQ(device->open("bad.txt", 1), nullptr) << "a second try";
            EXPECT_EQ(readMember(*device, "before.txt"), "before");
            EXPECT_EQ(readMember(*device, "after.txt"), "after");
        }
    }
}

TEST(ZipFileDeviceTest, storedMembersNeedEqualSizes) {
    ZipWriter zip;
    auto& member = zip.stored("s.txt", "twelve bytes");
    // Both headers claim 20 bytes while 12 are stored. They agree with each other, so the refusal
    // comes from the rule that a stored member's compressed and uncompressed sizes are equal.
    member.central.uncompressedSize = 20;
    member.local.uncompressedSize = 20;
    auto device = deviceOver({zip.bytes()});
    EXPECT_EQ(device->open("s.txt", 1), nullptr);
}

TEST(ZipFileDeviceTest, corruptDeflateDataFailsTheReadNotTheProcess) {
    ZipWriter zip;
    zip.deflated("d.bin", pattern(20000, 11));
    zip.stored("next.txt", "next");
    testsupport::ZipLayout layout;
    std::string bytes = zip.bytes(&layout);
    // Flips bits in 40 bytes of the first member's data, 7 apart, from offset 5 to 5 + 39 * 7 =
    // 278. Headers and directory stay intact, so the damage can show only while inflating.
    for (std::uint32_t i = 0; i < 40; ++i) bytes[layout.dataOffsets[0] + 5 + i * 7] ^= 0x5A;
    for (Backing backing : {Backing::Memory, Backing::Buffered}) {
        auto device = deviceOver({bytes}, backing);
        // Either an error or different bytes will do; what matters is that the read ends and the
        // original content is not reported.
        EXPECT_NE(readMember(*device, "d.bin"), pattern(20000, 11));
        EXPECT_EQ(readMember(*device, "next.txt"), "next");
    }
}

TEST(ZipFileDeviceTest, aDeflatedMemberClaimingMoreThanItHoldsFailsItsRead) {
    ZipWriter zip;
    auto& member = zip.deflated("d.bin", pattern(3000, 12));
    // Unlike stored members, deflated ones may have differing sizes, so the claim of 4000 passes
    // the header checks although the data inflates to 3000.
    member.central.uncompressedSize = 4000;
    member.local.uncompressedSize = 4000;
    zip.stored("next.txt", "next");
    for (Backing backing : {Backing::Memory, Backing::Buffered}) {
        auto device = deviceOver({zip.bytes()}, backing);
        // The answer is "<error>" and not "<null>": the member opens, and the missing 1000 bytes
        // are noticed only while reading. A shortfall must not pass for a normal end of file.
        EXPECT_EQ(readMember(*device, "d.bin"), "<error>");
    }
}

}  // namespace
