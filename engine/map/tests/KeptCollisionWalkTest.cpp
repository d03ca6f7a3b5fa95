// A kept walk run again against a new walk of the map: whenever the kept walk
// says it holds, it must hand back exactly the list a new ListCollision of the
// same box finds, whatever changed in between; every change of the cells must
// make it stop holding, and changes the tests see live (an entity's flags or
// box without a relink) must not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/map/KeptCollisionWalk.h"
#include "engine/map/MapRegion.h"
#include "engine/map/MapSearch.h"
#include "engine/map/TileFlags.h"
#include "engine/map/tests/MapGen.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/map/tests/RandomPick.h"

namespace {

using Random = std::mt19937;
using maptest::pick;

// A generated map with 120 more tiles whose pointers are kept, so that a test can change the flags
// of a known tile or unlink it. The seeds are fixed, and the tiles' boxes start on the map but may
// reach up to 20 past its far edge.
struct Scene {
    Scene() {
        mapgen::Options options;
        options.regionsPerSide = 2;
        options.tiles = 1200;
        options.entities = 150;
        generated = mapgen::generate(options);
        Random random(5);
        const std::int32_t side = generated.side();
        for (int i = 0; i < 120; ++i) {
            const std::int32_t x = pick(random, 0, side - 1);
            const std::int32_t z = pick(random, 0, side - 1);
            // The three flags are drawn apart from each other, so a tile may have several at once
            // or none: about one in four gets kWindow, one in six kEthereal and one in six
            // kTrellis.
            const std::uint16_t flags = static_cast<std::uint16_t>(
                (pick(random, 0, 3) == 0 ? TileFlag::kWindow : 0) | (pick(random, 0, 5) == 0 ? TileFlag::kEthereal : 0) |
                (pick(random, 0, 5) == 0 ? TileFlag::kTrellis : 0));
            tiles.push_back(maptest::placeTile(*generated.map, 9, Integer3(x, 0, z),
                                               Integer3(x + pick(random, 1, 20), pick(random, 1, 40),
                                                        z + pick(random, 1, 20)),
                                               flags));
        }
    }

    MapManager& map() { return *generated.map; }

