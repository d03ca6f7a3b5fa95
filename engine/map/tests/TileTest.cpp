// Tiles and tile data: shape codes, the "<tile>" record of every version and
// the "<tiledata>" record, corrupt ones included.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/map/Tile.h"
#include "engine/map/TileData.h"
#include "engine/map/tests/MapFileBytes.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

using mapfiletest::ByteReader;
using testsupport::ByteBuilder;
using testsupport::WarningCapture;

namespace {

// Serialises any object with a write(BOStream&) method into an in-memory file and returns the
// bytes. The copy runs by length, not up to a terminator, because records hold zero bytes. When
// good is given it receives the stream state after the write; otherwise a failed write shows only
// in the bytes.
template <typename Writable>
std::vector<std::uint8_t> writeBytes(const Writable& object, bool* good = nullptr) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    object.write(out);
    if (good != nullptr) *good = out.good();
    const String& text = file->text();
    return std::vector<std::uint8_t>(text.c_str(), text.c_str() + text.length());
}

/// The fields every "<tile>" version shares, up to the material.
ByteBuilder tileStart(const std::string& tag, std::int32_t version) {
    // Stops before the flags because their layout differs between versions; each test appends its
    // own. With tag "<tile>" and version 10 this gives 10 header bytes, 3 of size, 8 of foot
    // position, 8 of image size and 2 for kind and material, 31 in all.
    ByteBuilder b;
    b.cstr(tag).cstr(std::to_string(version));
    b.u8(6).u8(1).u8(6);  // size
    b.i32(30).i32(-12);   // foot position
    b.i32(64).i32(40);    // image size
    b.u8(1).u8(3);        // kind, material
    return b;
}

/// A small frame image with its own palette.
Ref<ImageZAR> frameImage(std::int32_t width, std::int32_t height, Color c) {
    Image32 source{Point(width, height)};
    {
        // The inner scope ends the lock before the image is handed to ImageZAR.
        ImageLock lock(source);
        // Column 0 is fully transparent and the rest is the given colour, so each row mixes
        // skipped and drawn pixels. A width of 1 would leave no visible pixel.
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) source.setPixel(Point(x, y), x == 0 ? Color(0, 0, 0, 0) : c);
    }
    Ref<ImageZAR> image = makeRef<ImageZAR>(source, false);
    EXPECT_GT(image->width(), 0);
    return image;
}

Ref<Palette> paletteOf(std::initializer_list<Color> colors) {
    Ref<Palette> palette = makeRef<Palette>();
    // Entries past the given colours become opaque black: two colours leave 2 to 255 black. A list
    // longer than 256 would be cut by the resize.
    palette->colors().assign(colors);
    // Frames index up to 256 entries.
    palette->colors().resize(256, Color(0, 0, 0, 255));
    return palette;
}

// --- Tile ---------------------------------------------------------------------

TEST(TileTest, shapeCodesFollowTheFirstRuleThatHolds) {
    struct Case {
        std::uint8_t x, y, z;
        int shape;
    };
    // Neighbouring cases pin the borders. With sides of 200, a height of 99 is under half and
    // gives 2, while 100 is exactly half and gives 0. {9, 0, 1} is 2 although x exceeds z, so the
    // flat rule is tested before the sides are compared; {8, 3, 4} reaches that comparison because
    // 3 is not under half of 4.
    const Case cases[] = {
        {4, 4, 4, 5},      {8, 1, 8, 2},       {8, 3, 4, 3},       {4, 3, 8, 1}, {8, 3, 8, 2},
        {2, 8, 2, 4},      {6, 4, 6, 0},       {0, 0, 0, 5},       {9, 0, 1, 2}, {255, 255, 254, 3},
        {200, 99, 200, 2}, {200, 100, 200, 0}, {100, 201, 100, 4},
    };
    for (const Case& c : cases) {
        // The casts make the sizes print as numbers; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(classifyTileShape(c.x, c.y, c.z), c.shape) << int(c.x) << "," << int(c.y) << "," << int(c.z);
    }
}

TEST(TileTest, constructorsComputeTheShape) {
    const Ref<Tile> empty = makeRef<Tile>();
    // The default constructor leaves the shape at 0, although a size of 0, 0, 0 classifies as 5 in
    // the table above.
    EXPECT_EQ(empty->shape, 0);
    EXPECT_EQ(empty->size, TileSize{});
    EXPECT_TRUE(empty->name.empty());

    const Ref<Tile> tile = makeRef<Tile>(TileSize{8, 3, 4}, Point(5, 6), Point(7, 8), 2);
    EXPECT_EQ(tile->shape, 3);
    EXPECT_EQ(tile->flags, 0);
    EXPECT_EQ(tile->kind, 0);
    EXPECT_EQ(tile->material, 2);
    EXPECT_EQ(tile->footPosition, Point(5, 6));
    EXPECT_EQ(tile->imageSize, Point(7, 8));
    EXPECT_EQ(tile->memorySize(), sizeof(Tile));
}

