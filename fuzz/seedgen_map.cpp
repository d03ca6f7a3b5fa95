// Writes seed inputs for fuzz_map into the folder given: version 50 maps
// written by the map itself, hand-built records of older versions with their
// older group chunks and instance forms, and damaged copies (cut records,
// counts beyond the bytes, a region count off by one, bounds off the grid).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/map/MapManager.h"
#include "engine/map/Tile.h"
#include "engine/map/tests/MapFileBytes.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "fuzz/SeedWriter.h"

using mapfiletest::ByteBuilder;
using mapfiletest::GroupBytes;
using mapfiletest::InstanceBytes;
using mapfiletest::MapBytes;
using mapfiletest::TileBytes;
using seedwriter::Seed;

namespace {

// Builds map files in two ways and collects them as named seeds. In writtenMap and emptyMap a live
// MapManager is filled and writes itself out, while oldRecord fills a MapBytes by hand for a
// chosen version and its build result is turned into a string here. Damaged seeds come from
// cutting the written bytes or from changing fields of a version 50 record before it is built. The
// list is passed to writeSeeds once, at the end.
std::string text(const ByteBuilder& b) { return b.str(); }

std::string written(MapManager& map) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    map.write(out, nullptr, 0, 200, 1000);
    // The explicit length keeps NUL bytes inside the binary record, where a plain C string would
    // end.
    return std::string(file->text().c_str(), file->text().length());
}

MapObjectCore source(std::uint16_t tileId, Integer3 at) {
    MapObjectCore s;
    s.tileId = tileId;
    s.position = at;
    return s;
}

/// A small map with two tiles, instances in three regions and both group tables.
std::string writtenMap() {
    MapManager map;
    map.createGrid(Box3(0, 0, 0, 768, 0, 512));
    map.setPlayArea(Box3(16, 0, 16, 700, 0, 500));
    auto floor = makeRef<Tile>(TileSize{6, 1, 6}, Point(12, 3), Point(24, 14), std::uint8_t{1});
    floor->kind = 1;
    auto wall = makeRef<Tile>(TileSize{2, 40, 8}, Point(4, 80), Point(8, 90), std::uint8_t{0});
    // The ids returned here go into the instances through source, so both tiles must be added
    // before anything is placed.
    const std::uint16_t a = map.addLoadedTile(String("tiles/floor.til"), floor);
    const std::uint16_t b = map.addLoadedTile(String("tiles/wall.til"), wall);
    map.placeTile(source(a, Integer3(10, 128, 10)), Integer3(), false);
    map.placeTile(source(b, Integer3(252, 128, 10)), Integer3(), false);
    map.placeTile(source(a, Integer3(600, 0, 300)), Integer3(), false);
    // The table must be resized before entries 0 to 2 are touched below. Entry 1 lists its own
    // index among its groupsAbove.
    map.autoGroups().resize(3);
    map.autoGroups()[0].name = String("Defualt Group");
    map.autoGroups()[1].name = String("g1");
    map.autoGroups()[1].groupsAbove = {2, 1};
    map.autoGroups()[2].secondList = {4};
    map.setGroupName(5, String("Upstairs"), false);
    // The bytes are taken before freeContents runs, so that the record still holds the map's
    // contents.
    std::string bytes = written(map);
    map.freeContents();
    return bytes;
}

std::string emptyMap() {
    MapManager map;
    map.createGrid(Box3(0, 0, 0, 256, 0, 256));
    std::string bytes = written(map);
    map.freeContents();
    return bytes;
}

/// A record of the version with the group chunk that version stores (small
/// tables for the versions that carry a count).
MapBytes oldRecord(std::int32_t version) {
    MapBytes r;
    r.version = version;
    r.names = {"", "tiles/a.til"};
    r.tiles = {TileBytes{}};
    // This total matches the regions below: one default instance in the first, far in the second
    // and none in the other two.
    r.objectTotal = 2;
    InstanceBytes far;
    far.x = 300;
    far.x1 = 306;
    far.autoGroup = 1;
    r.regions = {{InstanceBytes{}}, {far}, {}, {}};
    // The newest versions are tested first, so each later branch sees only what the earlier ones
    // left. Below version 7 no group bytes are added.
    if (version >= 17) {
        r.groups =
            mapfiletest::currentGroups({{"Defualt Group", {}, {}}, {"g1", {1}, {}}}, 3, {{"m1", {}, {}}, {}}, version);
    } else if (version >= 15) {
        r.groups.i32(1);
        GroupBytes{"", {}, {}}.write(r.groups, version);
        GroupBytes{"g1", {0}, {7}}.write(r.groups, version);
        // Running from 1 to 1022, this adds 1022 blank groups after the two named or listed ones.
        for (int i = 1; i < 1023; ++i) GroupBytes{}.write(r.groups, version);
    } else if (version >= 7) {
        // Only versions 7 to 14 get here, so 1023 applies to version 14 alone. The first loop
        // includes its end and the second starts at 1 and stops short of it. Version 9 thus gets
        // 512 groups, version 11 gets 512 + 510 = 1022, and version 14 gets 1024 + 1022 = 2046.
        const int slots = version <= 13 ? 511 : 1023;
        for (int i = 0; i <= slots; ++i) GroupBytes{}.write(r.groups, version);
        if (version >= 10) {
            for (int i = 1; i < slots; ++i) GroupBytes{}.write(r.groups, version);
        }
    }
    return r;
}

