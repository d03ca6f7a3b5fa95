// Tile instances: the MapObjectCore record made from tiles and from stored
// records of every region version, its screen extents and depth keys, and the
// render record it owns.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapProjection.h"
#include "engine/map/Tile.h"
#include "engine/map/tests/MapFileBytes.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "tests/support/ByteBuilder.h"

using mapfiletest::ByteReader;
using testsupport::ByteBuilder;

namespace {

// Fixture for the tests that depend on two pieces of global state: the projection behind every
// screen rectangle and the counter behind unique ids. With the projection at its defaults, a point
// lands at sx = 6 x (x - z) and at sy = -3 x (x + z) less a share for its height, and the first id
// drawn is 1. The expected numbers below rest on both.
class TileInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One of the tests changes the projection's factors, so each test starts by putting them
        // back.
        MapProjection::resetGlobalForTests();
        MapObjectCore::lastUniqueId = 0;
    }
    void TearDown() override { MapObjectCore::lastUniqueId = 0; }

    /// A 6 x 1 x 6 floor tile whose 64 x 40 image has its foot at (30, 12).
    Ref<Tile> floorTile(std::uint16_t flags = 0) {
        Ref<Tile> tile = makeRef<Tile>(TileSize{6, 1, 6}, Point(30, 12), Point(64, 40), 0);
        tile->flags = flags;
        return tile;
    }

    // A bare object with a box but no tile. Its screen offsets stay zero, so its screen rectangle
    // shrinks to the projected point of its position, and no unique id is drawn for it.
    static MapObjectCore boxAt(const Integer3& position, const Integer3& farCorner) {
        MapObjectCore object;
        object.position = position;
        object.farCorner = farCorner;
        object.updateScreenExtents();
        return object;
    }
};

/// The 56 stored bytes of a record, spelled out field by field.
ByteBuilder recordBytes(const TileInstanceRecord& r) {
    // Kept independent of TileInstanceRecord's own writer, so that a field swapped in both toBytes
    // and fromBytes still shows up. The sizes add up to 2 + 2 + 12 + 12 + 16 + 8 + 4 = 56.
    ByteBuilder b;
    b.u16(r.tileId).u16(r.flags);
    b.i32(r.position.x).i32(r.position.y).i32(r.position.z);
    b.i32(r.farCorner.x).i32(r.farCorner.y).i32(r.farCorner.z);
    b.i32(r.screenOffsets.left).i32(r.screenOffsets.top).i32(r.screenOffsets.right).i32(r.screenOffsets.bottom);
    b.u16(r.occlusion).u16(r.autoGroup).u16(r.underGroup).u16(r.manualGroup).u32(r.drawOrder);
    return b;
}

// The fields hold differing values, so two exchanged fields cannot compare equal by chance. The
// position is the local point (10, 2, 20) in a region whose origin is (256, 0, 512), which lets
// the version 2 test arrive at the same box and screen rectangle.
TileInstanceRecord sampleRecord() {
    TileInstanceRecord r;
    r.tileId = 0x1234;
    r.flags = 0x0321;
    r.position = Integer3(266, 2, 532);
    r.farCorner = Integer3(272, 3, 538);
    r.screenOffsets = Rect(-30, -12, 34, 28);
    r.occlusion = 7;
    r.autoGroup = 0xBEEF;
    r.underGroup = 9;
    r.manualGroup = 10;
    r.drawOrder = 0x89ABCDEF;
    return r;
}

// --- screen extents and depth keys ------------------------------------------

TEST_F(TileInstanceTest, screenExtentsUseTheGlobalProjectionTruncatingTowardZero) {
    struct Case {
        Integer3 position;
        std::int32_t sx;
        std::int32_t sy;
    };
    // Heights 1 and -1 give the mirrored rows -7 and 7, which rounding down would not, since a
    // unit of height is a fractional number of rows. In the last case sx = 6 x (-5 - 2) = -42, and
    // sy starts from +9 on the ground and ends at -13 after three units of height.
    for (const Case& c :
         {Case{{10, 0, 4}, 36, -42}, Case{{0, 1, 0}, 0, -7}, Case{{0, -1, 0}, 0, 7}, Case{{-5, 3, 2}, -42, -13}}) {
        MapObjectCore object;
        // The offsets are set before updateScreenExtents because it adds them to the projected
        // position; a later change to them would leave screenRect as it was.
        object.position = c.position;
        object.farCorner = c.position;
        object.screenOffsets = Rect(-30, -12, 34, 28);
        object.updateScreenExtents();
        EXPECT_EQ(object.screenRect, Rect(c.sx - 30, c.sy - 12, c.sx + 34, c.sy + 28))
            << c.position.x << "," << c.position.y << "," << c.position.z;
    }
}