TEST(TileTest, writesTheVersion10RecordWithATenByteHeader) {
    const Ref<Tile> tile = makeRef<Tile>(TileSize{6, 1, 6}, Point(30, -12), Point(64, 40), 3);
    tile->kind = 1;
    // Two different non-zero bytes, so a swapped byte order or a lost high byte shows up. The
    // record holds 0x85 first, then 0x0C.
    tile->flags = 0x0C85;
    const std::vector<std::uint8_t> bytes = writeBytes(*tile);

    const ByteBuilder expected = tileStart("<tile>", 10).u16(0x0C85);
    EXPECT_EQ(bytes, expected.data());
    // 31 bytes from tileStart plus 2 of flags. Checked before the slice below, which needs at
    // least 10 bytes.
    ASSERT_EQ(bytes.size(), 33u);
    const std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + 10);
    EXPECT_EQ(header, (std::vector<std::uint8_t>{'<', 't', 'i', 'l', 'e', '>', 0, '1', '0', 0}));

    ByteReader reader(bytes);
    const Ref<Tile> back = makeRef<Tile>();
    EXPECT_EQ(back->read(reader.in), 10);
    EXPECT_TRUE(reader.in.good());
    EXPECT_EQ(back->size, tile->size);
    EXPECT_EQ(back->footPosition, tile->footPosition);
    EXPECT_EQ(back->imageSize, tile->imageSize);
    EXPECT_EQ(back->kind, 1);
    EXPECT_EQ(back->material, 3);
    EXPECT_EQ(back->flags, 0x0C85);
    // The shape is not stored in the record, so read has to work it out again from the size: a
    // height of 1 is under half of 6, which gives 2.
    EXPECT_EQ(back->shape, 2);
}

TEST(TileTest, readsTheFlagsOfEveryOlderVersion) {
    struct Case {
        std::int32_t version;
        std::vector<std::uint8_t> after;
        std::uint16_t flags;
    };
    // Only version 10 carries 16 bits of flags. Version 8 has a byte before the flags that must
    // not reach them. Version 7 skips its first byte and takes the lowest bit of the next two as
    // flag bits 0 and 1, so 02 FE gives 0 although both bytes are non-zero. Version 6 spreads the
    // same two bits over four bytes: 00 00 01 01 sets only bit 1, giving 2.
    const Case cases[] = {
        {10, {0x85, 0x0C}, 0x0C85},
        {9, {0x85}, 0x0085},
        {8, {0xFF, 0x85}, 0x0085},
        {7, {0xFF, 0x03, 0x01}, 0x0003},
        {7, {0x00, 0x02, 0xFE}, 0x0000},
        {6, {0xFF, 0x01, 0xFF, 0x01}, 0x0003},
        {6, {0x00, 0x00, 0x01, 0x01}, 0x0002},
    };
    for (const Case& c : cases) {
        ByteBuilder b = tileStart("<tile>", c.version);
        b.bytes(c.after).u8(0xAA);  // one byte of what follows
        ByteReader reader(b.data());
        const Ref<Tile> tile = makeRef<Tile>();
        // Starting with all bits set reveals a read that merges into the old flags or leaves their
        // high byte alone.
        tile->flags = 0xFFFF;
        EXPECT_EQ(tile->read(reader.in), c.version);
        EXPECT_EQ(tile->flags, c.flags) << "version " << c.version;
        EXPECT_EQ(tile->size, (TileSize{6, 1, 6}));
        EXPECT_EQ(tile->shape, 2);
        // Reading must stop right before the extra 0xAA byte. A wrong record length for one
        // version would misplace whatever follows the tile in a file.
        EXPECT_EQ(reader.in.tell(), static_cast<std::int32_t>(b.size() - 1)) << "version " << c.version;
    }
}

