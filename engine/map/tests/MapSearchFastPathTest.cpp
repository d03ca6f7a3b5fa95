// The searches' quick walks against the plain one: the cells' packed boxes
// (box and line kinds) and the entity walk (sphere kind) must hand back the
// same hits in the same order as a walk that tests every object of every
// cell. The plain walk is the same kind with its quick-walk switch cleared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "engine/filemanager/FileManager.h"
#include "engine/map/MapCellBox.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapRegion.h"
#include "engine/map/MapSearch.h"
#include "engine/map/TileFlags.h"
#include "engine/map/tests/MapFileBytes.h"
#include "engine/map/tests/MapGen.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/map/tests/RandomPick.h"
#include "tests/support/TempDir.h"

namespace {

using Random = std::mt19937;

using maptest::pick;

template <typename Kind>
struct Plain : Kind {
    Plain() {
        this->onlyHitsOverlapping = 0;
        this->testsEntitiesOnly = 0;
    }
};

/// A generated map with odd tiles added: windows, ethereal and trellis
/// flags, reversed boxes, boxes far beyond the packed range.
struct Scene {
    Scene() {
        mapgen::Options options;
        options.regionsPerSide = 3;
        options.tiles = 2500;
        options.entities = 200;
        generated = mapgen::generate(options);
        Random random(17);
        const std::int32_t side = generated.side();
        constexpr std::int32_t big = std::numeric_limits<std::int32_t>::max();
        for (int i = 0; i < 300; ++i) {
            const std::int32_t x = pick(random, 0, side - 1);
            const std::int32_t z = pick(random, 0, side - 1);
            const std::int32_t y = pick(random, -40, 80);
            const std::uint16_t flags = static_cast<std::uint16_t>((pick(random, 0, 3) == 0 ? TileFlag::kWindow : 0) |
                                                                   (pick(random, 0, 5) == 0 ? TileFlag::kEthereal : 0) |
                                                                   (pick(random, 0, 5) == 0 ? TileFlag::kTrellis : 0));
            Integer3 q(x + pick(random, -3, 20), y + pick(random, -10, 40), z + pick(random, -3, 20));
            if (i % 25 == 0) q = Integer3(big - pick(random, 0, 2), big, x + 20000);  // beyond the packed range
            maptest::placeTile(*generated.map, 9, Integer3(x, y, z), q, flags);
        }
    }