TEST_F(TileInstanceTest, screenExtentsIgnoreTheGlobalScrollButFollowItsFactors) {
    // Scrolling must not enter the stored extents: they are kept in the object and would be out of
    // date after the next scroll. Left stays 6 x (10 - 4) = 36.
    MapProjection::global().setOrigin(Vector3(50.0f, 0.0f, 0.0f));
    MapObjectCore object = boxAt({10, 0, 4}, {11, 1, 5});
    EXPECT_EQ(object.screenRect.left, 36);
    // With the new factors a unit counts 8 across and 4 down: 8 x (10 - 4) = 48 and -4 x (10 + 4)
    // = -56. Stored extents do not follow by themselves, so updateScreenExtents has to run again
    // after init.
    MapProjection::global().init(7.5f, 4);
    object.updateScreenExtents();
    EXPECT_EQ(object.screenRect.left, 48);
    EXPECT_EQ(object.screenRect.top, -56);
}

TEST_F(TileInstanceTest, depthKeysSpanTheBox) {
    const MapObjectCore floor = boxAt({0, 0, 0}, {6, 1, 6});
    // The smallest key pairs the near corner's x + z with the top of the box, the largest pairs
    // the far corner's x + z with its bottom. Here that is (0 - 0.8164966) x 8.164966 = -6.67, cut
    // to -6, and (12 - 0) x 8.164966 = 97.98, cut to 97.
    EXPECT_EQ(floor.depthMin, -6);
    EXPECT_EQ(floor.depthMax, 97);

    // 40 - 5 x 0.8164966 = 35.917517 -> x 8.164966 = 293.26
    const MapObjectCore raised = boxAt({20, 2, 20}, {26, 5, 26});
    EXPECT_EQ(raised.depthMin, 293);
    // (52 - 1.6329932) x 8.164966 = 411.24
    EXPECT_EQ(raised.depthMax, 411);

    // The factors are pinned to their exact bits, because a difference in the last place can push
    // a product across a whole number and change a truncated key by one.
    EXPECT_EQ(MapObjectCore::kDepthHeightFactor, std::bit_cast<float>(0x3F5105ECu));
    EXPECT_EQ(MapObjectCore::kDepthScale, std::bit_cast<float>(0x4102A3B3u));
}

