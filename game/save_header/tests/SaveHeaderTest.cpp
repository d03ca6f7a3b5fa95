// The saved-game header: its bytes, the older version, what writing fills
// in, the size text, and files that are not saved games.

#include <gtest/gtest.h>

#include <string>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/image/FilterManager.h"
#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/save_header/SaveHeader.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

using testsupport::ByteBuilder;

// The bytes come from the image's own writer, so these tests check where pictures stand in the
// header without fixing the picture format. The length is passed because the record may hold zero
// bytes.
std::string emptyImageRecord() {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    ImageZAR().write(out);
    return std::string(file->text().c_str(), file->text().length());
}

// A string is a 32-bit length followed by its characters with no closing zero, so an empty one
// takes just four zero bytes.
ByteBuilder& lengthString(ByteBuilder& b, const std::string& text) {
    return b.u32(static_cast<std::uint32_t>(text.size())).raw(text);
}

/// The header fields after the tag, with eight empty pictures and the six values.
void appendHeaderBody(ByteBuilder& b, int version, const std::string& speech) {
    b.u8(1);
    if (version > 1) lengthString(b, speech);
    lengthString(b, "my game");
    lengthString(b, "Ada");
    lengthString(b, "Harbour");
    lengthString(b, "Day 3, 08:00");
    // Two thumbnails come first, then six portraits, all as the same empty record.
    for (int i = 0; i < 8; ++i) b.raw(emptyImageRecord());
    // The values run 0, 10, 20 up to 50, all different, so a swapped or skipped one shows.
    for (int i = 0; i < 6; ++i) b.f32(static_cast<float>(i) * 10.0f);
}

// The size is given explicitly, so zero bytes within the data do not cut it short.
bool readHeaderBytes(const std::string& bytes, SaveHeader& header) {
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream in(true, file.get());
    return header.read(in);
}

}  // namespace

// The file manager is shared by the whole process, so it is reset before and after each test. The
// drive is a member: it exists before the constructor body uses its path and outlives the reset in
// the destructor body.
class SaveHeaderFileTest : public testing::Test {
protected:
    SaveHeaderFileTest() {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(drive.path().string().c_str()));
    }
    ~SaveHeaderFileTest() override { fileManager().resetForTests(); }

    testsupport::TempDrive drive;
};

TEST(SaveHeaderFormatTest, writeGivesTheTableLayoutAndReadsBothVersions) {
    SaveHeader written;
    written.campaignSave = 1;
    written.speechFile = "locale/game/m1.txt";
    written.description = "my game";
    written.leaderName = "Ada";
    written.location = "Harbour";
    written.dateText = "Day 3, 08:00";
    for (int i = 0; i < 6; ++i) written.portraitValues[static_cast<std::size_t>(i)] = static_cast<float>(i) * 10.0f;
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    ASSERT_TRUE(written.write(out));

    ByteBuilder expected;
    // Tag and version are both zero-terminated text, unlike the length-prefixed strings that
    // follow them.
    expected.cstr("<saveh>").cstr("2");
    appendHeaderBody(expected, 2, "locale/game/m1.txt");
    EXPECT_EQ(std::string(file->text().c_str(), file->text().length()), expected.str());

    // Version 1 has no speech file: the four texts follow the flag at once.
    ByteBuilder older;
    older.cstr("<saveh>").cstr("1");
    appendHeaderBody(older, 1, "");
    SaveHeader read;
    // Set beforehand to show that reading version 1 leaves the field alone and does not clear it.
    read.speechFile = "kept";
    ASSERT_TRUE(readHeaderBytes(older.str(), read));
    EXPECT_STREQ(read.speechFile.c_str(), "kept");
    EXPECT_STREQ(read.description.c_str(), "my game");
    EXPECT_STREQ(read.leaderName.c_str(), "Ada");
    EXPECT_STREQ(read.location.c_str(), "Harbour");
    EXPECT_STREQ(read.dateText.c_str(), "Day 3, 08:00");
    EXPECT_EQ(read.campaignSave, 1);
    // The last value in the record is 5 * 10 = 50; it comes out right only if everything before it
    // took up the right number of bytes.
    EXPECT_FLOAT_EQ(read.portraitValues[5], 50.0f);
}

TEST(SaveHeaderFormatTest, writingAFreshHeaderLeavesEightEmptyPictures) {
    SaveHeader header;
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    ASSERT_TRUE(header.write(out));
    // write itself put images into the empty slots, so the header has changed as well as the
    // stream.
    ASSERT_TRUE(header.thumbnail && header.smallThumbnail);
    EXPECT_EQ(header.thumbnail->size(), Point(0, 0));
    for (const Ref<ImageZAR>& portrait : header.portraits) {
        ASSERT_TRUE(portrait);
        EXPECT_EQ(portrait->size(), Point(0, 0));
    }
    ByteBuilder expected;
    expected.cstr("<saveh>").cstr("2").u8(0);
    // Five empty strings: speech file, description, leader's name, location and date, each a zero
    // length.
    for (int i = 0; i < 5; ++i) expected.u32(0);
    for (int i = 0; i < 8; ++i) expected.raw(emptyImageRecord());
    // Six floats of four bytes make 24, and 0.0f is all zero bits.
    expected.fill(24, 0);
    EXPECT_EQ(std::string(file->text().c_str(), file->text().length()), expected.str());
}