    mapgen::GeneratedMap generated;
};

Box3 randomBox(Random& random, std::int32_t side) {
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    if (pick(random, 0, 30) == 0) return Box3(lo, lo, lo, hi, hi, hi).ordered();
    const std::int32_t x = pick(random, -100, side + 50);
    const std::int32_t z = pick(random, -100, side + 50);
    const std::int32_t y = pick(random, -30, 70);
    return Box3(x, y, z, x + pick(random, 0, 120), y + pick(random, 0, 60), z + pick(random, 0, 120));
}

template <typename Kind, typename Setup>
void expectSameList(MapManager& map, Setup&& setup, const char* what) {
    Kind quick;
    Plain<Kind> plain;
    setup(quick);
    setup(plain);
    map.runSearch(quick);
    map.runSearch(plain);
    ASSERT_EQ(quick.results, plain.results) << what;
}

/// Every box and line kind, quick and plain, over the box (and the line
/// between its corners); round picks the kinds' switches.
void expectQuickAsPlain(MapManager& map, Random& random, const Box3& box, int round, std::uint8_t ethereal,
                        std::uint8_t trellis) {
    expectSameList<ListCollision>(
        map,
        [&](ListCollision& s) {
            s.setBox(box);
            s.includeEthereal = ethereal;
            s.includeTrellis = trellis;
            s.entitiesOnly = static_cast<std::uint8_t>(round % 3 == 0);
        },
        "list");
    expectSameList<FlagSearch>(
        map,
        [&](FlagSearch& s) {
            s.setBox(box);
            s.includeEthereal = ethereal;
            s.wantedFlags = TileFlag::kWindow | TileFlag::kTrellis;
        },
        "flags");
    const float radius = static_cast<float>(pick(random, 0, 40));
    expectSameList<SphereSearch>(
        map,
        [&](SphereSearch& s) {
            s.setBox(box);
            s.centre = Vector3(static_cast<float>(box.x0) * 0.25f, 2.0f, static_cast<float>(box.z0) * 0.25f);
            s.radius = radius;
        },
        "sphere");

    TouchSearch touch;
    Plain<TouchSearch> plainTouch;
    for (TouchSearch* s : {&touch, static_cast<TouchSearch*>(&plainTouch)}) {
        s->setBox(box);
        s->includeEntities = static_cast<std::uint8_t>(round % 2);
        s->wholeWindows = static_cast<std::uint8_t>(round % 5 == 0);
        s->includeEthereal = ethereal;
        map.runSearch(*s);
    }
    ASSERT_EQ(touch.result, plainTouch.result);

    CheckIntersect check;
    Plain<CheckIntersect> plainCheck;
    for (CheckIntersect* s : {&check, static_cast<CheckIntersect*>(&plainCheck)}) {
        s->setBox(box);
        s->includeEthereal = s->includeTrellis = 1;
        map.runSearch(*s);
    }
    ASSERT_EQ(check.count, plainCheck.count);

    // A line from one corner of the box to the other, either way round;
    // sometimes with the box set by hand as the shadow rays do.
    const Box3 segment = round % 2 == 0 ? box : Box3(box.x1, box.y1, box.z1, box.x0, box.y0, box.z0);
    LineSearch line;
    Plain<LineSearch> plainLine;
    for (LineSearch* s : {&line, static_cast<LineSearch*>(&plainLine)}) {
        s->setSegment(segment);
        if (round % 3 == 0) s->box = Box3(box.x0 + 1, box.y0, box.z0 + 1, box.x1, box.y1, box.z1).ordered();
        s->stopAtEntities = static_cast<std::uint8_t>(round % 4 == 0);
        s->includeEthereal = ethereal;
        map.runSearch(*s);
    }
    ASSERT_EQ(line.result, plainLine.result);
}

TEST(MapSearchFastPathTest, packedBoxesAndTheEntityWalkFindWhatThePlainWalkFinds) {
    Scene scene;
    MapManager& map = *scene.generated.map;
    const std::int32_t side = scene.generated.side();
    Random random(99);
    for (int round = 0; round < 1500; ++round) {
        // Entities move now and then, so cells fill, move and are rebuilt.
        for (int m = 0; m < 8; ++m) {
            auto& e = *scene.generated.entities[static_cast<std::size_t>(pick(random, 0, 199))];
            scene.generated.moveEntity(
                e, Integer3(pick(random, 0, side - 8), pick(random, 0, 30), pick(random, 0, side - 8)));
        }
        const Box3 box = randomBox(random, side);
        const std::uint8_t ethereal = static_cast<std::uint8_t>(pick(random, 0, 1));
        const std::uint8_t trellis = static_cast<std::uint8_t>(pick(random, 0, 1));
        SCOPED_TRACE(testing::Message() << "round " << round);

        expectQuickAsPlain(map, random, box, round, ethereal, trellis);
        if (HasFatalFailure()) return;
    }
}

// Boxes over one to a few cells take a one-pass walk of their own: the
// path search's and the movers' boxes. Crowds make cells with many entities.
TEST(MapSearchFastPathTest, smallBoxesFindWhatThePlainWalkFinds) {
    Scene scene;
    MapManager& map = *scene.generated.map;
    const std::int32_t side = scene.generated.side();
    Random random(41);
    for (int round = 0; round < 1500; ++round) {
        const std::int32_t cx = pick(random, -8, side);
        const std::int32_t cz = pick(random, -8, side);
        for (int m = 0; m < 4; ++m) {
            auto& e = *scene.generated.entities[static_cast<std::size_t>(pick(random, 0, 199))];
            scene.generated.moveEntity(e,
                                       Integer3(std::clamp(cx + pick(random, -6, 6), 0, side - 8), pick(random, 0, 30),
                                                std::clamp(cz + pick(random, -6, 6), 0, side - 8)));
        }
        // Within a cell, across cell and region edges, and now and then empty.
        const std::int32_t x = cx + pick(random, -2, 2);
        const std::int32_t z = cz + pick(random, -2, 2);
        const std::int32_t y = pick(random, -30, 70);
        const Box3 box(x, y, z, x + pick(random, 0, 20), y + pick(random, 0, 40), z + pick(random, 0, 20));
        const std::uint8_t ethereal = static_cast<std::uint8_t>(pick(random, 0, 1));
        const std::uint8_t trellis = static_cast<std::uint8_t>(pick(random, 0, 1));
        SCOPED_TRACE(testing::Message() << "round " << round);

        expectQuickAsPlain(map, random, box, round, ethereal, trellis);
        if (HasFatalFailure()) return;
    }
}

TEST(MapSearchFastPathTest, aSmallBoxOverARegionThatNeverHeldAnythingFindsNothing) {
    // The region's packed arrays never had storage: the walk reads ahead of
    // no cell (a clang sanitized build saw it step past a null array).
    MapManager map;
    map.createGrid(Box3(0, 0, 0, MapRegion::kSize, 256, MapRegion::kSize));
    for (const Box3& box : {Box3(10, 0, 10, 14, 8, 14), Box3(0, 0, 0, 1, 1, 1), Box3(60, -8, 60, 70, 8, 70)}) {
        ListCollision search;
        search.includeEthereal = 1;
        search.setBox(box);
        map.runSearch(search);
        EXPECT_TRUE(search.isEmpty());
    }
    map.freeContents();
}

// ---- Flag changes: the cells' packed flags follow every path that changes them -----------

/// The search flags and a few others, in random combinations.
std::uint16_t randomFlags(Random& random) {
    constexpr std::uint16_t bits[] = {TileFlag::kEthereal, TileFlag::kWindow, TileFlag::kTrellis,
                                      TileFlag::kOutsideArea, TileFlag::kExit};
    std::uint16_t flags = 0;
    for (std::uint16_t bit : bits) {
        if (pick(random, 0, 2) == 0) flags |= bit;
    }
    return flags;
}

/// A box around the object (sometimes just its top or a sliver), so the
/// changed object is among what the searches meet.
Box3 boxAround(Random& random, const MapObjectCore& object) {
    const auto at = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    const Integer3& p = object.position;
    const Integer3& q = object.farCorner;
    const std::int64_t y = pick(random, 0, 1) != 0 ? p.y : std::int64_t{q.y} - 1;
    return Box3(at(std::int64_t{p.x} - pick(random, 0, 20)), at(y - pick(random, 0, 3)),
                at(std::int64_t{p.z} - pick(random, 0, 20)), at(std::int64_t{q.x} + pick(random, 0, 20)),
                at(y + pick(random, 1, 4)), at(std::int64_t{q.z} + pick(random, 0, 20)))
        .ordered();
}

MapObjectCore* randomTile(MapManager& map, Random& random) {
    const auto& regions = map.regions();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto& region =
            regions[static_cast<std::size_t>(pick(random, 0, static_cast<std::int32_t>(regions.size()) - 1))];
        if (!region || region->tiles().empty()) continue;
        MapObjectCore* tile = region->tiles()[static_cast<std::size_t>(
            pick(random, 0, static_cast<std::int32_t>(region->tiles().size()) - 1))];
        if (tile != nullptr) return tile;
    }
    return nullptr;
}

