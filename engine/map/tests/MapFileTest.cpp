// The "<mapManager>" record: a version 50 round trip, older versions from
// hand-built bytes, refused and damaged records, progress, and the loading
// of single tiles with their two fallback tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/filemanager/FileManager.h"
#include "engine/map/MapManager.h"
#include "engine/map/Tile.h"
#include "engine/map/tests/MapFileBytes.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/status/Status.h"
#include "engine/stream/StreamHeader.h"
#include "tests/support/TempDir.h"
#include "tests/support/WarningCapture.h"

using mapfiletest::ByteBuilder;
using mapfiletest::ByteReader;
using mapfiletest::GroupBytes;
using mapfiletest::InstanceBytes;
using mapfiletest::MapBytes;
using mapfiletest::TileBytes;
using maptest::RecordingStatus;
using testsupport::WarningCapture;

namespace {

// Runs the map's write on a fresh stream with start 0, span 200 and maximum 1000, the same
// progress numbers most reads here use. The map's answer goes to ok when the caller wants it; the
// bytes come back either way, so a caller that ignores ok has to judge the result by the bytes.
std::vector<std::uint8_t> writeMap(MapManager& map, bool* ok = nullptr, Status* status = nullptr) {
    bool answer = false;
    std::vector<std::uint8_t> bytes =
        mapfiletest::writtenBytes([&](BOStream& out) { answer = map.write(out, status, 0, 200, 1000); });
    if (ok != nullptr) *ok = answer;
    return bytes;
}

using InstanceKey = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::uint16_t>;

/// Every instance's stored fields, ordered by position and tile.
std::vector<TileInstanceRecord> storedInstances(const MapManager& map) {
    // Walking the regions yields instances grouped by region and in each region's own list order.
    // Sorting by a key removes that order, so two maps can be compared even if they hold the same
    // instances in a different sequence.
    std::vector<std::pair<InstanceKey, TileInstanceRecord>> keyed;
    for (const auto& region : map.regions()) {
        for (const MapObjectCore* t : region->tiles()) {
            keyed.emplace_back(InstanceKey(t->position.x, t->position.y, t->position.z, t->tileId), t->toRecord());
        }
    }
    // The comparison looks at the key alone. Two instances of one tile at one position would
    // therefore have no fixed order, so test maps should avoid such duplicates.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TileInstanceRecord> out;
    for (const auto& k : keyed) out.push_back(k.second);
    return out;
}

MapGroup group(const char* name, std::vector<std::int32_t> above = {}, std::vector<std::int32_t> second = {}) {
    MapGroup g;
    g.name = String(name);
    g.groupsAbove = std::move(above);
    g.secondList = std::move(second);
    return g;
}

/// A 768 x 512 map (six regions) with two tiles, instances in three regions,
/// stored instance fields set, both group tables and lighting.
std::unique_ptr<MapManager> sampleMap() {
    // With regions 256 units wide this gives 3 x 2 regions. The instances below fall in three of
    // them: x 10 and 20 share the first, x 300 at z 10 lies in the second column, and x 600 at z
    // 300 lies in the third column of the second row.
    auto map = maptest::makeMap(768, 512);
    map->setAmbientColor(ColorVector(0.125f, 0.25f, 0.375f));
    map->setLightColor(ColorVector(0.875f, 0.75f, 0.625f));
    map->setLightDirection(Vector3(0.25f, -0.5f, 0.75f));
    map->setPlayArea(Box3(40, 0, 80, 1001, 0, 963));

    Ref<Tile> floor = maptest::makeTile(6, 1, 6, TileKind::Floor);
    floor->flags = TileFlag::kNeverPops | TileFlag::kAnimated;
    floor->material = 3;
    floor->footPosition = Point(12, 3);
    floor->imageSize = Point(24, 14);
    // Slot 0 belongs to the empty tile, so the first added tile gets id 1 and the second id 2.
    // Tests that use this map rely on those ids and on a tile count of 3.
    const std::uint16_t a = map->addLoadedTile(String("tiles/Floor.til"), floor);
    const std::uint16_t b = map->addLoadedTile(String("tiles/wall.til"), maptest::makeTile(2, 40, 8));
    map->placeTile(maptest::placementSource(a, Integer3(10, 128, 10), TileFlag::kNeverPops), Integer3(), false);
    map->placeTile(maptest::placementSource(b, Integer3(20, 128, 10), TileFlag::kExit), Integer3(), true);
    map->placeTile(maptest::placementSource(a, Integer3(600, 0, 300)), Integer3(), false);
    map->placeTile(maptest::placementSource(b, Integer3(300, 200, 10)), Integer3(), false);
    // Runs after the placements so these values replace whatever placing left in the fields. The
    // group and draw order depend on the position, which makes a swapped or lost field visible: x
    // = 10, 20, 600 and 300 give auto groups 3, 6, 5 and 6.
    map->forEachTile([](MapObjectCore& t) {
        t.autoGroup = static_cast<std::uint16_t>(t.position.x % 7);
        t.underGroup = 2;
        t.occlusion = 1;
        t.manualGroup = 3;
        t.drawOrder = static_cast<std::uint32_t>(t.position.z);
    });

    map->autoGroups() = {group("Defualt Group"), group("g1", {2}), group("g2", {}, {5, 6})};
    // One mark for each of the three auto groups. The marks and the group state set below are
    // nonzero so the round trip can show that neither comes back from the record.
    map->autoGroupMarks().assign(3, 1);
    // The last argument picks the table: false means the manual groups, true the auto groups. The
    // name is read back below with the same index and flag.
    map->setGroupName(3, String("Upstairs"), false);
    map->setGroupState(1, 1, true, true, 100, 1);
    return map;
}

TEST(MapFileTest, aVersion50RecordReadsBackTheSameMap) {
    // Proves the round trip in two ways: field by field against the source map, then byte by byte
    // by writing the read map and reading that again.
    auto map = sampleMap();
    bool ok = false;
    const std::vector<std::uint8_t> bytes = writeMap(*map, &ok);
    EXPECT_TRUE(ok);
    ByteBuilder start;
    start.cstr("<mapManager>").cstr("50");
    ASSERT_GE(bytes.size(), start.size());
    EXPECT_TRUE(std::equal(start.data().begin(), start.data().end(), bytes.begin()));

    MapManager other;
    // Preset to a direction unlike the stored (0.25, -0.5, 0.75), so the check for z = 3 tells a
    // kept value from one taken from the record.
    other.setLightDirection(Vector3(1.0f, 2.0f, 3.0f));
    ByteReader reader(bytes);
    EXPECT_TRUE(other.read(reader.in, nullptr, 0, 200, 1000));
    // Zero bytes left shows that the reader consumed the record exactly. A field read with the
    // wrong width could still give plausible values but would leave the stream at another
    // position.
    EXPECT_EQ(reader.left(), 0);

    EXPECT_EQ(other.getAmbientColor().g, 0.25f);
    EXPECT_EQ(other.getLightColor().b, 0.625f);
    EXPECT_EQ(other.getLightDirection().z, 3.0f) << "the stored direction is not taken back";
    EXPECT_EQ(other.getPlayArea(), map->getPlayArea());
    EXPECT_EQ(other.getBounds(), map->getBounds());
    EXPECT_EQ(other.regions().size(), 6u);
    ASSERT_EQ(other.getTileCount(), 3);
    EXPECT_EQ(other.getTileFileName(1), String("tiles/Floor.til"));
    const Tile* floor = other.getTile(1);
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->size, (TileSize{6, 1, 6}));
    EXPECT_EQ(floor->footPosition, Point(12, 3));
    EXPECT_EQ(floor->imageSize, Point(24, 14));
    EXPECT_EQ(floor->kind, 1);
    EXPECT_EQ(floor->material, 3);
    EXPECT_EQ(floor->flags, TileFlag::kNeverPops | TileFlag::kAnimated);
    EXPECT_EQ(storedInstances(other), storedInstances(*map));
    EXPECT_EQ(other.countSelected(), 0);

