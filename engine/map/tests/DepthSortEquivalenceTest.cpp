// The packed depth sort against the plain one kept in DepthSortReference.h:
// on random scenes of every shape both must give the same order, leave the
// same search stamps on the objects and take the same number of stamps.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/map/MapObjectCore.h"
#include "engine/map/MapRegion.h"
#include "engine/map/MapSearch.h"
#include "engine/map/tests/DepthSortReference.h"

namespace {

using Random = std::mt19937;

std::int32_t pick(Random& random, std::int32_t low, std::int32_t high) {
    return std::uniform_int_distribution<std::int32_t>(low, high)(random);
}
bool chance(Random& random, int percent) { return pick(random, 0, 99) < percent; }

/// How a scene's objects are drawn from the random source.
struct SceneKind {
    const char* what;
    std::int32_t span;        ///< coordinates lie in 0..span (or around the extremes)
    std::int32_t maxSize;     ///< box sides 0..maxSize
    std::int32_t screenSpan;  ///< screen rectangles lie in 0..screenSpan
    int drawOrderPercent;     ///< objects given a drawOrder
    int entityPercent;
    bool extreme;             ///< values near the int32 limits
    bool projected;           ///< depth keys and screen from updateScreenExtents
};

/// A value near the low or high int32 limit or near 0.
std::int32_t extremeValue(Random& random) {
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    switch (pick(random, 0, 2)) {
        case 0: return lo + pick(random, 0, 64);
        case 1: return hi - pick(random, 0, 64);
        default: return pick(random, -64, 64);
    }
}

MapObjectCore randomObject(Random& random, const SceneKind& kind) {
    MapObjectCore c;
    c.tileId = static_cast<std::uint16_t>(pick(random, 0, 6));
    c.state = chance(random, kind.entityPercent) ? 0 : MapObjectCore::kStateTile;
    if (chance(random, 20)) c.state |= MapObjectCore::kStateOverlay;
    if (chance(random, 5)) c.state |= MapObjectCore::kStateSelected;
    if (chance(random, kind.drawOrderPercent)) c.drawOrder = static_cast<std::uint32_t>(pick(random, 1, 40));
    auto coordinate = [&] { return kind.extreme ? extremeValue(random) : pick(random, 0, kind.span); };
    auto size = [&] { return pick(random, 0, kind.maxSize); };
    c.position = Integer3(coordinate(), coordinate(), coordinate());
    if (kind.extreme) {
        c.farCorner = Integer3(extremeValue(random), extremeValue(random), extremeValue(random));
    } else {
        c.farCorner = Integer3(c.position.x + size(), c.position.y + size(), c.position.z + size());
    }
    if (kind.projected) {
        c.screenOffsets = Rect(-pick(random, 0, 40), -pick(random, 0, 40), pick(random, 0, 40), pick(random, 0, 40));
        c.updateScreenExtents();
        if (chance(random, 10)) c.depthMin = c.depthMax;  // flat in depth
        return c;
    }
    if (kind.extreme) {
        c.screenRect = Rect(extremeValue(random), extremeValue(random), extremeValue(random), extremeValue(random));
        c.depthMin = extremeValue(random);
        c.depthMax = extremeValue(random);
        return c;
    }
    const std::int32_t left = pick(random, 0, kind.screenSpan);
    const std::int32_t top = pick(random, 0, kind.screenSpan);
    c.screenRect = Rect(left, top, left + pick(random, 0, kind.screenSpan / 2), top + pick(random, 0, kind.screenSpan / 2));
    c.depthMin = pick(random, 0, kind.span);
    // Mostly a proper interval, sometimes an empty or reversed one.
    c.depthMax = chance(random, 90) ? c.depthMin + pick(random, 0, kind.span / 3) : pick(random, 0, kind.span);
    return c;
}

/// Runs both sorts over equal copies of the objects from the same stamp and
/// compares everything they leave behind.
void expectSameResult(const std::vector<MapObjectCore>& objects, const std::vector<std::size_t>& list,
                      std::uint32_t stampStart, const char* what) {
    std::vector<MapObjectCore> mine = objects;
    std::vector<MapObjectCore> theirs = objects;
    std::vector<MapObjectCore*> myList;
    std::vector<MapObjectCore*> theirList;
    for (std::size_t index : list) {
        myList.push_back(&mine[index]);
        theirList.push_back(&theirs[index]);
    }

    MapSearch::resetStampCounter(stampStart);
    depthref::sortByDepth(theirList);
    const std::int32_t theirStamp = MapSearch::currentStamp();
    MapSearch::resetStampCounter(stampStart);
    ::sortByDepth(myList);
    const std::int32_t myStamp = MapSearch::currentStamp();

    ASSERT_EQ(myList.size(), theirList.size()) << what;
    for (std::size_t i = 0; i < myList.size(); ++i) {
        ASSERT_EQ(myList[i] - mine.data(), theirList[i] - theirs.data()) << what << ": position " << i;
    }
    for (std::size_t i = 0; i < mine.size(); ++i) ASSERT_EQ(mine[i].searchStamp, theirs[i].searchStamp) << what;
    EXPECT_EQ(myStamp, theirStamp) << what;
}

TEST(DepthSortEquivalenceTest, givesTheSameOrderAndStampsAsThePlainSortOnRandomScenes) {
    const SceneKind kinds[] = {
        {"crowded small boxes", 40, 12, 60, 0, 30, false, false},
        {"sparse boxes", 4000, 40, 3000, 0, 30, false, false},
        {"equal depths everywhere", 3, 2, 8, 0, 50, false, false},
        {"some with draw orders", 60, 20, 80, 40, 30, false, false},
        {"all with draw orders", 60, 20, 80, 100, 30, false, false},
        {"entities only", 50, 30, 60, 0, 100, false, false},
        {"tiles only", 50, 30, 60, 0, 0, false, false},
        {"projected boxes", 200, 30, 0, 0, 25, false, true},
        {"projected with draw orders", 200, 30, 0, 50, 25, false, true},
        {"extreme coordinates", 0, 0, 0, 10, 40, true, false},
    };
    const std::size_t sizes[] = {0, 1, 2, 3, 4, 7, 16, 50, 200, 1000, 3000};
    Random random(20240611);
    for (const SceneKind& kind : kinds) {
        for (std::size_t size : sizes) {
            std::vector<MapObjectCore> objects;
            for (std::size_t i = 0; i < size; ++i) objects.push_back(randomObject(random, kind));
            std::vector<std::size_t> list;
            for (std::size_t i = 0; i < size; ++i) list.push_back(i);
            SCOPED_TRACE(testing::Message() << kind.what << ", " << size << " objects");
            expectSameResult(objects, list, 100, kind.what);
            // Shuffled input: the plain sort keeps equal depths in input order.
            std::shuffle(list.begin(), list.end(), random);
            expectSameResult(objects, list, 100, kind.what);
        }
    }
    MapSearch::resetStampCounter();
}

TEST(DepthSortEquivalenceTest, agreesOnCopiesOfOneObjectAndOnAWrappingStampCounter) {
    const SceneKind kind{"crowded", 30, 10, 40, 20, 40, false, false};
    Random random(77);
    for (int round = 0; round < 40; ++round) {
        std::vector<MapObjectCore> objects;
        const std::size_t size = static_cast<std::size_t>(pick(random, 1, 60));
        for (std::size_t i = 0; i < size; ++i) objects.push_back(randomObject(random, kind));
        // The same object listed several times shares its stamp between its places.
        std::vector<std::size_t> list;
        for (std::size_t i = 0; i < size * 2; ++i) list.push_back(static_cast<std::size_t>(pick(random, 0, static_cast<std::int32_t>(size) - 1)));
        expectSameResult(objects, list, 100, "repeated objects");
        expectSameResult(objects, list, 0xFFFFFFFFu - static_cast<std::uint32_t>(pick(random, 0, 20)), "wrapping stamps");
    }
    MapSearch::resetStampCounter();
}

TEST(DepthSortEquivalenceTest, compareDepthAnswersAsThePlainComparison) {
    const SceneKind kinds[] = {
        {"crowded", 20, 12, 30, 30, 40, false, false},
        {"extreme", 0, 0, 0, 30, 40, true, false},
        {"projected", 60, 20, 0, 30, 40, false, true},
    };
    Random random(5);
    for (const SceneKind& kind : kinds) {
        for (int round = 0; round < 20000; ++round) {
            const MapObjectCore a = randomObject(random, kind);
            const MapObjectCore b = chance(random, 10) ? a : randomObject(random, kind);
            for (bool relaxed : {false, true}) {
                ASSERT_EQ(::compareDepth(a, b, relaxed), depthref::compareDepth(a, b, relaxed)) << kind.what;
            }
        }
    }
}

}  // namespace