TEST(MapSearchFastPathTest, packedFlagsFollowEveryFlagChange) {
    Scene scene;
    MapManager& map = *scene.generated.map;
    const std::int32_t side = scene.generated.side();
    Random random(41);
    for (int round = 0; round < 1200; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::vector<const MapObjectCore*> changed;
        switch (round % 4) {
            case 0: {  // the editor's set-flag on a selection of a few instances
                std::vector<MapObjectCore> picked;
                for (int n = pick(random, 1, 6); n > 0; --n) {
                    if (MapObjectCore* tile = randomTile(map, random)) picked.push_back(*tile);
                }
                map.selectOnlyTiles(picked);
                const std::uint16_t mask = randomFlags(random);
                map.setFlagOnSelection(mask, pick(random, 0, 1) != 0);
                for (const MapObjectCore& entry : picked) {
                    map.forEachTile([&](MapObjectCore& tile) {
                        if (tile.uniqueId == entry.uniqueId) changed.push_back(&tile);
                    });
                }
                // Put down again; nothing here shares a box with an unselected instance.
                if (pick(random, 0, 1) != 0) map.clearSelection();
                break;
            }
            case 1: {  // new flags given to one instance
                MapObjectCore* tile = randomTile(map, random);
                if (tile == nullptr) break;
                map.setTileFlags(*tile, randomFlags(random));
                changed.push_back(tile);
                break;
            }
            case 2: {  // the play area moved: instances outside it are flagged
                const std::int32_t x = pick(random, -100, side);
                const std::int32_t z = pick(random, -100, side);
                map.setPlayArea(Box3(x, 0, z, x + pick(random, 0, side), 0, z + pick(random, 0, side)));
                map.flagTilesOutsideArea();
                if (MapObjectCore* tile = randomTile(map, random)) changed.push_back(tile);
                break;
            }
            default: {  // an entity's flags changed by its owner, with no relink
                auto& e = *scene.generated.entities[static_cast<std::size_t>(pick(random, 0, 199))];
                e.flags = randomFlags(random);
                changed.push_back(&e);
                break;
            }
        }
        const std::uint8_t ethereal = static_cast<std::uint8_t>(pick(random, 0, 1));
        const std::uint8_t trellis = static_cast<std::uint8_t>(pick(random, 0, 1));
        for (const MapObjectCore* object : changed) {
            expectQuickAsPlain(map, random, boxAround(random, *object), round, ethereal, trellis);
            if (HasFatalFailure()) return;
        }
        expectQuickAsPlain(map, random, randomBox(random, side), round, ethereal, trellis);
        if (HasFatalFailure()) return;
    }
}