    ASSERT_EQ(other.autoGroups().size(), 3u);
    EXPECT_EQ(other.autoGroups()[1].groupsAbove, std::vector<std::int32_t>{2});
    EXPECT_EQ(other.autoGroups()[2].secondList, (std::vector<std::int32_t>{5, 6}));
    EXPECT_EQ(other.getGroupState(1, true), 0);
    EXPECT_EQ(other.getGroupMark(1), 0);
    // The manual table has 1024 slots, but the record holds names only from index 1 on, so slot 0
    // comes back with an empty name.
    ASSERT_EQ(other.manualGroups().size(), 1024u);
    EXPECT_EQ(other.getGroupName(3, false), String("Upstairs"));
    EXPECT_TRUE(other.getGroupName(0, false).empty());

    // Read instances are linked into the cells of the regions they reach.
    ListCollision search;
    // A one-unit box at the corner of the instance placed at (600, 0, 300). Finding it needs the
    // cell links as well as the region's list, so this catches a reader that fills the lists but
    // skips the linking.
    search.setBox(Box3(600, 0, 300, 601, 1, 301));
    other.runSearch(search);
    ASSERT_EQ(search.results.size(), 1u);
    EXPECT_EQ(search.results[0]->tileId, 1);

    // What was read writes again as it reads.
    const std::vector<std::uint8_t> again = writeMap(other);
    MapManager third;
    // Reading does not restore the direction, yet writing stores the map's current one. Without
    // this copy the third map would write its own direction, and the byte comparison below would
    // fail on those floats.
    third.setLightDirection(other.getLightDirection());
    ByteReader reader2(again);
    ASSERT_TRUE(third.read(reader2.in, nullptr, 0, 200, 1000));
    EXPECT_EQ(writeMap(third), again);
}