    mapgen::GeneratedMap generated;
    std::vector<MapObjectCore*> tiles;
};

/// A new search of the box the plain way.
std::vector<MapObjectCore*> walked(MapManager& map, const Box3& box, std::uint8_t ethereal) {
    // The search is made here, so each call works with a stamp of its own and owes nothing to an
    // earlier search. The list is returned in the order found, and the tests compare that order
    // too.
    ListCollision search;
    search.setBox(box);
    search.includeEthereal = ethereal;
    map.runSearch(search);
    return search.results;
}

// What may happen to the map between two replays. ChangeCount must stay last: it is the bound for
// the random pick, which draws from 0 to ChangeCount - 1.
enum Change {
    Nothing,
    MoveEntity,          // relinked: the cells change
    EntityFlags,         // seen live by the test
    EntityBoxInPlace,    // seen live by the test
    TileFlags,           // through the map: the cells' packed copy changes
    RemoveEntity,
    ReturnEntity,
    AddTile,
    ChangeCount
};

// Each round keeps one walk of a random box, then makes up to four random changes. After each
// change it asks whether the walk still holds and, if so, replays it and compares the list with a
// new walk's. A walk that has stopped holding is dropped and the next round begins.
TEST(KeptCollisionWalkTest, aKeptWalkRunAgainFindsWhatANewWalkFindsWhileItHolds) {
    Scene scene;
    MapManager& map = scene.map();
    const std::int32_t side = scene.generated.side();
    std::vector<mapgen::Entity*> off;
    Random random(41);
    int replays = 0;
    int liveChangesReplayed = 0;
    for (int round = 0; round < 1500; ++round) {
        // The box may start up to 20 before the map's edge or right at its far side, so walks that
        // are partly or wholly off the map are met too. The low y is at most 10 and the high y at
        // least 12, so the box has height in each round.
        const std::int32_t x = pick(random, -20, side);
        const std::int32_t z = pick(random, -20, side);
        const Box3 box = Box3(x, pick(random, -5, 10), z, x + pick(random, 1, 90), pick(random, 12, 60),
                              z + pick(random, 1, 90))
                             .ordered();
        // Every fourth round includes ethereal objects. The same setting goes into the first walk,
        // the replay and the new walk, else the lists could differ for that reason alone.
        const auto ethereal = static_cast<std::uint8_t>(round % 4 == 0);
        KeptCollisionWalk kept;
        {
            // The inner block ends the first search before any replay, so the kept walk has to
            // work with a search other than the one it was taken with.
            ListCollision first;
            first.setBox(box);
            first.includeEthereal = ethereal;
            kept.walk(map, first);
            ASSERT_EQ(first.results, walked(map, box, ethereal)) << "round " << round;
        }
        // A few changes, then the kept walk again, as long as it holds.
        for (int later = 0; later < 4; ++later) {
            const auto change = static_cast<Change>(pick(random, 0, ChangeCount - 1));
            auto& entities = scene.generated.entities;
            mapgen::Entity& entity = *entities[static_cast<std::size_t>(pick(random, 0, static_cast<int>(entities.size()) - 1))];
            switch (change) {
                case Nothing:
                case ChangeCount:
                    break;
                case MoveEntity:
                    // A zero footprint is taken as being off the map. Such an entity is left alone
                    // here, so that ReturnEntity is the step that brings it back.
                    if (entity.footprint.isZero()) break;
                    // The target lies from 8 before the box's low corner to 40 past it, near
                    // enough that entities often enter or leave the box.
                    scene.generated.moveEntity(entity, Integer3(box.x0 + pick(random, -8, 40), 0,
                                                                box.z0 + pick(random, -8, 40)));
                    break;
                case EntityFlags:
                    // Written straight to the entity, without a call to the map. The walk may go
                    // on holding, so the replay has to read the flag as it is now and not as it
                    // was when the walk was kept.
                    entity.flags ^= TileFlag::kEthereal;
                    break;
                case EntityBoxInPlace:
                    // A pick of 0 makes the entity flat, and a larger one can lift its top into a
                    // box that it lay below.
                    entity.farCorner.y = entity.position.y + pick(random, 0, 40);
                    break;
                case TileFlags: {
                    MapObjectCore* tile = scene.tiles[static_cast<std::size_t>(
                        pick(random, 0, static_cast<int>(scene.tiles.size()) - 1))];
                    map.setTileFlags(*tile, static_cast<std::uint16_t>(tile->flags ^ TileFlag::kEthereal));
                    break;
                }
                case RemoveEntity:
                    if (entity.footprint.isZero()) break;
                    map.removeObject(&entity);
                    // Remembered so that a later ReturnEntity, in this round or another, can link
                    // it again. The last one removed comes back first.
                    off.push_back(&entity);
                    break;
                case ReturnEntity:
                    if (off.empty()) break;
                    scene.generated.moveEntity(*off.back(), Integer3(box.x0 + pick(random, 0, 30), 0, box.z0));
                    off.pop_back();
                    break;
                case AddTile: {
                    // The box may start off the map, so the corner is brought into 0..side - 8. A
                    // box starting at -20 gives 0, and one starting at side gives side - 8, where
                    // the tile of width 4 still ends inside the map.
                    const Integer3 at(std::clamp(box.x0, 0, side - 8), 0, std::clamp(box.z0, 0, side - 8));
                    MapObjectCore* tile = maptest::placeTile(map, 9, at, at + Integer3(4, 10, 4));
                    ASSERT_NE(tile, nullptr);
                    // Joins the list that the TileFlags change picks from, so tiles added during
                    // the test are changed later as well.
                    scene.tiles.push_back(tile);
                    break;
                }
            }
            const bool holds = kept.holds(map, box);
            // (A move to the same footprint, or of an entity off the map, links nothing.)
            if (change == TileFlags || change == AddTile) {
                ASSERT_FALSE(holds) << "round " << round;
            }
            // Replaying is allowed only while the walk holds, and no later change can be tested
            // with this one, so the round is over.
            if (!holds) break;
            ListCollision again;
            again.setBox(box);
            again.includeEthereal = ethereal;
            kept.replay(again);
            ASSERT_EQ(again.results, walked(map, box, ethereal)) << "round " << round << " change " << change;
            ++replays;
            if (change == EntityFlags || change == EntityBoxInPlace) ++liveChangesReplayed;
        }
    }
    // Up to 6000 replays are possible (1500 rounds of 4). Without these floors the test would also
    // pass if holds said no each time and nothing were ever compared.
    EXPECT_GT(replays, 1000);
    EXPECT_GT(liveChangesReplayed, 300);
}

// Takes the reasons for a walk to end one at a time. The walk is kept anew before nearly every
// step, so that a refusal comes from that step and not from the one before it.
TEST(KeptCollisionWalkTest, everyChangeOfTheCellsEndsAKeptWalkAndAnotherBoxOrMapIsNeverAnswered) {
    Scene scene;
    MapManager& map = scene.map();
    mapgen::Entity& entity = *scene.generated.entities.front();
    const Box3 box(0, 0, 0, 200, 60, 200);
    KeptCollisionWalk kept;
    // ASSERT_TRUE leaves the function it stands in when it fails, so this lambda has to return
    // void. It also shows that the walk holds at first, without which the refusals below would
    // prove nothing.
    const auto keep = [&] {
        ListCollision search;
        search.setBox(box);
        kept.walk(map, search);
        ASSERT_TRUE(kept.holds(map, box));
    };
    keep();
    // The box differs by one unit in its top only, 61 against 60: the box must be the same, not
    // merely close or larger.
    EXPECT_FALSE(kept.holds(map, Box3(0, 0, 0, 200, 61, 200)));
    const auto other = maptest::makeMap();
    EXPECT_FALSE(kept.holds(*other, box)) << "a map made since changes the count too";
    // Kept again now that the other map exists, so the count is up to date and the map itself is
    // the only difference left.
    keep();
    EXPECT_FALSE(kept.holds(*other, box)) << "another map";

    // Far from the box: any change anywhere ends it, the count being the map's.
    scene.generated.moveEntity(entity, Integer3(480, 0, 480));
    EXPECT_FALSE(kept.holds(map, box)) << "relink";
    keep();
    map.removeObject(&entity);
    EXPECT_FALSE(kept.holds(map, box)) << "unlink";
    keep();
    scene.generated.moveEntity(entity, Integer3(470, 0, 470));
    EXPECT_FALSE(kept.holds(map, box)) << "link";
    keep();
    // The flags written are the ones the tile already has. The call alone ends the walk, whether
    // or not a value changes.
    map.setTileFlags(*scene.tiles.front(), scene.tiles.front()->flags);
    EXPECT_FALSE(kept.holds(map, box)) << "tile flags renewed";
    keep();
    map.unlinkTile(scene.tiles.back());
    EXPECT_FALSE(kept.holds(map, box)) << "tile unlinked";
    // Linked again before the next walk is kept, since linking is itself a change of the cells and
    // would end a walk kept earlier.
    map.linkTile(scene.tiles.back());
    keep();
    // Nothing on the map changes here, so the refusal can come only from forget.
    kept.forget();
    EXPECT_FALSE(kept.holds(map, box));
    keep();
    KeptCollisionWalk copy = kept;
    EXPECT_FALSE(copy.holds(map, box)) << "a copy keeps no walk";
}

// An object that searches again after each of its own moves would otherwise lose its kept walk
// every time. passOver is given the epoch before and after such a move and lets the walk go on
// holding, provided that nothing else changed since the walk was last up to date.
TEST(KeptCollisionWalkTest, theSearchersOwnMovesArePassedOverButNobodyElses) {
    Scene scene;
    MapManager& map = scene.map();
    mapgen::Entity& searcher = *scene.generated.entities[0];
    mapgen::Entity& other = *scene.generated.entities[1];
    scene.generated.moveEntity(searcher, Integer3(100, 0, 100));
    scene.generated.moveEntity(other, Integer3(120, 0, 104));
    const Box3 box(90, 0, 90, 160, 60, 160);
    KeptCollisionWalk kept;
    // The searcher stamps itself before each search, as a vehicle does.
    const auto search = [&](bool replay) {
        ListCollision s;
        s.setBox(box);
        // The stamp must be set after the search is made and before it runs. Both lambdas do so,
        // so the replay and the new walk treat the searcher alike and their lists can be compared.
        searcher.searchStamp = s.stamp;
        if (replay) {
            kept.replay(s);
        } else {
            kept.walk(map, s);
        }
        return s.results;
    };
    const auto fresh = [&] {
        ListCollision s;
        s.setBox(box);
        searcher.searchStamp = s.stamp;
        map.runSearch(s);
        return s.results;
    };
    // Called only to fill the kept walk; its list is not needed.
    search(false);
    for (int step = 0; step < 30; ++step) {
        // The two epoch readings must enclose the searcher's move and nothing else, for passOver
        // excuses whatever lies between them.
        const std::uint64_t before = mapContentsEpoch();
        // Over several cells, in and out of the box.
        scene.generated.moveEntity(searcher, Integer3(100 + step * 3, 0, 100 + (step % 5) * 7));
        kept.passOver(before, mapContentsEpoch());
        ASSERT_TRUE(kept.holds(map, box)) << step;
        ASSERT_EQ(search(true), fresh()) << step;
    }
    // Somebody else moved first: the searcher's own move then passes over nothing.
    scene.generated.moveEntity(other, Integer3(130, 0, 130));
    // Read after the other entity's move, so the range begins later than the state the walk knows.
    // Passing over it must not hide the change that came before.
    const std::uint64_t before = mapContentsEpoch();
    scene.generated.moveEntity(searcher, Integer3(101, 0, 101));
    kept.passOver(before, mapContentsEpoch());
    EXPECT_FALSE(kept.holds(map, box));
}

// A search object used again after renew must behave like one just made, while its list keeps the
// memory it has already taken.
TEST(KeptCollisionWalkTest, aRenewedSearchFindsWhatANewOneFindsWithTheNextStampAndKeepsItsRoom) {
    Scene scene;
    MapManager& map = scene.map();
    const std::int32_t side = scene.generated.side();
    Random random(17);
    ListCollision kept;
    for (int round = 0; round < 200; ++round) {
        // Whatever the last use left: every setting away from a new search's, a long list.
        kept.includeTrellis = 1;
        kept.includeEthereal = 1;
        kept.done = 1;
        kept.entitiesOnly = 1;
        kept.testsEntitiesOnly = 1;
        kept.onlyHitsOverlapping = 0;
        kept.setSegment(Box3(1, 2, 3, 40, 5, 60));
        // Fills the list with 1 to 300 null pointers. Any left behind by renew would show in the
        // emptiness check or in the final comparison.
        kept.results.resize(static_cast<std::size_t>(pick(random, 1, 300)));
        const std::size_t room = kept.results.capacity();
        const std::int32_t before = MapSearch::currentStamp();
        kept.renew();
        // Checked before the fresh search below is made, as that one comes with a stamp of its
        // own.
        EXPECT_EQ(kept.stamp, MapSearch::currentStamp());
        EXPECT_NE(kept.stamp, before);
        EXPECT_TRUE(kept.results.empty());
        EXPECT_EQ(kept.results.capacity(), room) << "the room is kept";
        const ListCollision fresh;
        EXPECT_EQ(kept.segment, fresh.segment);
        EXPECT_EQ(kept.box, fresh.box);
        EXPECT_EQ(kept.boxMode, fresh.boxMode);
        // The pointer has to lead to this object's own list, not to one set for an earlier use.
        EXPECT_EQ(kept.collectedTileHits(), &kept.results) << "tile hits go to its list";

        const std::int32_t x = pick(random, -20, side);
        const std::int32_t z = pick(random, -20, side);
        const Box3 box =
            Box3(x, pick(random, -5, 10), z, x + pick(random, 1, 90), pick(random, 12, 60), z + pick(random, 1, 90))
                .ordered();
        kept.setBox(box);
        map.runSearch(kept);
        // The flags set at the top of the round are not compared one by one. A leftover
        // includeEthereal or entitiesOnly would show here as a list that differs from the plain
        // walk's.
        ASSERT_EQ(kept.results, walked(map, box, 0)) << "round " << round;
    }
}

}  // namespace