TEST(MapSearchFastPathTest, packedFlagsFollowARefreshFromTheTileFiles) {
    // Instances placed with flags of their own take their tiles' flags when
    // the unused tiles are purged and the rest read again from their files;
    // their boxes stay, so they keep their cells and places in them.
    fileManager().resetForTests();
    testsupport::TempDir folder;
    fileManager().setSearchPath(String(folder.path().c_str()));
    struct Kind {
        const char* name;
        std::uint8_t x, y, z;
    };
    const Kind kinds[] = {{"tiles/a.til", 6, 4, 6}, {"tiles/b.til", 1, 30, 6}, {"tiles/c.til", 6, 1, 6}};
    std::unique_ptr<MapManager> map = maptest::makeMap();
    Random random(23);
    for (int pass = 0; pass < 4; ++pass) {
        SCOPED_TRACE(testing::Message() << "pass " << pass);
        std::vector<std::uint16_t> flagsOfKind;
        for (const Kind& kind : kinds) {
            Ref<Tile> tile = maptest::makeTile(kind.x, kind.y, kind.z);
            tile->flags = static_cast<std::uint16_t>(randomFlags(random) & TileFlag::kTileBits);
            flagsOfKind.push_back(tile->flags);
            folder.write(kind.name, mapfiletest::tileFile(*tile));
            if (pass == 0) map->addLoadedTile(String(kind.name), maptest::makeTile(kind.x, kind.y, kind.z));
        }
        if (pass == 0) {
            for (int i = 0; i < 400; ++i) {
                MapObjectCore source;
                source.tileId = static_cast<std::uint16_t>(pick(random, 1, 3));
                source.position = Integer3(pick(random, 0, 490), pick(random, 0, 40), pick(random, 0, 490));
                source.flags = randomFlags(random);
                map->placeTile(source, Integer3(), false);
            }
        }
        map->purgeUnusedTiles();
        std::vector<MapObjectCore*> tiles;
        for (const auto& region : map->regions()) region->appendTiles(tiles);
        ASSERT_FALSE(tiles.empty());
        ASSERT_EQ(
            tiles.front()->flags & TileFlag::kTileBits,
            flagsOfKind[static_cast<std::size_t>(tiles.front()->tileId - 1)] & ~TileFlag::kExit & TileFlag::kTileBits);
        for (int round = 0; round < 300; ++round) {
            SCOPED_TRACE(testing::Message() << "round " << round);
            const std::uint8_t ethereal = static_cast<std::uint8_t>(pick(random, 0, 1));
            const std::uint8_t trellis = static_cast<std::uint8_t>(pick(random, 0, 1));
            const MapObjectCore& near =
                *tiles[static_cast<std::size_t>(pick(random, 0, static_cast<std::int32_t>(tiles.size()) - 1))];
            expectQuickAsPlain(*map, random, round % 2 == 0 ? boxAround(random, near) : randomBox(random, 512), round,
                               ethereal, trellis);
            if (HasFatalFailure()) break;
        }
        if (HasFatalFailure()) break;
    }
    map.reset();
    fileManager().resetForTests();
}