TEST(MapFileTest, aMapWithOnlyTileZeroAndNoInstancesStoresCountsOfOneAndZero) {
    // A 512 x 256 map has two regions and no added tile, which keeps the record small enough to
    // spell out in full. It pins the exact layout and the default lighting, which a round trip
    // alone would not notice if reader and writer changed together.
    auto map = maptest::makeMap(512, 256);
    const std::vector<std::uint8_t> bytes = writeMap(*map);
    ByteBuilder expected;
    expected.cstr("<mapManager>").cstr("50");
    for (float v : {0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 0.18123662f, -0.96659535f, 0.18123662f}) expected.f32(v);
    expected.i32(0).i32(128).i32(0).i32(0).i32(128).i32(0);  // play area
    expected.u32(1).u32(0);                                  // N = 1, the empty name, no tile record
    expected.u32(0);                                         // object total
    expected.i32(0).i32(0).i32(0).i32(512).i32(256).i32(256);
    expected.u32(2);
    for (int r = 0; r < 2; ++r) mapfiletest::region(expected, {});
    expected.i32(0).i32(1024);
    // The count says 1024 but 1023 records follow, because slot 0 is not stored. Each empty group
    // takes 12 bytes: a name length of 0 and two list counts of 0.
    for (int g = 1; g < 1024; ++g) GroupBytes{}.write(expected, 50);
    EXPECT_EQ(bytes, expected.data());

    MapManager other;
    ByteReader reader(bytes);
    ASSERT_TRUE(other.read(reader.in, nullptr, 0, 200, 1000));
    EXPECT_EQ(other.getTileCount(), 1);
    ASSERT_NE(other.getTile(0), nullptr);
    EXPECT_TRUE(other.isEmptyTile(0));
}

TEST(MapFileTest, aWrongTagOrVersionIsRefusedAndLeavesTheMapUntouched) {
    // Versions just outside 1 to 50, tags that differ only in letter case, and the tag of another
    // record type. The header is checked before the map changes, so tiles, regions, instances and
    // groups must all survive the refusal.
    const struct {
        const char* tag;
        std::int32_t version;
    } cases[] = {
        {"<mapManager>", 51}, {"<mapManager>", 0}, {"<MapManager>", 50}, {"<mapmanager>", 20}, {"<region>", 8}};
    for (const auto& c : cases) {
        auto map = sampleMap();
        const std::vector<TileInstanceRecord> before = storedInstances(*map);
        MapBytes record;
        record.tag = c.tag;
        record.version = c.version;
        WarningCapture warnings;
        ByteReader reader(record.build());
        EXPECT_FALSE(map->read(reader.in, nullptr, 0, 200, 1000)) << c.tag << c.version;
        // A refused header also marks the stream as failed, so a caller that reads on from the
        // same stream notices the refusal too.
        EXPECT_TRUE(reader.in.failed());
        EXPECT_EQ(warnings.count(), 1u);
        EXPECT_TRUE(warnings.contains("map/map_file(38): warning: Unknown tile file type"));
        EXPECT_EQ(map->getTileCount(), 3);
        EXPECT_EQ(map->regions().size(), 6u);
        EXPECT_EQ(storedInstances(*map), before);
        EXPECT_EQ(map->autoGroups().size(), 3u);
    }
}

TEST(MapFileTest, aRegionCountThatDiffersFromTheGridFailsWithoutAWarning) {
    MapBytes record;
    record.names = {"", "tiles/a.til"};
    record.tiles = {TileBytes{}};
    record.regions = {{}, {}, {}, {}};
    // The default bounds of 512 x 512 make a grid of 2 x 2 = 4 regions, so an announced count of 3
    // contradicts them even though four region records follow.
    record.regionCount = 3;
    auto map = sampleMap();
    WarningCapture warnings;
    ByteReader reader(record.build());
    EXPECT_FALSE(map->read(reader.in, nullptr, 0, 200, 1000));
    // The bytes themselves were readable, so the stream stays good and only the return value
    // reports the failure. Callers cannot rely on the stream state alone.
    EXPECT_TRUE(reader.in.good());
    EXPECT_EQ(warnings.count(), 0u);
    EXPECT_EQ(map->getTileCount(), 2) << "the tiles are already replaced";
    // The failure comes after the tile table was replaced, so the map is left with the new tiles
    // and no regions. Position lookups must then give null and not reach into a missing grid.
    EXPECT_TRUE(map->regions().empty());
    EXPECT_EQ(map->getRegionAt(10, 10), nullptr);
    // The map can be read again.
    record.regionCount = -1;
    ByteReader again(record.build());
    EXPECT_TRUE(map->read(again.in, nullptr, 0, 200, 1000));
    EXPECT_EQ(map->regions().size(), 4u);
}