// The projection's truncation takes one test for the values in range; the plain
// form, test by test, is the reference at every edge of the range and for what
// is no number.
std::int32_t plainTruncation(float value) {
    // Not-a-number is the one value unequal to itself. It has to be caught before the cast, since
    // it fails both range tests and converting it to an integer is undefined.
    if (value != value) return 0;
    // The bound is 2^31 itself, with >=, because the largest int32, 2147483647, has no exact float
    // and would round up to this value anyway.
    if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

TEST(ProjectionTruncateTest, answersWhatThePlainSaturatingTruncationAnswers) {
    // 2^31 is exact as a float. Its neighbour towards zero is 2147483520, the largest float that
    // still fits an int32, so the nextafter cases sit directly on both sides of the limit.
    constexpr float kEdge = 2147483648.0f;
    const float cases[] = {0.0f,
                           -0.0f,
                           0.75f,
                           -0.75f,
                           1.5f,
                           -1.5f,
                           123456.9f,
                           -123456.9f,
                           std::nextafter(kEdge, 0.0f),
                           -std::nextafter(kEdge, 0.0f),
                           kEdge,
                           -kEdge,
                           std::nextafter(kEdge, std::numeric_limits<float>::infinity()),
                           -std::nextafter(kEdge, std::numeric_limits<float>::infinity()),
                           1.0e20f,
                           -1.0e20f,
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::lowest(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(),
                           -std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::denorm_min(),
                           -std::numeric_limits<float>::denorm_min()};
    for (const float value : cases) {
        EXPECT_EQ(MapProjection::truncate(value), plainTruncation(value)) << value;
    }
}

TEST_F(TileInstanceTest, extremePositionsFromAFileStayDefined) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    TileInstanceRecord record;
    // The corners are at opposite ends of the range and in the wrong order, so sums and
    // differences of coordinates do not fit in 32 bits. Reading such a record must still give a
    // defined result.
    record.position = Integer3(kMax, kMin, kMax);
    record.farCorner = Integer3(kMin, kMax, kMax);
    record.screenOffsets = Rect(kMin, kMax, kMax, kMin);
    MapObjectCore object;
    object.fromRecord(record);
    // The far corner's x + z is about -1, but the bottom of the box at -2^31 adds roughly 0.816 x
    // 2^31. Scaled by 8.16 this is far beyond int32, so the key saturates.
    EXPECT_EQ(object.depthMax, kMax);
    const Ref<Tile> tile = floorTile();
    // The offsets are made by negating the foot, and the negative of the smallest int32 has no
    // int32 value.
    tile->footPosition = Point(kMin, kMin);
    object.refreshFromTile(tile.get());
    // The far corner is position plus tile size and wraps around: the largest int32 plus 1 is the
    // smallest, and the remaining 5 of the tile's width are added to that.
    EXPECT_EQ(object.farCorner.x, kMin + 5);
}

// --- made from a tile ---------------------------------------------------------

TEST_F(TileInstanceTest, initTileInstanceTakesTheTilesMetrics) {
    const Ref<Tile> tile = floorTile(0x0085);
    MapObjectCore object;
    // Leftovers of an earlier use. Groups, occlusion, draw order, search stamp and state must all
    // be replaced, so an object can be initialised again without being cleared first.
    object.autoGroup = 5;
    object.underGroup = 6;
    object.occlusion = 7;
    object.drawOrder = 8;
    object.searchStamp = 9;
    object.state = 0x0E;
    // The fourth argument becomes the manual group. The last is the unique id, where 0 asks for a
    // new one from the counter.
    object.initTileInstance(12, tile.get(), Integer3(10, 0, 4), 3, 99, 0);
    EXPECT_EQ(object.tileId, 12);
    EXPECT_EQ(object.flags, 0x0085);
    EXPECT_EQ(object.position, Integer3(10, 0, 4));
    EXPECT_EQ(object.farCorner, Integer3(16, 1, 10));
    EXPECT_EQ(object.screenOffsets, Rect(-30, -12, 34, 28));
    // The position projects to (36, -42). Adding the offsets gives 36 - 30 = 6 to 36 + 34 = 70
    // across, and -42 - 12 = -54 to -42 + 28 = -14 down.
    EXPECT_EQ(object.screenRect, Rect(6, -54, 70, -14));
    EXPECT_EQ(object.manualGroup, 3);
    EXPECT_EQ(object.autoGroup, 0);
    EXPECT_EQ(object.underGroup, 0);
    EXPECT_EQ(object.occlusion, 0);
    EXPECT_EQ(object.drawOrder, 0u);
    EXPECT_EQ(object.searchStamp, 0);
    EXPECT_EQ(object.state, MapObjectCore::kStateTile);
    EXPECT_EQ(object.uniqueId, 1);
}

TEST_F(TileInstanceTest, initTileInstanceKeepsAGivenIdWithoutAdvancingTheCounter) {
    const Ref<Tile> tile = floorTile();
    MapObjectCore first;
    // An id given by the caller is taken as it is and the counter does not learn of it, so keeping
    // given ids apart from drawn ones is up to the caller.
    first.initTileInstance(1, tile.get(), Integer3(), 0, 0, 57);
    EXPECT_EQ(first.uniqueId, 57);
    EXPECT_EQ(MapObjectCore::lastUniqueId, 0);
    MapObjectCore second;
    second.initTileInstance(1, tile.get(), Integer3(), 0, 0, 0);
    EXPECT_EQ(second.uniqueId, 1);
    EXPECT_EQ(MapObjectCore::lastUniqueId, 1);
}

TEST_F(TileInstanceTest, initTileInstanceWithoutATileLeavesTheBoxAndRectangles) {
    MapObjectCore object = boxAt({1, 2, 3}, {4, 5, 6});
    object.screenOffsets = Rect(1, 2, 3, 4);
    object.screenRect = Rect(5, 6, 7, 8);
    object.flags = 0x0FFF;
    // With no tile there is no size or image to derive anything from. Position, flags and state
    // are still set, so the box and the rectangles keep describing the old place until a tile
    // refreshes them.
    object.initTileInstance(7, nullptr, Integer3(100, 0, 100), 2, 0, 0);
    EXPECT_EQ(object.position, Integer3(100, 0, 100));
    EXPECT_EQ(object.farCorner, Integer3(4, 5, 6));
    EXPECT_EQ(object.screenOffsets, Rect(1, 2, 3, 4));
    EXPECT_EQ(object.screenRect, Rect(5, 6, 7, 8));
    EXPECT_EQ(object.flags, 0);
    EXPECT_EQ(object.state, MapObjectCore::kStateTile);
}

TEST_F(TileInstanceTest, refreshFromTileKeepsTheInstancesNoShadowAndExitBits) {
    struct Case {
        std::uint16_t instance;
        std::uint16_t tile;
        std::uint16_t result;
    };
    // The result is the instance's bits 0x0120 joined with the tile's bits other than 0x0100. In
    // the last case 0x0100 from the instance and 0x0C81 from the tile give 0x0D81.
    const Case cases[] = {
        {0x0121, 0x0004, 0x0124},  // NoShadow and exit kept, Ethereal dropped
        {0x0000, 0x0120, 0x0020},  // the tile cannot set the exit bit
        {0x0020, 0x0000, 0x0020}, {0x0000, 0x0020, 0x0020}, {0x0200, 0x0001, 0x0001},  // the outside bit is not kept
        {0x0100, 0x0C81, 0x0D81},
    };
    const Ref<Tile> tile = floorTile();
    for (const Case& c : cases) {
        MapObjectCore object;
        object.position = Integer3(10, 0, 4);
        object.flags = c.instance;
        tile->flags = c.tile;
        object.refreshFromTile(tile.get());
        EXPECT_EQ(object.flags, c.result) << std::hex << c.instance << " " << c.tile;
        EXPECT_EQ(object.farCorner, Integer3(16, 1, 10));
        EXPECT_EQ(object.screenRect, Rect(6, -54, 70, -14));
    }

    // A null tile is accepted and changes nothing, unlike initTileInstance, which clears the flags
    // when it gets none.
    MapObjectCore untouched = boxAt({1, 1, 1}, {2, 2, 2});
    untouched.flags = 0x0121;
    untouched.refreshFromTile(nullptr);
    EXPECT_EQ(untouched.flags, 0x0121);
    EXPECT_EQ(untouched.farCorner, Integer3(2, 2, 2));
}

TEST_F(TileInstanceTest, copyPlacementCopiesOnlyThePlacement) {
    // Each field of the source differs from the target's, so the checks below tell a copied field
    // from one left alone.
    MapObjectCore source = boxAt({1, 2, 3}, {4, 5, 6});
    source.tileId = 9;
    source.uniqueId = 44;
    source.autoGroup = 5;
    source.manualGroup = 6;
    source.flags = 0x0101;
    source.underGroup = 7;
    source.occlusion = 8;
    source.drawOrder = 9;
    source.state = 3;
    source.screenOffsets = Rect(1, 1, 1, 1);

    MapObjectCore target;
    target.underGroup = 70;
    target.state = 1;
    target.screenRect = Rect(9, 9, 9, 9);
    target.copyPlacement(source);
    EXPECT_EQ(target.tileId, 9);
    // The id is copied along with the placement, so source and target share it afterwards and no
    // new one is drawn.
    EXPECT_EQ(target.uniqueId, 44);
    EXPECT_EQ(target.autoGroup, 5);
    EXPECT_EQ(target.manualGroup, 6);
    EXPECT_EQ(target.position, Integer3(1, 2, 3));
    EXPECT_EQ(target.farCorner, Integer3(4, 5, 6));
    EXPECT_EQ(target.flags, 0x0101);
    EXPECT_EQ(target.underGroup, 70);
    EXPECT_EQ(target.occlusion, 0);
    EXPECT_EQ(target.drawOrder, 0u);
    EXPECT_EQ(target.state, 1);
    EXPECT_EQ(target.screenOffsets, Rect());
    // The screen rectangle is not recomputed for the copied position. A caller that needs it has
    // to update the extents itself.
    EXPECT_EQ(target.screenRect, Rect(9, 9, 9, 9));
    EXPECT_EQ(MapObjectCore::lastUniqueId, 0);
}

// --- stored records -----------------------------------------------------------

TEST_F(TileInstanceTest, theStoredRecordIs56LittleEndianBytesFieldByField) {
    const TileInstanceRecord record = sampleRecord();
    const ByteBuilder expected = recordBytes(record);
    // A hard stop, because the comparisons below read kSize bytes and mean nothing if the expected
    // record has another length.
    ASSERT_EQ(expected.size(), TileInstanceRecord::kSize);

    std::uint8_t bytes[TileInstanceRecord::kSize];
    record.toBytes(bytes);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + TileInstanceRecord::kSize), expected.data());
    EXPECT_EQ(TileInstanceRecord::fromBytes(bytes), record);

    // The second way out: through an object and a stream instead of straight from the record. Both
    // must give the same bytes, so an object read and written again leaves the file unchanged.
    MapObjectCore object;
    object.fromRecord(record);
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    object.writeRecord(out);
    ASSERT_TRUE(out.good());
    // The text is taken by pointer and length because the record contains zero bytes, at which a
    // plain C string would end.
    EXPECT_EQ(std::vector<std::uint8_t>(file->text().c_str(), file->text().c_str() + file->text().length()),
              expected.data());
}