// A keep beyond the end gives the whole string.
std::string cut(const std::string& bytes, std::size_t keep) { return bytes.substr(0, std::min(keep, bytes.size())); }

bool writeAll(const std::string& folder) {
    const std::string current = writtenMap();
    std::vector<Seed> seeds{
        {"written", current},
        {"empty", emptyMap()},
        {"v49", text(oldRecord(49).build())},
        {"v17", text(oldRecord(17).build())},
        {"v15", text(oldRecord(15).build())},
        {"v14", text(oldRecord(14).build())},
        {"v9_groups_with_lists", text(oldRecord(9).build())},
        {"v7_group_names", text(oldRecord(7).build())},
        {"v11_tile_files", text(oldRecord(11).build())},
        {"v6_no_groups", text(oldRecord(6).build())},
        {"v1", text(oldRecord(1).build())},
        {"cut_header", cut(current, 10)},
        {"cut_tiles", cut(current, 120)},
        {"cut_regions", cut(current, current.size() / 2)},
        {"cut_groups", cut(current, current.size() - 5)},
    };

    // Old instance forms.
    for (std::int32_t regionVersion : {1, 2, 3, 5, 7}) {
        MapBytes r = oldRecord(18);
        r.regionVersion = regionVersion;
        // Taking front is valid because oldRecord puts one instance in this region. It moves from
        // 300..306 to 10..16, still six wide.
        r.regions[1].front().x = 10;
        r.regions[1].front().x1 = 16;
        seeds.push_back({regionVersion == 1   ? "region_v1"
                         : regionVersion == 2 ? "region_v2"
                         : regionVersion == 3 ? "region_v3"
                         : regionVersion == 5 ? "region_v5"
                                              : "region_v7",
                         text(r.build())});
    }

    MapBytes mismatch = oldRecord(50);
    // Four region lists remain, so the stored count is one short.
    mismatch.regionCount = 3;
    seeds.push_back({"region_count_mismatch", text(mismatch.build())});

    MapBytes hugeCounts = oldRecord(50);
    hugeCounts.names.assign(3, "x");
    hugeCounts.tiles.clear();
    seeds.push_back({"names_without_tiles", text(hugeCounts.build())});

    MapBytes offGrid = oldRecord(50);
    // Both axes run from 300 to 812. In steps of 256 that touches columns 1, 2 and 3, hence the
    // nine empty region lists below.
    offGrid.bounds[0] = 300;
    offGrid.bounds[2] = 300;
    offGrid.bounds[3] = 812;
    offGrid.bounds[5] = 812;
    offGrid.regions.assign(9, {});
    seeds.push_back({"bounds_not_at_zero", text(offGrid.build())});

    MapBytes beyond = oldRecord(50);
    // This is 255 below the largest signed 32-bit value, while the record keeps its four regions.
    beyond.bounds[3] = 0x7FFFFF00;
    seeds.push_back({"bounds_off_grid", text(beyond.build())});

    MapBytes cycle = oldRecord(50);
    // Each group can be reached again from itself, for example 0 to 1 to 0, and the last one lists
    // group 1 twice.
    cycle.groups = mapfiletest::currentGroups({{"a", {1, 2}, {}}, {"b", {2, 0}, {}}, {"c", {0, 1, 1}, {}}}, 1, {});
    seeds.push_back({"group_cycle", text(cycle.build())});

    ByteBuilder zeroNames;
    mapfiletest::header(zeroNames, "<mapManager>", 50);
    zeroNames.fill(60, 0).u32(0).u32(0);
    seeds.push_back({"zero_names", text(zeroNames)});

    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