TEST(MapFileTest, boundsThatDoNotStartAtZeroKeepTheirGridSoInstancesLandInTheirRegions) {
    auto map = std::make_unique<MapManager>();
    // The grid snaps outward to multiples of 256: a start of 300 goes down to 256 and an end of
    // 812 up to 1024. That is three regions along each axis, nine in total.
    map->createGrid(Box3(300, 0, 300, 812, 0, 812));
    map->addLoadedTile(String("tiles/a.til"), maptest::makeTile(6, 4, 6));
    map->placeTile(maptest::placementSource(1, Integer3(700, 0, 400)), Integer3(), false);
    ASSERT_EQ(map->regions().size(), 9u);

    MapManager other;
    ByteReader reader(writeMap(*map));
    ASSERT_TRUE(other.read(reader.in, nullptr, 0, 200, 1000));
    EXPECT_EQ(other.getBounds(), Box3(300, 0, 300, 812, 256, 812));
    // The bounds keep their start of 300 while the first region starts at 256. Taking the bounds'
    // start as the region origin would shift the region borders and put instances in the wrong
    // region.
    EXPECT_EQ(other.regions().front()->originX(), 256);
    const MapRegion* owner = other.getRegionAt(700, 400);
    ASSERT_NE(owner, nullptr);
    ASSERT_EQ(owner->tiles().size(), 1u);
    ListCollision search;
    search.setBox(Box3(700, 0, 400, 701, 1, 401));
    other.runSearch(search);
    // Compares pointers, so the object found through the cells must be the very one the region
    // lists, not an equal copy.
    EXPECT_EQ(search.results, std::vector<MapObjectCore*>{owner->tiles().front()});
}

TEST(MapFileTest, progressIsScaledForVersion50AndCountsInstancesForOlderVersions) {
    MapBytes record;
    record.names = {"", "tiles/a.til"};
    record.tiles = {TileBytes{}};
    InstanceBytes one;
    // Moved to x 300, so it belongs to the second region. The four regions then hold 3, 1, 0 and 0
    // instances.
    InstanceBytes far = one;
    far.x = 300;
    far.x1 = 306;
    record.regions = {{one, one, one}, {far}, {}, {}};
    record.objectTotal = 4;

    RecordingStatus status;
    MapManager map;
    ByteReader reader(record.build());
    ASSERT_TRUE(map.read(reader.in, &status, 100, 200, 1000));
    // Progress is reported after each region as start + span * done / total. With start 100, span
    // 200 and 4 objects, the first region gives 100 + 200 * 3 / 4 = 250 and the second 300; the
    // empty regions repeat 300.
    const std::vector<std::pair<std::int32_t, std::int32_t>> scaled{{250, 1000}, {300, 1000}, {300, 1000}, {300, 1000}};
    EXPECT_EQ(status.progress, scaled);

    record.version = 49;
    RecordingStatus old;
    ByteReader reader49(record.build());
    ASSERT_TRUE(map.read(reader49.in, &old, 100, 200, 1000));
    // Version 49 stores the same fields but reports the raw running count against the object
    // total, ignoring the start, span and maximum passed in.
    const std::vector<std::pair<std::int32_t, std::int32_t>> counted{{3, 4}, {4, 4}, {4, 4}, {4, 4}};
    EXPECT_EQ(old.progress, counted);

    // An object total of 0 reports the whole span.
    record.version = 50;
    // A total of 0 would be a division by zero in the scaling, so the first report already has to
    // be 100 + 200 = 300.
    record.objectTotal = 0;
    RecordingStatus none;
    ByteReader reader0(record.build());
    ASSERT_TRUE(map.read(reader0.in, &none, 100, 200, 1000));
    EXPECT_EQ(none.progress.front(), std::make_pair(300, 1000));

    RecordingStatus writing;
    writeMap(map, nullptr, &writing);
    EXPECT_EQ(writing.texts, std::vector<std::string>{"Writing..."});
    // The total used here comes from the map's own four instances, not from the 0 in the record it
    // was read from: 0 + 200 * 3 / 4 = 150 after the first region, then 200.
    const std::vector<std::pair<std::int32_t, std::int32_t>> written{
        {150, 1000}, {200, 1000}, {200, 1000}, {200, 1000}};
    EXPECT_EQ(writing.progress, written);
}