TEST(TileTest, refusesOtherTagsAndVersionsAndStaysUnchanged) {
    const std::vector<std::pair<std::string, std::int32_t>> headers = {
        {"<tile>", 5}, {"<tile>", 11}, {"<tiles>", 10}, {"<tiledata>", 1}, {"", 10}};
    for (const auto& [tag, version] : headers) {
        WarningCapture warnings;
        // Everything after the header is a well-formed version 10 body, so only the tag or version
        // can cause the refusal.
        ByteReader reader(tileStart(tag, version).u16(1).data());
        const Ref<Tile> tile = makeRef<Tile>(TileSize{4, 4, 4}, Point(1, 2), Point(3, 4), 5);
        EXPECT_EQ(tile->read(reader.in), -1) << tag << " " << version;
        EXPECT_TRUE(reader.in.failed());
        // An assertion rather than an expectation, because the next line indexes the first
        // warning.
        ASSERT_EQ(warnings.count(), 1u);
        EXPECT_EQ(warnings.lines()[0], "map/tile(145): warning: Unknown tile file type\n");
        EXPECT_EQ(tile->size, (TileSize{4, 4, 4}));
        EXPECT_EQ(tile->shape, 5);
        EXPECT_EQ(tile->material, 5);
    }
}

TEST(TileTest, aShortRecordFailsWithoutAWarning) {
    WarningCapture warnings;
    const ByteBuilder whole = tileStart("<tile>", 10).u16(3);
    // The cuts fall after one byte of the size, one byte short of the foot position's end, right
    // before the flags, and between the two flag bytes.
    for (std::size_t cut : {11u, 20u, 31u, 32u}) {
        std::vector<std::uint8_t> bytes = whole.data();
        bytes.resize(cut);
        ByteReader reader(bytes);
        const Ref<Tile> tile = makeRef<Tile>();
        EXPECT_EQ(tile->read(reader.in), -1) << cut;
        EXPECT_TRUE(reader.in.failed());
    }
    // Running out of bytes is reported only through the return value and the stream state; the
    // warning is kept for an unknown header.
    EXPECT_EQ(warnings.count(), 0u);
}

TEST(TileTest, kindAndMaterialNames) {
    EXPECT_STREQ(tileKindName(0), "Wall");
    EXPECT_STREQ(tileKindName(4), "Roof");
    // Out of range gives an empty string and not null, which EXPECT_STREQ would tell apart, so
    // callers can print the result directly.
    EXPECT_STREQ(tileKindName(5), "");
    EXPECT_STREQ(tileMaterialName(0), "Stone");
    EXPECT_STREQ(tileMaterialName(5), "Snow");
    EXPECT_STREQ(tileMaterialName(-1), "");
}

// --- TileData -----------------------------------------------------------------

TEST(TileDataTest, roundTripsFramesOffsetsAndTheSharedPalette) {
    WarningCapture warnings;
    const Ref<TileData> data = makeRef<TileData>();
    const Ref<ImageZAR> first = frameImage(3, 2, Color(10, 20, 30, 255));
    const Ref<ImageZAR> second = frameImage(2, 4, Color(40, 50, 60, 128));
    data->addFrame(first.get(), {5, -6});
    data->addFrame(second.get(), {-7, 8});
    const Ref<Palette> palette = paletteOf({Color(1, 2, 3, 255), Color(4, 5, 6, 255)});
    data->setPalette(palette.get());
    EXPECT_EQ(first->palette(), palette.get());
    // The total is the sum over the frames; nothing is added for the offsets or the palette the
    // tile data holds.
    EXPECT_EQ(data->memorySize(), first->memorySize() + second->memorySize());

    bool good = false;
    const std::vector<std::uint8_t> bytes = writeBytes(*data, &good);
    ASSERT_TRUE(good);
    // 11 bytes of tag with its terminator, 2 of version and 4 of frame count make 17.
    const std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + 17);
    EXPECT_EQ(header, ByteBuilder().cstr("<tiledata>").cstr("1").u32(2).data());

    ByteReader reader(bytes);
    const Ref<TileData> back = makeRef<TileData>();
    back->read(reader.in);
    ASSERT_TRUE(reader.in.good());
    EXPECT_EQ(reader.in.tell(), static_cast<std::int32_t>(bytes.size()));
    ASSERT_EQ(back->frames().size(), 2u);
    EXPECT_EQ(back->frameOffsets(), (std::vector<TileFrameOffset>{{5, -6}, {-7, 8}}));
    ASSERT_NE(back->palette(), nullptr);
    EXPECT_EQ(back->palette()->colors(), palette->colors());
    // Compares pointers: after reading, the frames share one palette object with the tile data and
    // do not hold equal copies.
    for (const Ref<ImageZAR>& frame : back->frames()) EXPECT_EQ(frame->palette(), back->palette());
    EXPECT_EQ(back->frames()[0]->runData(), first->runData());
    EXPECT_EQ(back->frames()[1]->width(), 2);
    EXPECT_EQ(back->frames()[1]->height(), 4);
    // The tile data and both frames hold the palette.
    EXPECT_EQ(back->palette()->refCount(), 3);
    EXPECT_EQ(warnings.count(), 0u);
}