TEST(SaveHeaderFormatTest, sizeTextRoundsDownAndIsSetEvenForAWrongTag) {
    ByteBuilder valid;
    valid.cstr("<saveh>").cstr("2");
    appendHeaderBody(valid, 2, "s");
    const std::string validBytes = valid.str();
    // The padding below subtracts this size from 2,047 as an unsigned number, which would wrap if
    // the header were longer. The "0K" case also needs it under 1,024.
    ASSERT_LT(validBytes.size(), 1024u);
    struct Case {
        const char* name;
        std::string bytes;
        const char* sizeText;
        bool reads;
    };
    // Padding after a valid header does no harm, since read stops after the last portrait value.
    // The wrong tag has 5 characters and 2,042 zeros, 2,047 bytes in all. The version 3 literal is
    // split because "\0" directly followed by "3" would be read as a single octal escape; its 10
    // bytes and 100 zeros still give "0K".
    const Case cases[] = {
        {"a header under 1,024 bytes", validBytes, "0K", true},
        {"a header padded to 2,047 bytes", validBytes + std::string(2047 - validBytes.size(), '\0'), "1K", true},
        {"a wrong tag of 2,047 bytes", "<sav>" + std::string(2042, '\0'), "1K", false},
        {"version 3",
         std::string("<saveh>\0"
                     "3\0",
                     10) +
             std::string(100, '\0'),
         "0K", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WarningCapture warnings;
        SaveHeader header;
        header.leaderName = "before";
        EXPECT_EQ(readHeaderBytes(c.bytes, header), c.reads);
        EXPECT_STREQ(header.sizeText.c_str(), c.sizeText);
        // The warning must appear for the refused cases and stay away for the accepted ones.
        EXPECT_EQ(warnings.contains("Unknown file type"), !c.reads);
        // Tag and version are checked before any field is read, so a refused header keeps its old
        // contents apart from the size text.
        if (!c.reads) {
            EXPECT_STREQ(header.leaderName.c_str(), "before");
        }
    }
}

TEST_F(SaveHeaderFileTest, aMissionFileOrAMissingFileIsNoSavedGame) {
    // The literal is split so that "\0" and "60" do not join into one octal escape. The count of
    // 12 takes in the 11 characters spelled out and the literal's own closing zero.
    drive.write("save/mission.sav", std::string("<world>\0"
                                                "60\0",
                                                12) +
                                        std::string(40, '\1'));
    testsupport::WarningCapture warnings;
    SaveHeader header;
    header.location = "kept";
    EXPECT_FALSE(header.readFromFile(String("save/mission.sav")));
    EXPECT_TRUE(warnings.contains("Unknown file type"));
    EXPECT_TRUE(warnings.contains("wsaveload"));
    EXPECT_STREQ(header.location.c_str(), "kept");

    warnings.clear();
    // A missing file returns before read is called, so even the size text stays, whereas a wrong
    // tag still sets it.
    header.sizeText = "untouched";
    EXPECT_FALSE(header.readFromFile(String("save/none.sav")));
    EXPECT_STREQ(header.sizeText.c_str(), "untouched");
}

// Thumbnails are resampled with a filter asked for by name, so the filter manager is created anew
// for each test and reset afterwards.
class SaveHeaderPictureTest : public testing::Test {
protected:
    SaveHeaderPictureTest() {
        FilterManager::resetForTests();
        FilterManager::create();
    }
    ~SaveHeaderPictureTest() override { FilterManager::resetForTests(); }
};

TEST_F(SaveHeaderPictureTest, thumbnailsComeInBothSizesFromAnyPicture) {
    Image32 picture(Point(800, 472));
    picture.rect(Rect(0, 0, 800, 472), Color(220, 120, 20, 255), true, nullptr);
    SaveHeader header;
    ASSERT_TRUE(header.setThumbnails(picture));
    ASSERT_TRUE(header.thumbnail);
    ASSERT_TRUE(header.smallThumbnail);
    EXPECT_EQ(header.thumbnail->size(), Point(280, 165));
    EXPECT_EQ(header.smallThumbnail->size(), Point(128, 76));
    const Ref<Image32> small = header.smallThumbnail->createImage32(Rect(0, 0, 128, 76));
    ASSERT_TRUE(small);
    // The picture is one flat colour, and a pixel from the middle keeps clear of any effect at the
    // edges.
    const Color middle = small->getPixel(Point(64, 38));
    // The fill's third argument, 20, comes back in r and its first, 220, in b. The tolerance of 8
    // accepts 12 to 28 and 212 to 228.
    EXPECT_NEAR(middle.r, 20, 8);  // the encoding palettizes
    EXPECT_NEAR(middle.b, 220, 8);

    // A picture that cannot be resampled leaves both as they were.
    const Ref<ImageZAR> before = header.thumbnail;
    Image32 empty(Point(0, 0));
    EXPECT_FALSE(header.setThumbnails(empty));
    // Comparing references checks that the very same image is still held, not merely an equal one.
    EXPECT_EQ(header.thumbnail, before);
}