/// Old records: the fields each version has, and the tiles of versions 1 to
/// 11 loaded from their own files.
class MapFileOldVersionTest : public ::testing::Test {
protected:
    void SetUp() override {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(folder.path().c_str()));
        // The file's tile is 2 high while the default TileBytes record is 1 high. That difference
        // lets the tests tell whether a tile came from its file or from the map record.
        Tile onDisk(TileSize{6, 2, 6}, Point(1, 2), Point(3, 4), 2);
        folder.write("tiles/a.til", mapfiletest::tileFile(onDisk));
    }
    void TearDown() override { fileManager().resetForTests(); }

    /// The groups chunk a version stores, with auto groups named "a".
    static ByteBuilder groupsFor(std::int32_t version) {
        ByteBuilder b;
        if (version < 7) return b;
        if (version >= 17)
            return mapfiletest::currentGroups({{"Defualt Group", {}, {}}, {"g1", {}, {}}}, 2, {{"m1", {}, {}}},
                                              version);
        // The highest index of the fixed tables, which grew after version 13. Versions 7 to 13
        // store 512 auto group names and version 14 stores 1024, both without a count in front.
        const int slots = version <= 13 ? 511 : 1023;
        if (version >= 15) {
            // In versions 15 and 16 the stored number is the last index, not the count, so a 1 is
            // followed by two records.
            b.i32(1);
            for (int i = 0; i < 2; ++i) GroupBytes{"a", {}, {}}.write(b, version);
        } else {
            for (int i = 0; i <= slots; ++i) GroupBytes{"a", {}, {}}.write(b, version);
        }
        if (version >= 10) {
            // Manual names are stored from version 10 on and start at index 1: 510 records for 511
            // slots, or 1022 for 1023. Versions 7 to 9 store none, though their manual table still
            // gets 511 slots.
            for (int i = 1; i < slots; ++i) GroupBytes{"m", {}, {}}.write(b, version);
        }
        return b;
    }

    testsupport::TempDir folder;
};

TEST_F(MapFileOldVersionTest, eachVersionReadsTheFieldsItHas) {
    // The expected table sizes are not simply the record counts. Versions 1 and 6 have no groups
    // chunk and keep a manual table of 1024, and the fixed auto tables of versions 7 to 14 end up
    // one slot larger than the 512 or 1024 names stored.
    const struct {
        std::int32_t version;
        std::size_t autoGroups;
        std::size_t manualGroups;
    } cases[] = {{1, 0, 1024},  {6, 0, 1024},  {7, 513, 511}, {11, 513, 511}, {12, 513, 511}, {14, 1025, 1023},
                 {15, 2, 1023}, {16, 2, 1023}, {17, 2, 2},    {18, 2, 2},     {49, 2, 2}};
    for (const auto& c : cases) {
        MapBytes record;
        record.version = c.version;
        record.names = {"", "tiles/a.til"};
        record.tiles = {TileBytes{}};  // stored from version 12: 6 x 1 x 6
        // Lies at x 300, z 300, the second column and second row of the 2 x 2 grid, which is index
        // 3 in the list of regions.
        InstanceBytes inRegion3;
        inRegion3.x = 300;
        inRegion3.z = 300;
        inRegion3.x1 = 306;
        inRegion3.z1 = 306;
        record.regions = {{InstanceBytes{}}, {}, {}, {inRegion3}};
        record.objectTotal = 2;
        record.groups = groupsFor(c.version);

        MapManager map;
        RecordingStatus status;
        ByteReader reader(record.build());
        ASSERT_TRUE(map.read(reader.in, &status, 0, 200, 1000)) << c.version;
        // The most telling check for a version: one field read too many or too few leaves the
        // position off the end of the record.
        EXPECT_EQ(reader.left(), 0) << c.version;

        const bool colours = c.version >= 12;
        EXPECT_EQ(map.getAmbientColor().r, colours ? 0.25f : 0.5f) << c.version;
        EXPECT_EQ(map.getLightColor().g, colours ? 0.5f : 1.0f) << c.version;
        // The default direction is expected for each version, including those from 12 on that
        // store (0, -1, 0), because the stored direction is read past and not applied.
        EXPECT_EQ(map.getLightDirection().y, -0.96659535f) << c.version;
        EXPECT_EQ(map.getPlayArea()[2], c.version >= 18 ? 250.0f : 0.0f) << c.version;
        const Tile* tile = map.getTile(1);
        ASSERT_NE(tile, nullptr) << c.version;
        EXPECT_EQ(tile->size.y, c.version >= 12 ? 1 : 2) << "from the record or from the tile's file";
        EXPECT_EQ(map.getRegionAt(300, 300)->tiles().size(), 1u) << c.version;
        // The object total is stored from version 16. Before that the reader has no total and
        // reports against 1, so the two instances end as 2 of 1.
        EXPECT_EQ(status.progress.back(), std::make_pair(2, c.version >= 16 ? 2 : 1)) << c.version;
        EXPECT_EQ(map.autoGroups().size(), c.autoGroups) << c.version;
        EXPECT_EQ(map.manualGroups().size(), c.manualGroups) << c.version;
    }
}