TEST_F(TileInstanceTest, fromRecordMakesAFreshTileInstance) {
    MapObjectCore object;
    // State and search stamp are not stored in the record, so values from earlier use have to be
    // reset rather than read.
    object.state = 0x0E;
    object.searchStamp = 12;
    object.fromRecord(sampleRecord());
    EXPECT_EQ(object.state, MapObjectCore::kStateTile);
    EXPECT_EQ(object.searchStamp, 0);
    EXPECT_EQ(object.uniqueId, 1);
    EXPECT_EQ(object.toRecord(), sampleRecord());
    // (266, 2, 532): sx = 6 x (266 - 532), sy = -3 x 798 - 15
    EXPECT_EQ(object.screenRect, Rect(-1596 - 30, -2409 - 12, -1596 + 34, -2409 + 28));
}

TEST_F(TileInstanceTest, readRecordLeavesTheObjectUnchangedOnAShortRead) {
    std::vector<std::uint8_t> bytes = recordBytes(sampleRecord()).data();
    // 55 of the 56 bytes remain, so the shortage shows only in the last field, after the others
    // could already have been read. The object must not take those over.
    bytes.pop_back();
    ByteReader reader(bytes);
    MapObjectCore object;
    object.tileId = 3;
    EXPECT_FALSE(object.readRecord(reader.in));
    EXPECT_TRUE(reader.in.failed());
    EXPECT_EQ(object.tileId, 3);
    // A failed read uses up no id, so the next successful one still gets 1.
    EXPECT_EQ(MapObjectCore::lastUniqueId, 0);
}

