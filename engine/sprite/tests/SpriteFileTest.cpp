/*
 * Checks the sprite's file form by writing sprites to memory and reading them back. One test fixes
 * the exact bytes, others compare a full or tables-only load with the source, and the rest feed in
 * wrong versions, impossible counts and cut-off data. The tables come first and hold an offset to
 * each animation's images, so images can be loaded later by seeking. Writing therefore needs a
 * destination that can seek back, which the last test denies it.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/file/CompressFile.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/tests/SpriteFixtures.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

using namespace spritetest;
using testsupport::ByteBuilder;

namespace {

// Gives each entry a step of 0.5 * i - 1, so entries 0, 1, 2 get -1, -0.5 and 0. These values are
// exact in a float, so tests may compare them with plain equality after a round trip.
SpriteSequence sequence(const char* name, std::uint16_t animation, std::vector<std::int16_t> frames) {
    SpriteSequence s;
    s.name = String(name);
    s.animation = animation;
    s.frames = std::move(frames);
    for (std::size_t i = 0; i < s.frames.size(); ++i) s.steps.push_back(0.5f * static_cast<float>(i) - 1.0f);
    return s;
}

/// A sprite with three sequences (one with player commands) and two animations with images.
Ref<Sprite> makeSprite() {
    // The fields use values that show a lost byte or sign: -7 is negative, 300 needs more than one
    // byte, and 513 is 0x0201 with two different bytes. The value 77 differs from the default 100.
    Ref<Sprite> sprite = makeRef<Sprite>();
    sprite->setBoundingBox(4, 12, 5);
    sprite->setFootPosition(Point(-7, 300));
    sprite->setMaterial(513);
    sprite->setValue(77);
    Ref<SpriteAnimation> walk = makeAnimation("walk", 3, 2, 1);
    Ref<SpriteAnimation> die = makeAnimation("die", 2, 4, 9);
    sprite->addAnimation(walk.get());
    sprite->addAnimation(die.get());
    // Entries are stored as they are, without a check against the animation: 3 is past the last
    // frame of "walk", and 7 is past the two frames of "die".
    sprite->addSequence(sequence("Walk", 0, {0, 1, 2, -43, 1, 2, 3, -45}));
    sprite->addSequence(sequence("die", 1, {0, -5, 7, 1}));
    // An unnamed sequence without entries covers a name length and an entry count of zero.
    sprite->addSequence(sequence("", 0, {}));
    return sprite;
}

// The sprite is not const because writing also records each animation's image offset in it; the
// round-trip test compares those offsets afterwards.
std::string written(Sprite& sprite) {
    return bytesOf([&](BOStream& out) { sprite.write(out); });
}

// Leaves images and palettes to sameAnimation. The count checks are assertions because the loops
// index both sprites; a failed one leaves this helper but not the calling test.
void expectSameTables(const Sprite& a, const Sprite& b) {
    EXPECT_EQ(a.boundingBox()[0], b.boundingBox()[0]);
    EXPECT_EQ(a.boundingBox()[1], b.boundingBox()[1]);
    EXPECT_EQ(a.boundingBox()[2], b.boundingBox()[2]);
    EXPECT_EQ(a.footPosition(), b.footPosition());
    EXPECT_EQ(a.material(), b.material());
    EXPECT_EQ(a.value(), b.value());
    ASSERT_EQ(a.getSequenceCount(), b.getSequenceCount());
    for (std::size_t i = 0; i < a.sequences().size(); ++i) {
        const SpriteSequence& x = a.sequences()[i];
        const SpriteSequence& y = b.sequences()[i];
        EXPECT_EQ(text(x.name), text(y.name));
        EXPECT_EQ(x.animation, y.animation);
        EXPECT_EQ(x.frames, y.frames);
        EXPECT_EQ(x.steps, y.steps);
    }
    ASSERT_EQ(a.getAnimationCount(), b.getAnimationCount());
    for (int i = 0; i < a.getAnimationCount(); ++i) {
        EXPECT_EQ(text(a.getAnimationName(i)), text(b.getAnimationName(i)));
        EXPECT_EQ(a.getAnimationFrameCount(i), b.getAnimationFrameCount(i));
        EXPECT_EQ(a.getDirectionCount(i), b.getDirectionCount(i));
    }
}

}  // namespace

TEST(SpriteFileTest, writesTheHeaderAndFixedFieldsFieldByField) {
    Ref<Sprite> sprite = makeRef<Sprite>();
    sprite->setBoundingBox(1, 2, 3);
    sprite->setFootPosition(Point(-2, 0x01020304));
    sprite->setMaterial(0xBEEF);
    sprite->addSequence(sequence("go", 0, {5, -1}));
    // The two entries come first as a block, then their two steps, -1 and -0.5, and then the name
    // as a length and bare characters. The value 100 is the default. Animation 0 is written
    // although the sprite has no animations, as the final count of zero shows.
    const std::string expected = ByteBuilder()
                                     .cstr("<sprite>")
                                     .cstr("4")
                                     .u8(1)
                                     .u8(2)
                                     .u8(3)
                                     .i32(-2)
                                     .i32(0x01020304)
                                     .u16(0xBEEF)
                                     .u8(100)
                                     .u32(1)
                                     .u32(2)
                                     .i16(5)
                                     .i16(-1)
                                     .f32(-1.0f)
                                     .f32(-0.5f)
                                     .u32(2)
                                     .raw("go")
                                     .u16(0)
                                     .u32(0)
                                     .str();
    EXPECT_EQ(written(*sprite), expected);
}

TEST(SpriteFileTest, aWrittenSpriteReadsBackEqualToThePixelWithOffsetsAtItsImageRecords) {
    Ref<Sprite> sprite = makeSprite();
    const std::string bytes = written(*sprite);

    ByteStream s(bytes);
    Ref<Sprite> back = makeRef<Sprite>();
    back->readWithImages(s.in);
    ASSERT_FALSE(s.in.failed());
    // Ending exactly at the last byte shows that the reader neither stopped early nor left data
    // behind.
    EXPECT_EQ(s.in.tell(), static_cast<std::int32_t>(bytes.size()));
    expectSameTables(*sprite, *back);
    const std::string imageTag("<spranim_img>");
    for (int i = 0; i < sprite->getAnimationCount(); ++i) {
        std::string why;
        EXPECT_TRUE(sameAnimation(*back->getAnimation(i), *sprite->getAnimation(i), &why)) << i << ": " << why;
        const std::uint32_t offset = back->getAnimation(i)->imageOffset();
        EXPECT_EQ(offset, sprite->getAnimation(i)->imageOffset());
        // The extra byte in both lengths takes in the tag's closing zero, so a longer tag with the
        // same start would not match.
        EXPECT_EQ(bytes.compare(offset, imageTag.size() + 1, imageTag.c_str(), imageTag.size() + 1), 0) << i;
    }
    // Writing what was read gives the same bytes.
    EXPECT_EQ(written(*back), bytes);
}

TEST(SpriteFileTest, theTablesAloneLoadAndEachAnimationsImagesLoadFromItsOffset) {
    Ref<Sprite> sprite = makeSprite();
    const std::string bytes = written(*sprite);
    ByteStream s(bytes);
    Ref<Sprite> tables = makeRef<Sprite>();
    tables->read(s.in);
    ASSERT_FALSE(s.in.failed());
    expectSameTables(*sprite, *tables);
    // The source has an image in this cell and part, so a null here shows that the tables were
    // read without the images.
    EXPECT_EQ(tables->getAnimation(0)->cell(0, 0)->parts[0].image, nullptr);

    // As the render devices do: the last animation first, from its offset, into a clone.
    for (int i = tables->getAnimationCount() - 1; i >= 0; --i) {
        SpriteAnimation* animation = tables->getAnimation(i);
        // The images go into a clone, which must already carry the table data for the comparison
        // with the source to succeed.
        Ref<SpriteAnimation> loaded = animation->clone();
        // The seek must land exactly on the stored offset. Going from last to first shows that one
        // animation's images do not depend on those before them having been read.
        ASSERT_EQ(s.in.seek(static_cast<std::int32_t>(animation->imageOffset())),
                  static_cast<std::int32_t>(animation->imageOffset()));
        loaded->readImages(s.in);
        ASSERT_FALSE(s.in.failed()) << i;
        std::string why;
        EXPECT_TRUE(sameAnimation(*loaded, *sprite->getAnimation(i), &why)) << i << ": " << why;
    }
}

TEST(SpriteFileTest, otherVersionsFailAndLeaveNoAnimationsOrSequences) {
    Ref<Sprite> source = makeSprite();
    const std::string good = written(*source);
    // "<sprite>" takes eight characters and a closing zero, so the version digit is byte 9.
    const std::size_t versionAt = std::string("<sprite>").size() + 1;
    for (char version : {'3', '5'}) {
        std::string bytes = good;
        bytes[versionAt] = version;
        // Starting from a filled sprite makes the zero counts below meaningful: the failed read
        // has to drop the old content too.
        Ref<Sprite> sprite = makeSprite();
        ByteStream s(bytes);
        sprite->read(s.in);
        EXPECT_TRUE(s.in.failed()) << version;
        EXPECT_EQ(sprite->getAnimationCount(), 0) << version;
        EXPECT_EQ(sprite->getSequenceCount(), 0) << version;
    }
    // Here the version is right but the tag belongs to another kind of record.
    ByteStream other(ByteBuilder().cstr("<spranim>").cstr("4").str());
    Ref<Sprite> sprite = makeRef<Sprite>();
    sprite->read(other.in);
    EXPECT_TRUE(other.in.failed());
}

TEST(SpriteFileTest, countsTheFileCannotHoldAreRefusedWithAWarning) {
    // Builds a valid start up to and including the value byte, so the next number each case adds
    // is the sequence count.
    auto head = [] { return ByteBuilder().cstr("<sprite>").cstr("4").fill(3, 1).i32(0).i32(0).u16(0).u8(100); };
    // An empty sequence takes 10 bytes (two u32 and one u16), so 70000 of them fit into 700000
    // bytes and only the cap can refuse that case. An entry takes 6 bytes (i16 and f32), so 100
    // entries need 600 and the 500 given are too few.
    const struct {
        const char* what;
        std::string bytes;
        const char* warning;
    } cases[] = {
        {"sequence count", head().u32(0x7FFFFFFF).fill(64, 0).str(), "bad sequence count"},
        {"sequence count over the cap", head().u32(70000).fill(700000, 0).str(), "bad sequence count"},
        {"entry count", head().u32(1).u32(0xFFFFFFFF).fill(64, 0).str(), "bad frame count"},
        {"entry count beyond the data", head().u32(1).u32(100).fill(500, 0).str(), "bad frame count"},
        {"animation count", head().u32(0).u32(0x10000000).fill(64, 0).str(), "bad animation count"},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps a warning from an earlier case from satisfying this
        // one.
        testsupport::WarningCapture warnings;
        Ref<Sprite> sprite = makeRef<Sprite>();
        ByteStream s(c.bytes);
        sprite->read(s.in);
        EXPECT_TRUE(s.in.failed()) << c.what;
        EXPECT_TRUE(warnings.contains(c.warning)) << c.what;
        EXPECT_TRUE(warnings.contains("sprite/sprite")) << c.what;
    }
}

TEST(SpriteFileTest, everyCutOfAFileFailsCleanly) {
    Ref<Sprite> source = makeSprite();
    const std::string bytes = written(*source);
    // Lengths below 400 are tried one by one, longer ones in steps of 13. The full length is left
    // out because that read would succeed.
    for (std::size_t n = 0; n < bytes.size(); n += (n < 400 ? 1 : 13)) {
        testsupport::WarningCapture quiet;
        const std::string cut = bytes.substr(0, n);
        ByteStream s(cut);
        Ref<Sprite> sprite = makeRef<Sprite>();
        sprite->readWithImages(s.in);
        EXPECT_TRUE(s.in.failed()) << n;
    }
}

TEST(SpriteFileTest, aSequenceWithoutStepsIsWrittenWithOneStepPerEntry) {
    Ref<Sprite> sprite = makeRef<Sprite>();
    SpriteSequence bare;
    bare.name = String("x");
    // Three entries but no steps. The file has one count for both lists, so the writer must fill
    // in three zero steps; otherwise a reader would take the name's bytes for steps.
    bare.frames = {1, 2, 3};
    sprite->addSequence(bare);
    ByteStream s(written(*sprite));
    Ref<Sprite> back = makeRef<Sprite>();
    back->read(s.in);
    ASSERT_FALSE(s.in.failed());
    EXPECT_EQ(back->sequences()[0].frames, (std::vector<std::int16_t>{1, 2, 3}));
    EXPECT_EQ(back->sequences()[0].steps, (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

TEST(SpriteFileTest, anUnseekableDestinationFailsTheWrite) {
    // A compressed file cannot go back to patch the tables.
    Ref<StringFile> target = makeRef<StringFile>();
    Ref<CompressFile> packed = makeRef<CompressFile>();
    // Opening must succeed, so that the failure checked below comes from writing the sprite.
    ASSERT_TRUE(packed->open(target.get()));
    BOStream out(true, packed.get());
    // The sprite needs animations here: their image offsets are known only once the images after
    // the tables are written, which forces the step back.
    Ref<Sprite> sprite = makeSprite();
    sprite->write(out);
    EXPECT_TRUE(out.failed());
}