TEST(MapSearchFastPathTest, anObjectWhoseCellsTheBoxMissesIsNeverTested) {
    // A box beyond the packed range passes every packed test: only its cells
    // keep it from searches next to them, however often they run.
    std::unique_ptr<MapManager> map = maptest::makeMap();
    constexpr std::int32_t big = std::numeric_limits<std::int32_t>::max();
    MapObjectCore* wide = maptest::placeTile(*map, 1, Integer3(16, 0, 16), Integer3(32, big, 32));
    MapObjectCore* near = maptest::placeTile(*map, 1, Integer3(40, 0, 40), Integer3(50, 10, 50));
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ListCollision search;
        search.setBox(Box3(32, 0, 32, 64, 100, 64));
        map->runSearch(search);
        EXPECT_EQ(search.results, std::vector<MapObjectCore*>{near});
        EXPECT_NE(wide->searchStamp, search.stamp);
    }
}

// The box index reads a square's two columns in one run and hands back the
// second column's objects after the first's; a crowded column makes a long run.
TEST(MapSearchFastPathTest, aCrowdedSquareComesBackInTheWalksOrder) {
    std::unique_ptr<MapManager> map = maptest::makeMap();
    Random random(23);
    // Linked by turns into the square's two columns (cells 0 and 1 across x,
    // 8 units each), mostly into the second, some reaching the next cells.
    for (int i = 0; i < 400; ++i) {
        const std::int32_t x = pick(random, 0, 3) == 0 ? pick(random, 0, 7) : pick(random, 8, 15);
        const std::int32_t z = pick(random, 0, 40);
        const std::int32_t y = pick(random, 0, 20);
        maptest::placeTile(*map, 1, Integer3(x, y, z),
                           Integer3(x + pick(random, 1, 12), y + pick(random, 1, 10), z + pick(random, 1, 12)));
    }
    const std::int32_t starts[] = {0, 3, 8, 9, 16};
    for (int round = 0; round < 40; ++round) {
        // Later rounds find the index built: the first searches after a tile change read the cells.
        const std::int32_t x = starts[round % 5];
        const std::int32_t z = pick(random, 0, 12);
        const Box3 box(x, pick(random, 0, 10), z, x + pick(random, 20, 40), 30, z + pick(random, 20, 40));
        SCOPED_TRACE(testing::Message() << "round " << round);
        expectSameList<ListCollision>(
            *map, [&](ListCollision& s) { s.setBox(box); }, "list");
        if (HasFatalFailure()) return;
    }
}

TEST(MapSearchFastPathTest, thePackedTestOnlyRulesOutBoxesTheExactTestMisses) {
    Random random(3);
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    const auto coordinate = [&](bool extreme) {
        if (!extreme) return pick(random, -40, 40);
        switch (pick(random, 0, 4)) {
            case 0:
                return lo + pick(random, 0, 2);
            case 1:
                return hi - pick(random, 0, 2);
            case 2:
                return pick(random, 16370, 16400) * (pick(random, 0, 1) != 0 ? 1 : -1);
            case 3:
                return pick(random, 32760, 32775) * (pick(random, 0, 1) != 0 ? 1 : -1);
            default:
                return pick(random, -40, 40);
        }
    };
    for (int round = 0; round < 200000; ++round) {
        const bool extreme = round % 2 == 1;
        MapObjectCore object;
        object.state = MapObjectCore::kStateTile;
        object.position = Integer3(coordinate(extreme), coordinate(extreme), coordinate(extreme));
        object.farCorner = Integer3(coordinate(extreme), coordinate(extreme), coordinate(extreme));
        const Box3 q(coordinate(extreme), coordinate(extreme), coordinate(extreme), coordinate(extreme),
                     coordinate(extreme), coordinate(extreme));
        const std::int32_t origin = extreme ? 0 : pick(random, -8, 8);
        const CellBox packed = cellbox::of(object, origin, origin, origin);
        const CellQuery query =
            cellbox::query(std::int64_t{q.x0} - origin, std::int64_t{q.y0} - origin, std::int64_t{q.z0} - origin,
                           std::int64_t{q.x1} - origin, std::int64_t{q.y1} - origin, std::int64_t{q.z1} - origin);
        const Integer3& p = object.position;
        const Integer3& f = object.farCorner;
        const std::int32_t top = std::max(p.y, f.y);
        const bool exact = q.x0 < f.x && p.x < q.x1 && q.y0 < top && p.y < q.y1 && q.z0 < f.z && p.z < q.z1;
        const bool vector = cellbox::mayOverlap(packed, cellbox::load(query));
        ASSERT_EQ(vector, cellbox::mayOverlapScalar(packed, query)) << "round " << round;
        if (exact) {
            ASSERT_TRUE(vector) << "round " << round;
        }
        // Inside the exact range the packed test is the exact one.
        const bool inRange = packed.lane[0] != 32767 || packed.lane[3] != 32767;
        if (inRange) {
            ASSERT_EQ(vector, exact) << "round " << round;
        }
    }
}