TEST_F(TileInstanceTest, readsTheOldRecordOfRegionVersion2AtTheRegionOrigin) {
    ByteBuilder b;
    // Version 2 stores the position as single bytes relative to the region origin, and the tile
    // size in place of a far corner. The byte 0xEE reaches none of the fields checked below.
    // Together that is 11 bytes, and the four offsets bring it to 27.
    b.u16(17).u8(10).u8(2).u8(20).u16(0x4321).u8(0xEE).u8(6).u8(1).u8(6);
    b.i32(-30).i32(-12).i32(34).i32(28);
    ByteReader reader(b.data());
    MapObjectCore object;
    // Version 2 has no flags or occlusion, so old values in the object must be cleared instead of
    // showing through.
    object.flags = 0xFFFF;
    object.occlusion = 5;
    object.state = 0x02;
    // The local point (10, 2, 20) is added to the origin (256, 0, 512), giving (266, 2, 532), and
    // the stored size 6, 1, 6 then gives the far corner.
    ASSERT_TRUE(object.readVersioned(reader.in, Integer3(256, 0, 512), 2));
    EXPECT_EQ(reader.in.tell(), 27);
    EXPECT_EQ(object.tileId, 17);
    EXPECT_EQ(object.position, Integer3(266, 2, 532));
    EXPECT_EQ(object.farCorner, Integer3(272, 3, 538));
    EXPECT_EQ(object.autoGroup, 0x4321);
    EXPECT_EQ(object.screenOffsets, Rect(-30, -12, 34, 28));
    EXPECT_EQ(object.flags, 0);
    EXPECT_EQ(object.occlusion, 0);
    // One bit is added to the state and the bit already there stays, whereas fromRecord replaces
    // the whole state.
    EXPECT_EQ(object.state, 0x03);
    EXPECT_EQ(object.uniqueId, 1);
    EXPECT_EQ(object.screenRect, Rect(-1596 - 30, -2409 - 12, -1596 + 34, -2409 + 28));
}