TEST_F(MapFileOldVersionTest, aFirstVersionMapPlacesItsOldInstancesAndDropsThoseOfEmptyTiles) {
    // Region version 2 stores offsets from the region origin and the size.
    ByteBuilder b;
    // Written by hand because MapBytes gives all regions one version, while this record mixes
    // versions 8 and 2. In map version 1 the names follow the header directly, with no lighting,
    // play area, tile records or object total.
    mapfiletest::header(b, "<mapManager>", 1);
    b.u32(3);
    for (const char* n : {"", "tiles/a.til", "tiles/missing.til"}) mapfiletest::string(b, n);
    for (int v : {0, 0, 0, 512, 256, 256}) b.i32(v);
    b.u32(2);
    mapfiletest::header(b, "<region>", 8);
    b.u32(0);
    mapfiletest::header(b, "<region>", 2);
    b.u32(2);
    // Tile 1 at offsets 10, 20, 30 with auto group 4 and a size of 6 x 2 x 6. The second region
    // starts at x 256, so the position becomes (266, 20, 30) and the far corner (272, 22, 36).
    b.u16(1).u8(10).u8(20).u8(30).u16(4).u8(0).u8(6).u8(2).u8(6).i32(-1).i32(-2).i32(3).i32(4);
    // Uses tile 2, whose file is missing. The instance must be read in full to keep the stream in
    // step, and then dropped, which leaves one instance in the region.
    b.u16(2).u8(40).u8(20).u8(30).u16(0).u8(0).u8(6).u8(2).u8(6).i32(0).i32(0).i32(1).i32(1);

    MapManager map;
    ByteReader reader(b);
    ASSERT_TRUE(map.read(reader.in, nullptr, 0, 200, 1000));
    EXPECT_EQ(map.getTile(1)->size, (TileSize{6, 2, 6}));
    EXPECT_EQ(map.getTile(2)->size, (TileSize{0, 0, 0})) << "a missing file leaves an empty tile";
    const MapRegion* second = map.getRegion(1, 0);
    ASSERT_EQ(second->tiles().size(), 1u);
    EXPECT_EQ(second->tiles()[0]->position, Integer3(266, 20, 30));
    EXPECT_EQ(second->tiles()[0]->farCorner, Integer3(272, 22, 36));
    EXPECT_EQ(second->tiles()[0]->autoGroup, 4);
    EXPECT_TRUE(map.autoGroups().empty());
}

TEST_F(MapFileOldVersionTest, readBodyTakesAHeaderTheCallerBuilt) {
    MapBytes record;
    record.version = 11;
    record.names = {"", "tiles/a.til"};
    record.regions = {{}, {}, {}, {}};
    record.groups = groupsFor(11);
    const std::vector<std::uint8_t> bytes = record.build().data();
    ByteBuilder headerBytes;
    mapfiletest::header(headerBytes, "<mapManager>", 11);
    MapManager map;
    ByteReader reader(
        std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(headerBytes.size()), bytes.end()));
    EXPECT_TRUE(map.readBody(StreamHeader(String("<mapManager>"), 11), reader.in, nullptr, 11));
    EXPECT_EQ(map.regions().size(), 4u);
    EXPECT_EQ(map.getTile(1)->size.y, 2);
}