// ---- The visible-tile pass against a plain walk of the tile list ----------------------

/// The tiles of the list whose screen rectangle meets the view, as the pass
/// is written: each tile read through its pointer.
std::vector<MapObjectCore*> plainVisibleTiles(const MapRegion& region, const MapView& view) {
    std::vector<MapObjectCore*> out;
    const std::int64_t ox = std::int64_t{view.offset.x} + region.manager()->projection().offsetX();
    const std::int64_t oy = std::int64_t{view.offset.y} + region.manager()->projection().offsetY();
    for (MapObjectCore* tile : region.tiles()) {
        if (tile == nullptr) continue;
        const Rect& r = tile->screenRect;
        if (r.right + ox > view.rect.left && r.left + ox < view.rect.right && r.bottom + oy > view.rect.top &&
            r.top + oy < view.rect.bottom) {
            out.push_back(tile);
        }
    }
    return out;
}

TEST(MapSearchFastPathTest, thePackedScreenRectanglesFollowEveryChangeOfTheTileList) {
    Scene scene;
    MapManager& map = *scene.generated.map;
    Random random(5);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        MapRegion& region = *map.regions()[static_cast<std::size_t>(pick(random, 0, 8))];
        std::vector<MapObjectCore*>& tiles = region.tiles();
        switch (round % 5) {
            case 0:  // a tile placed
                maptest::placeTile(map, 3, Integer3(region.originX() + pick(random, 0, 200), 0, region.originZ() + 5),
                                   Integer3(region.originX() + 220, 8, region.originZ() + 9));
                break;
            case 1:  // two slots swapped, no link changes
                if (tiles.size() > 2) std::swap(tiles[0], tiles[tiles.size() / 2]);
                break;
            case 2:  // a tile's image moved on screen, now and then out of every view
                if (!tiles.empty() && tiles.back() != nullptr) {
                    const std::int32_t shift = pick(random, 0, 1) != 0 ? 3000000 : pick(random, 1, 400);
                    tiles.back()->screenOffsets.left -= shift;
                    tiles.back()->screenOffsets.right -= shift;
                    tiles.back()->updateScreenExtents();
                }
                break;
            case 3:  // a slot emptied and then the list compacted
                if (!tiles.empty()) {
                    MapObjectCore* gone = tiles.front();
                    map.unlinkTile(gone);
                    tiles.front() = nullptr;
                    delete gone;
                    if (pick(random, 0, 1) != 0) region.compactTiles();
                }
                break;
            default:  // a tile given another's fields (relinked under its new box)
                if (tiles.size() > 3 && tiles[1] != nullptr && tiles[2] != nullptr) {
                    map.unlinkTile(tiles[1]);
                    *tiles[1] = *tiles[2];
                    map.linkTile(tiles[1]);
                }
                break;
        }
        const std::int32_t x = pick(random, -2000, 2000);
        const std::int32_t y = pick(random, -2000, 2000);
        // Every other view takes in the whole region, so every change shows.
        const MapView view = round % 2 == 0 ? MapView{Rect(-1000000, -1000000, 1000000, 1000000), Point(0, 0)}
                                            : MapView{Rect(x, y, x + pick(random, 0, 1600), y + pick(random, 0, 1200)),
                                                      Point(pick(random, -50, 50), pick(random, -50, 50))};
        std::vector<MapObjectCore*> packed;
        region.getVisibleTiles(view, packed);
        ASSERT_EQ(packed, plainVisibleTiles(region, view));
    }
}