TEST_F(TileInstanceTest, readsTheOldRecordsOfRegionVersions3To7) {
    struct Case {
        std::int32_t version;
        std::int32_t bytes;
        std::uint16_t occlusion;
        std::uint16_t underGroup;
        std::uint16_t manualGroup;
        std::uint32_t drawOrder;
    };
    // The sizes grow with the fields: 46, then 2 more for the under group, 4 for the draw order, 2
    // for the manual group, and 1 in version 7, where the occlusion widens from one byte to two.
    const Case cases[] = {
        {3, 46, 0, 0, 0, 0},
        {4, 48, 0, 0x3333, 0, 0},
        {5, 52, 0, 0x3333, 0, 0x55555555},
        {6, 54, 0, 0x3333, 0x4444, 0x55555555},
        {7, 55, 0x1111, 0x3333, 0x4444, 0x55555555},
    };
    for (const Case& c : cases) {
        ByteBuilder b;
        b.u16(23).u8(0x85);
        b.i32(10).i32(0).i32(4).i32(16).i32(1).i32(10);
        b.i32(-30).i32(-12).i32(34).i32(28);
        // Before version 7 this place holds a single byte, which must be skipped and not taken as
        // occlusion: the expected value there is 0, not 0xEE.
        if (c.version >= 7) {
            b.u16(0x1111);
        } else {
            b.u8(0xEE);
        }
        b.u16(0x2222);
        if (c.version >= 4) b.u16(0x3333);
        // The manual group arrived a version later than the draw order but is stored in front of
        // it, so the order of these two lines is the order in the file and not that of the
        // versions.
        if (c.version >= 6) b.u16(0x4444);
        if (c.version >= 5) b.u32(0x55555555);
        ASSERT_EQ(b.size(), static_cast<std::size_t>(c.bytes));
        b.u8(0x99);  // the next record's first byte

        ByteReader reader(b.data());
        MapObjectCore object;
        // Fields that a version lacks must come out as 0, so they start at 1 to show whether the
        // reader clears them.
        object.underGroup = 1;
        object.manualGroup = 1;
        object.drawOrder = 1;
        object.occlusion = 1;
        ASSERT_TRUE(object.readVersioned(reader.in, Integer3(256, 0, 256), c.version)) << c.version;
        // Records follow each other without a separator, so reading one byte too many or too few
        // would shift every record after it. The 0x99 must remain unread.
        EXPECT_EQ(reader.in.tell(), c.bytes) << c.version;
        EXPECT_EQ(object.tileId, 23);
        EXPECT_EQ(object.flags, 0x0085);
        EXPECT_EQ(object.position, Integer3(10, 0, 4)) << "not moved by the region origin";
        EXPECT_EQ(object.farCorner, Integer3(16, 1, 10));
        EXPECT_EQ(object.occlusion, c.occlusion) << c.version;
        EXPECT_EQ(object.autoGroup, 0x2222);
        EXPECT_EQ(object.underGroup, c.underGroup) << c.version;
        EXPECT_EQ(object.manualGroup, c.manualGroup) << c.version;
        EXPECT_EQ(object.drawOrder, c.drawOrder) << c.version;
        EXPECT_EQ(object.screenRect, Rect(6, -54, 70, -14));
        EXPECT_TRUE(object.isTileInstance());
    }
}

