/*
 * Checks both records of SpriteAnimation, the frame table and the images, mostly against bytes put
 * together by hand, so that a mistake shared by writer and reader still shows. The helpers build a
 * frame table, build an uncompressed version 1 image record and walk the body of a version 2 one.
 * The tests then cover round trips, damaged or cut input, and tables whose frames have different
 * cell counts. Image tests usually read into a clone, which has the cells the reader fills but no
 * images.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/sprite/SpriteAnimation.h"
#include "engine/sprite/tests/SpriteFixtures.h"
#include "engine/stream/StreamHeader.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

using namespace spritetest;
using testsupport::ByteBuilder;

namespace {

/// A "<spranim>" record with F frames of D cells from the given extents.
ByteBuilder framesRecord(std::uint32_t frames, std::uint32_t directions, const std::vector<Rect>& extents,
                         const char* name = "walk", std::uint32_t imageOffset = 77, const char* version = "1") {
    ByteBuilder b;
    // The tag and version end in a zero byte, while the name is a length followed by its bare
    // characters.
    b.cstr("<spranim>").cstr(version).u32(imageOffset).u32(static_cast<std::uint32_t>(std::string(name).size()));
    b.raw(name).u32(frames);
    // The direction count exists only when there are frames, so for 0 frames the argument is
    // ignored.
    if (frames != 0) b.u32(directions);
    // The number of extents is not held to frames times directions, which lets a test build a
    // record that is cut short.
    for (const Rect& r : extents) b.i32(r.left).i32(r.top).i32(r.right).i32(r.bottom);
    return b;
}

std::string bytes(const ByteBuilder& b) { return b.str(); }

// Passes the extents through a written record into a new animation and lists them frame by frame,
// directions within each frame. Writing can change the animation passed in, as the negative
// extents test shows.
std::vector<Rect> writtenExtents(SpriteAnimation& animation) {
    const std::string out = bytesOf([&](BOStream& o) { animation.write(o); });
    ByteStream s(out);
    Ref<SpriteAnimation> back = makeRef<SpriteAnimation>();
    back->read(s.in);
    std::vector<Rect> all;
    for (const SpriteFrame& frame : back->frames())
        for (const SpriteCell& cell : frame) all.push_back(cell.extents);
    return all;
}

}  // namespace

// --- "<spranim>" ------------------------------------------------------------------

TEST(SpriteAnimationFramesTest, writesTheRecordFieldByField) {
    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    animation->setName(String("run"));
    // Four different bytes, so a wrong byte order in the offset would show.
    animation->setImageOffset(0x01020304);
    animation->resize(2, 1);
    animation->cell(0, 0)->extents = Rect(-3, -4, 5, 6);
    animation->cell(1, 0)->extents = Rect(1, 2, 3, 4);
    const std::string expected = bytes(framesRecord(2, 1, {Rect(-3, -4, 5, 6), Rect(1, 2, 3, 4)}, "run", 0x01020304));
    EXPECT_EQ(bytesOf([&](BOStream& out) { animation->write(out); }), expected);

    // The bytes built by hand are read back, not the writer's output, so the reader is tested by
    // itself.
    ByteStream s(expected);
    Ref<SpriteAnimation> back = makeRef<SpriteAnimation>();
    back->read(s.in);
    ASSERT_FALSE(s.in.failed());
    EXPECT_EQ(text(back->name()), "run");
    EXPECT_EQ(back->imageOffset(), 0x01020304u);
    ASSERT_EQ(back->frameCount(), 2);
    EXPECT_EQ(back->directionCount(), 1);
    EXPECT_EQ(back->cell(0, 0)->extents, Rect(-3, -4, 5, 6));
    EXPECT_EQ(back->cell(1, 0)->extents, Rect(1, 2, 3, 4));
}

TEST(SpriteAnimationFramesTest, aFrameCountOfZeroHasNoDirectionFieldAndKeepsFrames) {
    const std::string record = bytes(framesRecord(0, 0, {}, "idle", 5));
    // Tag and version 12, then image offset, name length, the four letters of the name and the
    // frame count: 28 bytes.
    EXPECT_EQ(record.size(), 12u + 4 + 4 + 4 + 4);

    ByteStream fresh(record);
    Ref<SpriteAnimation> empty = makeRef<SpriteAnimation>();
    empty->read(fresh.in);
    EXPECT_FALSE(fresh.in.failed());
    EXPECT_EQ(empty->frameCount(), 0);
    EXPECT_EQ(text(empty->name()), "idle");
    // The whole record is used up, so a following record would start at the right place.
    EXPECT_EQ(fresh.in.tell(), static_cast<std::int32_t>(record.size()));

    ByteStream again(record);
    Ref<SpriteAnimation> full = makeRef<SpriteAnimation>();
    // Frames that exist before the read stay when the count is 0: the reader leaves the 3 by 2
    // table as it is instead of emptying it.
    full->resize(3, 2);
    full->read(again.in);
    EXPECT_FALSE(again.in.failed());
    EXPECT_EQ(full->frameCount(), 3);
    EXPECT_EQ(full->directionCount(), 2);

    // And an animation without frames writes no direction count.
    Ref<SpriteAnimation> none = makeRef<SpriteAnimation>();
    none->setName(String("idle"));
    none->setImageOffset(5);
    EXPECT_EQ(bytesOf([&](BOStream& out) { none->write(out); }), record);
}

TEST(SpriteAnimationFramesTest, negativeExtentsWarnAndAreWrittenBackAsZeros) {
    testsupport::WarningCapture warnings;
    // The first cell has its right edge at 5 and its left at 10, a width of -5. The second is
    // sound, hence exactly one warning.
    ByteStream s(bytes(framesRecord(1, 2, {Rect(10, 10, 5, 20), Rect(0, 0, 4, 4)})));
    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    animation->read(s.in);
    EXPECT_FALSE(s.in.failed());
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_TRUE(warnings.contains("sprite/sprite_data"));
    EXPECT_TRUE(warnings.contains("Sprite with bad screen extents"));
    // Reading warns but keeps the rectangle as stored; it is turned into zeros by the write below.
    EXPECT_EQ(animation->cell(0, 0)->extents, Rect(10, 10, 5, 20));

    EXPECT_EQ(writtenExtents(*animation), (std::vector<Rect>{Rect(), Rect(0, 0, 4, 4)}));
    // The write changes the cell of the source animation too, not just the bytes that go out.
    EXPECT_EQ(animation->cell(0, 0)->extents, Rect());
}

TEST(SpriteAnimationFramesTest, emptyButNotNegativeExtentsReadQuietlyAndWriteAsZeros) {
    testsupport::WarningCapture warnings;
    // Left and right are both 5, so the width is 0 and not negative: nothing to warn about, but
    // still empty and written as zeros.
    ByteStream s(bytes(framesRecord(1, 1, {Rect(5, 5, 5, 9)})));
    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    animation->read(s.in);
    EXPECT_FALSE(s.in.failed());
    EXPECT_EQ(warnings.count(), 0u);
    EXPECT_EQ(writtenExtents(*animation), std::vector<Rect>{Rect()});
}

// The reader may change the animation only after the whole record has proved good. The count cases
// fail for different reasons: 1000 x 1000 cells need far more than the 16 bytes given, 40000 x 0
// needs no data and is stopped by the cap, and 0xFFFFFFFF squared would wrap to 1 in 32-bit
// arithmetic.
TEST(SpriteAnimationFramesTest, refusesWrongTagsVersionsAndCountsWithoutChangingTheAnimation) {
    const struct {
        const char* what;
        std::string bytes;
        bool warns;
    } cases[] = {
        {"version 2", bytes(framesRecord(1, 1, {Rect(0, 0, 1, 1)}, "x", 0, "2")), false},
        {"version 0", bytes(framesRecord(1, 1, {Rect(0, 0, 1, 1)}, "x", 0, "0")), false},
        {"other tag", ByteBuilder().cstr("<sprite>").cstr("1").u32(0).u32(0).u32(0).str(), false},
        {"cells beyond the data", bytes(framesRecord(1000, 1000, {Rect(0, 0, 1, 1)})), true},
        {"frames over the cap", bytes(framesRecord(40000, 0, {})), true},
        {"directions over the cap", bytes(framesRecord(0xFFFFFFFF, 0xFFFFFFFF, {})), true},
        {"cut extents", bytes(framesRecord(2, 1, {Rect(0, 0, 1, 1)})), true},
        {"cut name", ByteBuilder().cstr("<spranim>").cstr("1").u32(0).u32(100).raw("ab").str(), false},
        {"no direction count", ByteBuilder().cstr("<spranim>").cstr("1").u32(0).u32(0).u32(3).str(), false},
    };
    for (const auto& c : cases) {
        testsupport::WarningCapture warnings;
        Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
        // Name, offset and shape get values that none of the records carry, so any partial change
        // would be seen.
        animation->setName(String("kept"));
        animation->setImageOffset(9);
        animation->resize(2, 3);
        ByteStream s(c.bytes);
        animation->read(s.in);
        EXPECT_TRUE(s.in.failed()) << c.what;
        EXPECT_EQ(text(animation->name()), "kept") << c.what;
        EXPECT_EQ(animation->imageOffset(), 9u) << c.what;
        EXPECT_EQ(animation->frameCount(), 2) << c.what;
        EXPECT_EQ(animation->directionCount(), 3) << c.what;
        // The warning belongs to counts that were read and then refused. A wrong header or a field
        // that is cut off fails without it.
        EXPECT_EQ(warnings.contains("bad frame counts"), c.warns) << c.what;
    }
}

// The record has one direction count for the whole table, taken from the first frame, here 2.
// Frame 1 with one cell is filled up with an empty rectangle, and frame 2 loses its third cell.
TEST(SpriteAnimationFramesTest, unevenFramesAreWrittenWithTheFirstFramesCellCount) {
    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    animation->frames().resize(3);
    animation->frames()[0].resize(2);
    animation->frames()[1].resize(1);
    animation->frames()[2].resize(3);
    for (SpriteFrame& frame : animation->frames())
        for (SpriteCell& cell : frame) cell.extents = Rect(1, 1, 2, 2);
    const Rect r(1, 1, 2, 2);
    EXPECT_EQ(writtenExtents(*animation), (std::vector<Rect>{r, r, r, Rect(), r, r}));
}

// --- "<spranim_img>" ----------------------------------------------------------------

namespace {

/// A version 1 record of the animation: plain body, frame-major entries.
std::string plainImagesRecord(SpriteAnimation& animation) {
    std::string out = ByteBuilder().cstr("<spranim_img>").cstr("1").str();
    // One palette per part comes first, written even when a part has no images.
    out += bytesOf([&](BOStream& o) {
        for (int k = 0; k < kSpritePartCount; ++k) animation.palette(k).write(o);
    });
    // Version 1 order: for each frame, each direction, each part. Version 2 turns this round, with
    // the part outermost and the frame innermost.
    for (SpriteFrame& frame : animation.frames()) {
        for (SpriteCell& cell : frame) {
            for (SpritePart& part : cell.parts) {
                if (!part.image) {
                    // An absent image is this single zero byte; no offset or image data follows
                    // it.
                    out.push_back('\0');
                    continue;
                }
                // A present image starts with a 1, then its offset as two 32-bit numbers, then its
                // own record.
                out += ByteBuilder().u8(1).i32(part.offset.x).i32(part.offset.y).str();
                out += zarRecord(*part.image);
            }
        }
    }
    return out;
}

/// Walks a body in version 2 order and checks each entry against the source.
void expectPartMajorBody(const std::string& body, SpriteAnimation& source) {
    // A failing ASSERT in this helper ends the helper only; the test that called it goes on.
    ByteStream s(body);
    for (int k = 0; k < kSpritePartCount; ++k) {
        Ref<Palette> palette = makeRef<Palette>();
        ASSERT_TRUE(palette->read(s.in));
        EXPECT_TRUE(samePalette(*palette, source.palette(k)));
    }
    // With 3 frames and 2 directions, frame 1 of direction 1 in part 2 is entry 2 * 6 + 1 * 3 + 1
    // = 16, counting from 0.
    for (int k = 0; k < kSpritePartCount; ++k) {
        for (int d = 0; d < source.directionCount(); ++d) {
            for (int f = 0; f < source.frameCount(); ++f) {
                const SpritePart& expected = source.cell(f, d)->parts[static_cast<std::size_t>(k)];
                // Neither 0 nor 1, so a read that leaves it untouched fails the comparison.
                std::uint8_t present = 9;
                s.in.readByte(present);
                ASSERT_EQ(present, expected.image ? 1 : 0) << f << "," << d << "," << k;
                if (!present) continue;
                std::int32_t x = 0;
                std::int32_t y = 0;
                s.in.readInt(x).readInt(y);
                EXPECT_EQ(Point(x, y), expected.offset);
                // Stored without a palette: the flag after the tag, version and size is 0.
                const auto at = static_cast<std::size_t>(s.in.tell());
                // Eight bytes are "<zar>" and "4", each with its terminator.
                ASSERT_EQ(body.compare(at, 8, ByteBuilder().cstr("<zar>").cstr("4").str()), 0);
                // 16 skips those eight bytes and the eight of the size.
                EXPECT_EQ(body[at + 16], '\0');
                Ref<ImageZAR> image = makeRef<ImageZAR>();
                image->read(s.in);
                ASSERT_FALSE(s.in.failed());
                // The image was stored without a palette, so it needs the one of its part before
                // its colours can be compared.
                image->setPalette(source.paletteRef(k));
                EXPECT_TRUE(sameImage(image.get(), expected.image.get()));
            }
        }
    }
    // Nothing may be left over after the last entry.
    EXPECT_EQ(s.in.tell(), static_cast<std::int32_t>(body.size()));
}

}  // namespace

TEST(SpriteAnimationImagesTest, aVersionOneRecordReadsFrameMajorAndIsRewrittenPartMajorAndCompressed) {
    Ref<SpriteAnimation> source = makeAnimation("walk", 3, 2, 5);
    const std::string plain = plainImagesRecord(*source);

    // The clone has the cells to fill but no images or palettes, so whatever matches the source
    // afterwards came from the record.
    Ref<SpriteAnimation> loaded = source->clone();
    ByteStream s(plain);
    loaded->readImages(s.in);
    ASSERT_FALSE(s.in.failed());
    EXPECT_EQ(s.in.tell(), static_cast<std::int32_t>(plain.size()));
    std::string why;
    EXPECT_TRUE(sameAnimation(*loaded, *source, &why)) << why;
    // Each image shares the animation's palette of its part.
    EXPECT_EQ(loaded->cell(0, 0)->parts[0].image->palette(), loaded->paletteRef(0).get());
    EXPECT_EQ(loaded->cell(0, 0)->parts[1].image, nullptr);

    const std::string rewritten = bytesOf([&](BOStream& out) { loaded->writeImages(out); });
    const std::string header = ByteBuilder().cstr("<spranim_img>").cstr("2").str();
    ASSERT_EQ(rewritten.substr(0, header.size()), header);
    const std::string block = rewritten.substr(header.size());
    // The block opens with a 4-byte length, which puts the first byte of the stream at index 4.
    EXPECT_EQ(static_cast<std::uint8_t>(block[4]), 0x78);  // a zlib stream
    const std::string body = inflateBlock(block);
    ASSERT_FALSE(body.empty());
    expectPartMajorBody(body, *source);

    // Writing must leave every image with its palette.
    EXPECT_EQ(loaded->cell(0, 0)->parts[0].image->palette(), loaded->paletteRef(0).get());
}

TEST(SpriteAnimationImagesTest, twoCompressedRecordsReadOneAfterTheOther) {
    Ref<SpriteAnimation> first = makeAnimation("a", 2, 3, 1);
    Ref<SpriteAnimation> second = makeAnimation("b", 4, 1, 7);
    const std::string both = bytesOf([&](BOStream& out) {
        first->writeImages(out);
        second->writeImages(out);
        // A marker behind both records. It reads back correctly only if each reader stops exactly
        // at the end of its own compressed block and takes no bytes beyond it.
        out.writeUInt(0xCAFEF00D);
    });

    ByteStream s(both);
    Ref<SpriteAnimation> a = first->clone();
    Ref<SpriteAnimation> b = second->clone();
    a->readImages(s.in);
    b->readImages(s.in);
    std::uint32_t after = 0;
    s.in.readUInt(after);
    ASSERT_FALSE(s.in.failed());
    EXPECT_EQ(after, 0xCAFEF00Du);
    std::string why;
    EXPECT_TRUE(sameAnimation(*a, *first, &why)) << why;
    EXPECT_TRUE(sameAnimation(*b, *second, &why)) << why;
}

// A clone is a target for readImages: it has the cells, but its name, offset, palettes and images
// are left at their defaults.
TEST(SpriteAnimationImagesTest, cloneCopiesShapeAndExtentsOnly) {
    Ref<SpriteAnimation> source = makeAnimation("walk", 2, 2, 3);
    source->setImageOffset(1234);
    Ref<SpriteAnimation> copy = source->clone();
    EXPECT_EQ(copy->refCount(), 1);
    EXPECT_TRUE(copy->name().empty());
    EXPECT_EQ(copy->imageOffset(), 0u);
    ASSERT_EQ(copy->frameCount(), 2);
    EXPECT_EQ(copy->directionCount(), 2);
    EXPECT_EQ(copy->cell(1, 1)->extents, source->cell(1, 1)->extents);
    for (int k = 0; k < kSpritePartCount; ++k) {
        EXPECT_EQ(copy->palette(k).size(), 0u);
        // The palettes must be separate objects; if they were shared, reading images into the copy
        // would change the source's colours.
        EXPECT_NE(copy->paletteRef(k), source->paletteRef(k));
    }
    for (const SpriteFrame& frame : copy->frames())
        for (const SpriteCell& cell : frame)
            for (const SpritePart& part : cell.parts) EXPECT_EQ(part.image, nullptr);
}

TEST(SpriteAnimationImagesTest, refusesWrongHeadersAndDamagedBlocks) {
    Ref<SpriteAnimation> source = makeAnimation("walk", 2, 2, 3);
    const std::string good = bytesOf([&](BOStream& out) { source->writeImages(out); });
    // 13 characters of tag, its terminator, the version digit and its terminator: 16 bytes.
    const std::size_t headerSize = std::string("<spranim_img>").size() + 3;

    std::string damaged = good;
    // Starts 8 bytes into the compressed stream, past the 4-byte length, so the length stays right
    // and the failure has to come from the data. XOR with a value other than 0 changes every byte
    // it touches.
    for (std::size_t i = headerSize + 12; i < damaged.size(); i += 7) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    std::string hugeLength = good;
    // The length is stored low byte first, so this is its top byte: the length becomes at least
    // 0x7F000000, about 2.1 billion.
    hugeLength[headerSize + 3] = static_cast<char>(0x7F);

    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"version 3", ByteBuilder().cstr("<spranim_img>").cstr("3").str() + good.substr(headerSize)},
        {"other tag", ByteBuilder().cstr("<spranim>").cstr("2").str() + good.substr(headerSize)},
        {"damaged block", damaged},
        {"cut block", good.substr(0, good.size() - 9)},
        {"length beyond the cap", hugeLength},
        {"header only", good.substr(0, headerSize)},
    };
    for (const auto& c : cases) {
        testsupport::WarningCapture quiet;
        // A new target for each case, so nothing from an earlier failure carries over.
        Ref<SpriteAnimation> target = source->clone();
        ByteStream s(c.bytes);
        target->readImages(s.in);
        EXPECT_TRUE(s.in.failed()) << c.what;
    }

    // Every cut of a version 1 record fails without harm.
    const std::string plain = plainImagesRecord(*source);
    // Stops short of the full size, because the uncut record is valid. The cuts fall in the
    // header, palettes, flags, offsets and image data alike.
    for (std::size_t n = 0; n < plain.size(); ++n) {
        testsupport::WarningCapture quiet;
        Ref<SpriteAnimation> target = source->clone();
        const std::string cut = plain.substr(0, n);
        ByteStream s(cut);
        target->readImages(s.in);
        EXPECT_TRUE(s.in.failed()) << n;
    }
}

TEST(SpriteAnimationImagesTest, entriesOfCellsTheTablesLackAreSkipped) {
    // Written from an editor's uneven frames: the missing cell is stored absent,
    // and a reader with uneven tables drops the entries it has no cell for.
    Ref<SpriteAnimation> source = makeAnimation("walk", 2, 2, 3);
    // Frame 0 keeps two cells and frame 1 is left with one, so the record has entries for a cell
    // that frame 1 does not have.
    source->frames()[1].resize(1);
    const std::string written = bytesOf([&](BOStream& out) {
        source->writeImages(out);
        out.writeUInt(42);
    });
    // The clone copies the uneven shape, so the reader meets entries without a cell to put them
    // in.
    Ref<SpriteAnimation> target = source->clone();
    ByteStream s(written);
    target->readImages(s.in);
    std::uint32_t after = 0;
    s.in.readUInt(after);
    ASSERT_FALSE(s.in.failed());
    // Reading 42 here shows that the entries without a cell were consumed and not left in the
    // stream.
    EXPECT_EQ(after, 42u);
    std::string why;
    EXPECT_TRUE(sameAnimation(*target, *source, &why)) << why;
}

TEST(SpritePartTest, partNamesMapToIndicesWithoutRegardToCase) {
    const struct {
        const char* name;
        int index;
    } cases[] = {{"base", 0}, {"SKIN", 1}, {"Hair", 2}, {"tcol", 3}, {"cape", -1}, {"", -1}, {"bas", -1}};
    // A name has to match in full: "bas" gives -1 just as an unknown or empty name does.
    for (const auto& c : cases) EXPECT_EQ(spritePartIndex(String(c.name)), c.index) << c.name;
    EXPECT_EQ(text(spritePartName(3)), "tcol");
    // The index after the last part gives an empty name.
    EXPECT_TRUE(spritePartName(4).empty());
}