TEST(MapFileTest, damagedRecordsFailWithoutHarm) {
    MapBytes good;
    good.names = {"", "tiles/a.til"};
    good.tiles = {TileBytes{}};
    good.regions = {{InstanceBytes{}}, {}, {}, {}};
    good.objectTotal = 1;
    good.groups = mapfiletest::currentGroups({{"Defualt Group", {}, {}}}, 1024, std::vector<GroupBytes>(1023));
    const std::vector<std::uint8_t> whole = good.build().data();

    // Every cut of the record fails cleanly.
    for (std::size_t cut = 0; cut < whole.size(); cut += cut < 300 ? 1 : 97) {
        WarningCapture warnings;
        MapManager map;
        ByteReader reader(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_FALSE(map.read(reader.in, nullptr, 0, 200, 1000)) << cut;
        EXPECT_LE(warnings.count(), 1u) << cut;
        // Tile 0 has to exist even after a failed read, because other code may look it up without
        // checking how the read ended.
        EXPECT_GE(map.getTileCount(), 1) << cut;
        EXPECT_NE(map.getTile(0), nullptr) << cut;
    }

    // Reads the record into a new map and expects both the return value and the stream to report
    // failure, with the empty tile still in slot 0. The captured warnings are returned so a caller
    // can check their text.
    const auto refused = [](MapBytes record, const char* why) {
        WarningCapture warnings;
        MapManager map;
        ByteReader reader(record.build());
        EXPECT_FALSE(map.read(reader.in, nullptr, 0, 200, 1000)) << why;
        EXPECT_TRUE(reader.in.failed()) << why;
        EXPECT_NE(map.getTile(0), nullptr) << why;
        EXPECT_TRUE(map.getTileFileName(0).empty()) << why;
        return warnings.lines();
    };
    MapBytes noNames = good;
    noNames.names.clear();
    // The tile records go too, since the format has one for each name after the first. Leaving one
    // in would test a stray record and not the count of 0.
    noNames.tiles.clear();
    refused(noNames, "a tile-file count of 0");
    {
        MapManager map;
        ByteReader reader(noNames.build());
        map.read(reader.in, nullptr, 0, 200, 1000);
        EXPECT_EQ(map.getTileCount(), 1) << "only the empty tile";
    }

    MapBytes badTile = good;
    // The name table still announces a second tile, but build() now writes no record for it. The
    // wrong tag is spliced into that gap.
    badTile.tiles.clear();
    ByteBuilder wrongTile;
    mapfiletest::header(wrongTile, "<Tile>", 10);
    EXPECT_FALSE([&] {
        MapManager map;
        WarningCapture warnings;
        ByteBuilder b = badTile.build();
        // Put the wrong tag where the tile record belongs.
        const std::vector<std::uint8_t>& bytes = b.data();
        std::vector<std::uint8_t> spliced;
        // Bytes in front of the first tile record: the header (16), nine lighting floats (36), the
        // play area (24), the name count (4), the empty name's length (4), and the length (4) and
        // 11 characters of "tiles/a.til". That makes 99; changing the names or the version means
        // updating this sum.
        const std::size_t names = 16 + 36 + 24 + 4 + 4 + 4 + 11;
        spliced.insert(spliced.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(names));
        spliced.insert(spliced.end(), wrongTile.data().begin(), wrongTile.data().end());
        spliced.insert(spliced.end(), bytes.begin() + static_cast<std::ptrdiff_t>(names), bytes.end());
        ByteReader reader(spliced);
        const bool read = map.read(reader.in, nullptr, 0, 200, 1000);
        EXPECT_TRUE(warnings.contains("map/tile"));
        return read;
    }());

    MapBytes outOfRange = good;
    // The far x bound. At 256 units per region it would ask for more than eight million columns,
    // so it has to be refused from the bounds alone, before a grid is allocated.
    outOfRange.bounds[3] = 0x7FFFFF00;
    const std::vector<std::string> lines = refused(outOfRange, "bounds beyond the grid's range");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("outside the region grid"), std::string::npos);

    MapBytes manyRegions = good;
    for (int i : {0, 1, 2}) manyRegions.bounds[i] = 0;
    // 65536 / 256 = 256 regions along each axis, and 256 * 256 = 65536. The announced count
    // therefore matches the grid and passes that check, and the failure has to come from reading
    // the first region.
    manyRegions.bounds[3] = 65536;
    manyRegions.bounds[5] = 65536;
    manyRegions.regions.clear();
    manyRegions.regionCount = 65536;
    refused(manyRegions, "65536 regions announced, none stored");
}

// ---- Loading single tiles ---------------------------------------------------

class LoadTileTest : public ::testing::Test {
protected:
    void SetUp() override {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(folder.path().c_str()));
        // The tile starts with size 1 and the files written by the tests use other sizes, so the
        // size tells whether loadTile replaced it. Its id is 1, behind the empty tile.
        id = map.addLoadedTile(String("tiles/wanted.til"), maptest::makeTile(1, 1, 1));
    }
    void TearDown() override { fileManager().resetForTests(); }

    void writeTile(const std::string& name, std::uint8_t size) {
        folder.write(name, mapfiletest::tileFile(*maptest::makeTile(size, size, size)));
    }
    // Writes a tile file with a valid tag and version that ends after the first size byte, so
    // opening it and reading its header succeed and the failure comes from the body.
    void writeCorrupt(const std::string& name) {
        // The length of 11 is given because the text holds zero bytes, at which a plain C string
        // would stop. The literals are kept apart on purpose: joined, "\0" followed by "10" would
        // be read as the single octal escape "\010".
        folder.write(name, std::string("<tile>\0"
                                       "10\0"
                                       "\x06",
                                       11));
    }

    testsupport::TempDir folder;
    MapManager map;
    std::uint16_t id = 0;
};

TEST_F(LoadTileTest, tileZeroAndIdsPastTheTableAreNotLoaded) {
    const Tile* zero = map.getTile(0);
    EXPECT_FALSE(map.loadTile(0));
    EXPECT_EQ(map.getTile(0), zero);
    // The table holds ids 0 and 1, so 2 is the first id past its end. The call must not grow the
    // table.
    EXPECT_FALSE(map.loadTile(2));
    EXPECT_EQ(map.getTileCount(), 2);
}