TEST(TileDataTest, zeroFramesEndTheRecordAndKeepThePalette) {
    const Ref<TileData> data = makeRef<TileData>();
    const Ref<Palette> palette = paletteOf({Color(9, 9, 9, 255)});
    data->setPalette(palette.get());
    // The 77 after the count must stay unread, since a count of 0 ends the record at byte 17.
    ByteReader reader(ByteBuilder().cstr("<tiledata>").cstr("1").u32(0).u32(77).data());
    data->read(reader.in);
    EXPECT_TRUE(reader.in.good());
    EXPECT_EQ(reader.in.tell(), 17);
    EXPECT_EQ(data->palette(), palette.get());
    EXPECT_TRUE(data->frames().empty());

    // Written back, no palette follows a count of 0.
    const Ref<TileData> empty = makeRef<TileData>();
    EXPECT_EQ(writeBytes(*empty), ByteBuilder().cstr("<tiledata>").cstr("1").u32(0).data());
}

TEST(TileDataTest, refusesOtherVersionsAndTags) {
    for (const auto& [tag, version] :
         std::vector<std::pair<std::string, int>>{{"<tiledata>", 2}, {"<tiledata>", 0}, {"<tile>", 1}}) {
        WarningCapture warnings;
        ByteReader reader(ByteBuilder().cstr(tag).cstr(std::to_string(version)).u32(0).data());
        const Ref<TileData> data = makeRef<TileData>();
        data->read(reader.in);
        EXPECT_TRUE(reader.in.failed());
        ASSERT_EQ(warnings.count(), 1u);
        EXPECT_EQ(warnings.lines()[0], "map/tile(227): warning: Unknown tiledata file type\n");
    }
}

TEST(TileDataTest, frameCountsBeyondTheBytesLeftAreRefusedBeforeAllocating) {
    const Ref<TileData> data = makeRef<TileData>();
    const Ref<ImageZAR> kept = frameImage(2, 2, Color(1, 1, 1, 255));
    data->addFrame(kept.get(), {1, 1});
    // The last count is small but still impossible: three frames of at least 29 bytes need 87, and
    // only 62 follow the count.
    for (std::uint32_t count : {0xFFFFFFFFu, TileData::kMaxFrames + 1, 3u}) {
        WarningCapture warnings;
        // Room for two of the smallest frames, not three.
        ByteReader reader(ByteBuilder().cstr("<tiledata>").cstr("1").u32(count).fill(2 * 29 + 4, 0).data());
        data->read(reader.in);
        EXPECT_TRUE(reader.in.failed()) << count;
        EXPECT_TRUE(warnings.contains("frame count")) << count;
        // The frame added before the read must survive the refusal, so the count has to be checked
        // before the old contents are dropped.
        ASSERT_EQ(data->frames().size(), 1u);
        EXPECT_EQ(data->frames()[0], kept);
    }
}

TEST(TileDataTest, aRecordThatFailsPartWayLeavesTheTileDataAsItWas) {
    const Ref<TileData> source = makeRef<TileData>();
    const Ref<ImageZAR> frame = frameImage(4, 3, Color(7, 8, 9, 255));
    source->addFrame(frame.get(), {2, 3});
    // The same image is added twice with different offsets, so one image may serve several frames.
    source->addFrame(frame.get(), {4, 5});
    const Ref<Palette> palette = paletteOf({Color(1, 1, 1, 255)});
    source->setPalette(palette.get());
    const std::vector<std::uint8_t> whole = writeBytes(*source);

    WarningCapture warnings;
    // Cuts start at 17, right after the frame count, so the header is intact each time and the
    // failure comes from the frames or the palette. Frames already read by then must not show up
    // in the tile data.
    for (std::size_t cut = 17; cut < whole.size(); cut += 5) {
        std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        ByteReader reader(bytes);
        const Ref<TileData> data = makeRef<TileData>();
        data->read(reader.in);
        EXPECT_TRUE(reader.in.failed()) << cut;
        EXPECT_TRUE(data->frames().empty()) << cut;
        EXPECT_EQ(data->palette(), nullptr) << cut;
    }
}