// ---- The segment clip against a plain 128-bit transcription ----------------------------

namespace plainclip {

std::int32_t clamp32(__int128 v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

/// u at X on the line through (x0, u0) and (x1, u1), all in 128 bits.
std::int32_t at(__int128 X, __int128 x0, __int128 u0, __int128 x1, __int128 u1) {
    if (x1 == x0) return clamp32(u0);
    return clamp32(u0 + (X - x0) * (u1 - u0) / (x1 - x0));
}

bool misses(const std::int32_t* s, const std::int32_t* e, const std::int32_t* lo, const std::int32_t* hi) {
    for (int a = 0; a < 3; ++a) {
        if ((s[a] < lo[a] && e[a] < lo[a]) || (s[a] >= hi[a] && e[a] >= hi[a])) return true;
    }
    return false;
}

Box3 clip(const Box3& seg, const Box3& box) {
    const std::int32_t start[3] = {seg.x0, seg.y0, seg.z0};
    const std::int32_t end[3] = {seg.x1, seg.y1, seg.z1};
    const std::int32_t lo[3] = {box.x0, box.y0, box.z0};
    const std::int32_t hi[3] = {box.x1, box.y1, box.z1};
    if (misses(start, end, lo, hi)) return Box3();
    std::int32_t s[3] = {start[0], start[1], start[2]};
    std::int32_t e[3] = {end[0], end[1], end[2]};
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3;
        const int c = (a + 2) % 3;
        const __int128 last = __int128{hi[a]} - 1;
        if (s[a] < lo[a]) {
            s[b] = at(lo[a], start[a], start[b], end[a], end[b]);
            s[c] = at(lo[a], start[a], start[c], end[a], end[c]);
            s[a] = lo[a];
        }
        if (e[a] < lo[a]) {
            e[b] = at(lo[a], end[a], end[b], start[a], start[b]);
            e[c] = at(lo[a], end[a], end[c], start[a], start[c]);
            e[a] = lo[a];
        }
        if (s[a] >= hi[a]) {
            s[b] = at(last, end[a], end[b], start[a], start[b]);
            s[c] = at(last, end[a], end[c], start[a], start[c]);
            s[a] = static_cast<std::int32_t>(last);
        }
        if (e[a] >= hi[a]) {
            e[b] = at(last, start[a], start[b], end[a], end[b]);
            e[c] = at(last, start[a], start[c], end[a], end[c]);
            e[a] = static_cast<std::int32_t>(last);
        }
    }
    if (misses(s, e, lo, hi)) return Box3();
    return Box3(s[0], s[1], s[2], e[0], e[1], e[2]);
}

}  // namespace plainclip

TEST(MapSearchFastPathTest, theSegmentClipAnswersAsThe128BitArithmetic) {
    Random random(8);
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    const auto value = [&](int kind) {
        switch (kind) {
            case 0:
                return pick(random, -50, 50);
            case 1:
                return pick(random, -3000000, 3000000);
            default:
                return pick(random, 0, 1) != 0 ? hi - pick(random, 0, 5) : lo + pick(random, 0, 5);
        }
    };
    for (int round = 0; round < 300000; ++round) {
        const auto v = [&] { return value(round % 7 == 6 ? pick(random, 0, 2) : round % 3 == 0 ? 1 : 0); };
        const Box3 segment(v(), v(), v(), v(), v(), v());
        const Box3 box = Box3(v(), v(), v(), v(), v(), v()).ordered();
        ASSERT_EQ(Segment3::clipToBox(segment, box), plainclip::clip(segment, box)) << "round " << round;
    }
}

}  // namespace