TEST_F(LoadTileTest, theTileIsReadFromItsOwnFile) {
    writeTile("tiles/wanted.til", 9);
    EXPECT_TRUE(map.loadTile(id));
    EXPECT_EQ(map.getTile(id)->size.x, 9);
    EXPECT_EQ(map.getTileFileName(id), String("tiles/wanted.til"));
}

TEST_F(LoadTileTest, aMissingOrUnreadableFileFallsBackToTheSpecialTiles) {
    const struct {
        bool wantedCorrupt;  // else missing
        bool noTile;         // "tiles/SPECIAL_no_tile.til" exists
        bool corruptTile;    // "tiles/SPECIAL_corrupt_tile.til" exists
        bool loaded;
        const char* name;
        std::uint8_t size;
        const char* warning;
    } cases[] = {
        {false, true, true, true, "tiles/SPECIAL_no_tile.til", 2, nullptr},
        {true, true, true, true, "tiles/SPECIAL_corrupt_tile.til", 3, nullptr},
        {false, false, true, false, "tiles/SPECIAL_no_tile.til", 0,
         "map/map_file(197): warning: Tile file could not be opened"},
        {true, true, false, false, "tiles/SPECIAL_corrupt_tile.til", 0,
         "map/map_file(219): warning: Tile file could not be opened"},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder and a reset file manager, so files from an earlier case
        // cannot be found in a later one.
        fileManager().resetForTests();
        testsupport::TempDir here;
        fileManager().setSearchPath(String(here.path().c_str()));
        MapManager fresh;
        const std::uint16_t t = fresh.addLoadedTile(String("tiles/wanted.til"), maptest::makeTile(1, 1, 1));
        if (c.wantedCorrupt)
            here.write("tiles/wanted.til", std::string("<tile>\0"
                                                       "10\0"
                                                       "\x06",
                                                       11));
        if (c.noTile) here.write("tiles/SPECIAL_no_tile.til", mapfiletest::tileFile(*maptest::makeTile(2, 2, 2)));
        if (c.corruptTile) {
            here.write("tiles/SPECIAL_corrupt_tile.til", mapfiletest::tileFile(*maptest::makeTile(3, 3, 3)));
        }
        WarningCapture warnings;
        EXPECT_EQ(fresh.loadTile(t), c.loaded) << c.name;
        // The entry takes the fallback's name even when the fallback cannot be loaded either, so
        // the wanted name is gone from the table in all four cases.
        EXPECT_EQ(fresh.getTileFileName(t), String(c.name));
        if (c.loaded) {
            ASSERT_NE(fresh.getTile(t), nullptr);
            EXPECT_EQ(fresh.getTile(t)->size.x, c.size);
        } else {
            EXPECT_EQ(fresh.getTile(t), nullptr);
        }
        if (c.warning != nullptr) {
            EXPECT_TRUE(warnings.contains(c.warning)) << c.name;
        } else {
            // Only the tile file warnings are ruled out here. Reading the damaged wanted file may
            // warn on its own account, so a count of zero would be too strict.
            EXPECT_FALSE(warnings.contains("Tile file could not")) << c.name;
        }
    }
}

TEST_F(LoadTileTest, aDamagedCorruptTileFallbackLoadsNothing) {
    writeCorrupt("tiles/wanted.til");
    // The fallback opens but cannot be read, which gives a different warning from a missing one.
    // No further fallback is tried, and the tile the entry held before is dropped, leaving null.
    writeCorrupt("tiles/SPECIAL_corrupt_tile.til");
    WarningCapture warnings;
    EXPECT_FALSE(map.loadTile(id));
    EXPECT_EQ(map.getTile(id), nullptr);
    EXPECT_TRUE(warnings.contains("Tile file could not be read"));
}

TEST_F(LoadTileTest, aMapSavedAfterAFallbackNamesTheFallbackTile) {
    writeTile("tiles/SPECIAL_no_tile.til", 4);
    map.createGrid(Box3(0, 0, 0, 256, 0, 256));
    // An entry with a name but no tile object, and no such file on disk. The test never calls
    // loadTile itself; writing and reading the map must be enough to produce the fallback's name
    // and its size of 4.
    map.addLoadedTile(String("tiles/gone.til"), Ref<Tile>());
    ByteReader reader(writeMap(map));
    MapManager other;
    ASSERT_TRUE(other.read(reader.in, nullptr, 0, 200, 1000));
    EXPECT_EQ(other.getTileFileName(1), String("tiles/SPECIAL_no_tile.til"));
    EXPECT_EQ(other.getTile(1)->size.x, 4);
}

}  // namespace