TEST(TileDataTest, addFrameIgnoresANullImageEntirely) {
    const Ref<TileData> data = makeRef<TileData>();
    data->addFrame(nullptr, {1, 2});
    EXPECT_TRUE(data->frames().empty());
    // The offset has to be dropped with the image, because frames and offsets are matched by
    // index.
    EXPECT_TRUE(data->frameOffsets().empty());
    const Ref<ImageZAR> image = frameImage(2, 2, Color(1, 2, 3, 255));
    data->addFrame(image.get(), {3, 4});
    EXPECT_EQ(image->refCount(), 2);
    EXPECT_EQ(data->frameOffsets(), (std::vector<TileFrameOffset>{{3, 4}}));
}

TEST(TileDataTest, setPaletteGivesThePaletteToEveryFrameAndClearReleasesEverything) {
    const Ref<TileData> data = makeRef<TileData>();
    const Ref<ImageZAR> a = frameImage(2, 2, Color(1, 2, 3, 255));
    const Ref<ImageZAR> b = frameImage(2, 2, Color(4, 5, 6, 255));
    data->addFrame(a.get(), {0, 0});
    data->addFrame(b.get(), {0, 0});
    const Ref<Palette> first = paletteOf({Color(1, 1, 1, 255)});
    const Ref<Palette> second = paletteOf({Color(2, 2, 2, 255)});
    data->setPalette(first.get());
    // Four holders: the local reference, the tile data and its two frames.
    EXPECT_EQ(first->refCount(), 4);
    data->setPalette(second.get());
    // Replacing the palette must release it from the tile data and both frames, leaving just the
    // local reference.
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(second->refCount(), 4);
    EXPECT_EQ(a->palette(), second.get());
    // Setting the palette it already holds keeps it alive.
    data->setPalette(second.get());
    EXPECT_EQ(second->refCount(), 4);

    data->clear();
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(data->palette(), nullptr);
    EXPECT_TRUE(data->frameOffsets().empty());
    data->addFrame(b.get(), {9, 9});
    // Offsets left over from before clear would pair the new frame with the wrong one.
    EXPECT_EQ(data->frameOffsets(), (std::vector<TileFrameOffset>{{9, 9}}));
}

TEST(TileDataTest, framesWithoutAPaletteAreNotWritten) {
    const Ref<TileData> data = makeRef<TileData>();
    const Ref<ImageZAR> image = frameImage(2, 2, Color(1, 2, 3, 255));
    data->addFrame(image.get(), {0, 0});
    // Starts as true so that the false below can only come from writeBytes.
    bool good = true;
    // Not even the tag is written, so the palette is checked before any output. Without frames the
    // missing palette is no error, as the count of 0 above shows.
    EXPECT_TRUE(writeBytes(*data, &good).empty());
    EXPECT_FALSE(good);
}

TEST(TileDataTest, readsATileFileAsATileRecordThenItsTileData) {
    const Ref<Tile> tile = makeRef<Tile>(TileSize{6, 1, 6}, Point(3, 4), Point(5, 6), 0);
    const Ref<TileData> data = makeRef<TileData>();
    const Ref<ImageZAR> image = frameImage(3, 3, Color(1, 2, 3, 255));
    data->addFrame(image.get(), {1, 2});
    const Ref<Palette> palette = paletteOf({Color(5, 5, 5, 255)});
    data->setPalette(palette.get());
    std::vector<std::uint8_t> bytes = writeBytes(*tile);
    const std::vector<std::uint8_t> more = writeBytes(*data);
    // A tile file is the two records back to back with nothing between them, which is why
    // Tile::read must stop exactly at its end.
    bytes.insert(bytes.end(), more.begin(), more.end());

    {
        ByteReader reader(bytes);
        const Ref<TileData> loaded = TileData::readTileFile(reader.in);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->frameOffsets(), (std::vector<TileFrameOffset>{{1, 2}}));
        // The caller holds the only reference to the loaded tile data.
        EXPECT_EQ(loaded->refCount(), 1);
    }
    WarningCapture warnings;
    // The tile record stays whole and the tile data loses its last two bytes, so a failure in the
    // second record alone must give a null result.
    bytes.resize(bytes.size() - 2);
    ByteReader shortReader(bytes);
    EXPECT_FALSE(TileData::readTileFile(shortReader.in));
    ByteReader badTile(ByteBuilder().cstr("<tile>").cstr("99").data());
    EXPECT_FALSE(TileData::readTileFile(badTile.in));
    // The one warning belongs to the unknown tile version; the shortened file adds none.
    EXPECT_EQ(warnings.count(), 1u);
    BIStream noFile;
    EXPECT_FALSE(TileData::readTileFile(noFile));
}

}  // namespace