namespace {

/// Records what it meets by a name the same in two copies of one generated
/// map (tiles by region and place, entities by number); stops at a chosen
/// object, and may step every entity it meets one unit along x, which
/// relinks it into the cells being walked.
class NamingSearch : public MapSearch {
public:
    NamingSearch(mapgen::GeneratedMap& generated, bool moves) : generated_(generated), moves_(moves) {
        const auto& regions = generated.map->regions();
        for (std::size_t r = 0; r < regions.size(); ++r) {
            if (!regions[r]) continue;
            const auto& tiles = regions[r]->tiles();
            for (std::size_t t = 0; t < tiles.size(); ++t) names_[tiles[t]] = static_cast<std::int64_t>(r << 20 | t);
        }
        for (std::size_t e = 0; e < generated.entities.size(); ++e) {
            names_[generated.entities[e].get()] = -1 - static_cast<std::int64_t>(e);
        }
    }

    void test(MapObjectCore* object) override {
        const std::int64_t name = names_.at(object);
        seen.push_back(name);
        if (name == stopAt) done = 1;
        if (moves_ && name < 0) {
            auto& e = *generated_.entities[static_cast<std::size_t>(-1 - name)];
            generated_.moveEntity(e, Integer3(e.position.x + 1, 0, e.position.z));
        }
    }

    std::vector<std::int64_t> seen;
    std::int64_t stopAt = 0;

private:
    mapgen::GeneratedMap& generated_;
    bool moves_;
    std::map<const MapObjectCore*, std::int64_t> names_;
};

}  // namespace

// The plain box walk (what the path search runs at every node) reads the
// packed copies of the cells' lists: it must meet what a walk of the lists
// themselves meets, in order, with the stop flag ending it after its cell
// and with tests that relink the entities met while the walk is under way.
TEST(MapSearchFastPathTest, thePlainBoxWalkMeetsTheCellsListsInOrder) {
    mapgen::Options options;
    options.regionsPerSide = 2;
    options.tiles = 900;
    options.entities = 150;
    options.seed = 29;
    mapgen::GeneratedMap walked = mapgen::generate(options);
    mapgen::GeneratedMap listed = mapgen::generate(options);
    const std::int32_t side = walked.side();
    Random random(31);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const bool moves = round % 3 == 0;
        const std::int32_t x = pick(random, -20, side);
        const std::int32_t z = pick(random, -20, side);
        const Box3 box(x, -5, z, x + pick(random, 1, 70), 60, z + pick(random, 1, 70));
        NamingSearch quick(walked, moves);
        NamingSearch plain(listed, moves);
        // Now and then a stop at some object the walk meets.
        if (round % 4 == 1) {
            NamingSearch probe(walked, false);
            probe.setBox(box);
            walked.map->runSearch(probe);
            if (!probe.seen.empty()) {
                quick.stopAt = plain.stopAt = probe.seen[static_cast<std::size_t>(
                    pick(random, 0, static_cast<std::int32_t>(probe.seen.size()) - 1))];
            }
        }
        quick.setBox(box);
        plain.setBox(box);
        // Region by region in one order on both sides; the literal walk goes
        // cell by cell, each list read again after every test.
        for (std::int32_t gx = 0; gx < options.regionsPerSide && quick.done == 0; ++gx) {
            for (std::int32_t gz = 0; gz < options.regionsPerSide && quick.done == 0; ++gz) {
                walked.map->getRegion(gx, gz)->search(quick);
            }
        }
        for (std::int32_t gx = 0; gx < options.regionsPerSide && plain.done == 0; ++gx) {
            for (std::int32_t gz = 0; gz < options.regionsPerSide && plain.done == 0; ++gz) {
                const MapRegion& region = *listed.map->getRegion(gx, gz);
                const CellRange r = region.cellRange(box.x0, box.z0, box.x1, box.z1);
                for (std::int32_t cx = r.x0; cx < r.x1 && plain.done == 0; ++cx) {
                    for (std::int32_t cz = r.z0; cz < r.z1 && plain.done == 0; ++cz) {
                        for (std::size_t i = 0; i < region.cell(cx, cz).objects.size(); ++i) {
                            plain.test(region.cell(cx, cz).objects[i]);
                        }
                    }
                }
            }
        }
        ASSERT_EQ(quick.seen, plain.seen);
        for (std::size_t r = 0; r < walked.map->regions().size(); ++r) {
            if (walked.map->regions()[r]) {
                ASSERT_TRUE(walked.map->regions()[r]->packedSlotsAreSound());
            }
        }
    }
}