TEST_F(TileInstanceTest, readVersionedRefusesVersionsItDoesNotKnow) {
    for (std::int32_t version : {0, 8, -1, 1000}) {
        // 64 bytes are more than any known version needs, so the refusal comes from the version
        // number and not from a lack of data.
        ByteReader reader(std::vector<std::uint8_t>(64, 1));
        MapObjectCore object;
        EXPECT_FALSE(object.readVersioned(reader.in, Integer3(), version));
        // The stream is marked as failed as well, so a caller that checks only the stream after a
        // run of reads still notices.
        EXPECT_TRUE(reader.in.failed());
        EXPECT_EQ(object.tileId, 0);
        EXPECT_EQ(MapObjectCore::lastUniqueId, 0);
    }
    // Here the version is known, but 10 bytes are too few for the 55 of version 7.
    ByteReader shortReader(std::vector<std::uint8_t>(10, 1));
    MapObjectCore object;
    EXPECT_FALSE(object.readVersioned(shortReader.in, Integer3(), 7));
}

TEST_F(TileInstanceTest, instancesOfASecondLoadContinueTheFirstLoadsIds) {
    ByteBuilder map;
    for (int i = 0; i < 3; ++i) map.bytes(recordBytes(sampleRecord()).data());
    std::vector<std::int32_t> ids;
    // Each load has its own reader over the same bytes, but the counter is shared and keeps
    // running. Starting it again at 1 would give tiles of the second load the ids of the first.
    for (int load = 0; load < 2; ++load) {
        ByteReader reader(map.data());
        for (int i = 0; i < 3; ++i) {
            MapObjectCore object;
            ASSERT_TRUE(object.readRecord(reader.in));
            ids.push_back(object.uniqueId);
        }
    }
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(TileInstanceTest, uniqueIdsWrapInsteadOfOverflowing) {
    MapObjectCore::lastUniqueId = std::numeric_limits<std::int32_t>::max();
    // Going one past the largest int32 continues at the smallest, so ids can turn negative and a
    // larger id does not always mean a newer object.
    EXPECT_EQ(MapObjectCore::newUniqueId(), std::numeric_limits<std::int32_t>::min());
}

// --- render record ------------------------------------------------------------

TEST_F(TileInstanceTest, theRenderRecordBelongsToOneObject) {
    // Declared outside the block so that it outlives the object, whose destructor writes to it.
    MapRenderLink record;
    {
        MapObjectCore object;
        // The link has two ends, set by hand here: the object points to its record and the record
        // points back.
        object.renderRecord = &record;
        record.object = &object;

        // A record can point back to one object only. If a copy took the pointer too, destroying
        // the copy would cut the original's link.
        const MapObjectCore copy(object);
        EXPECT_EQ(copy.renderRecord, nullptr);
        MapObjectCore assigned;
        assigned = object;
        EXPECT_EQ(assigned.renderRecord, nullptr);
        EXPECT_EQ(record.object, &object);

        // Growing the vector moves its elements to new storage and destroys the old ones. None of
        // those destructors may touch the record that belongs to the original.
        std::vector<MapObjectCore> copies(3, object);
        copies.resize(100);
        EXPECT_EQ(record.object, &object);
    }
    // Destroying the object nulls the record's back pointer.
    EXPECT_EQ(record.object, nullptr);

    MapObjectCore reused;
    MapRenderLink second;
    reused.renderRecord = &second;
    second.object = &reused;
    // Filling an object from a stored record makes it a new instance, so the old render record is
    // released from both ends. This also matters at the end of the test, where second is destroyed
    // before reused and must no longer be reachable from it.
    reused.fromRecord(sampleRecord());
    EXPECT_EQ(reused.renderRecord, nullptr);
    EXPECT_EQ(second.object, nullptr);
}

TEST(FloorTileSizeTest, isSixByOneBySix) { EXPECT_EQ(floorTileSize, Integer3(6, 1, 6)); }

}  // namespace
