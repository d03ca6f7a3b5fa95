// The depth sort against a plain transcription of its rules, written here
// step by step and kept slow on purpose: on random scenes of every shape both
// must give the same order, leave the same search stamps on the objects and
// take the same number of stamps. Hand-worked scenes pin the cycle and
// relaxed-retry path of both to exact orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "engine/map/MapDepthScan.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapRegion.h"
#include "engine/map/MapSearch.h"
#include "engine/map/tests/RandomPick.h"

namespace {

// ---- The rules, one step at a time -------------------------------------------------

namespace rules {

bool isTile(const MapObjectCore& o) { return o.isTileInstance(); }
bool hasOverlay(const MapObjectCore& o) { return (o.state & MapObjectCore::kStateOverlay) != 0; }

/// True when a is drawn before b.
bool compareDepth(const MapObjectCore& a, const MapObjectCore& b, bool relaxed) {
    const Integer3& aLow = a.position;
    const Integer3& aHigh = a.farCorner;
    const Integer3& bLow = b.position;
    const Integer3& bHigh = b.farCorner;
    // 1. Both numbered: the numbers decide.
    if (a.drawOrder != 0 && b.drawOrder != 0) return a.drawOrder < b.drawOrder;
    // 2. Entities standing on or under the other object.
    if (!relaxed) {
        if (aHigh.y <= bLow.y && !isTile(b)) return true;
        if (aLow.y >= bHigh.y && !isTile(a)) return false;
    }
    // 3. Apart on screen.
    const Rect& ra = a.screenRect;
    const Rect& rb = b.screenRect;
    if (ra.right <= rb.left || ra.left >= rb.right || ra.bottom <= rb.top || ra.top >= rb.bottom) return true;
    // 4. a lies beyond b on an axis (or below it).
    if (aLow.x >= bHigh.x || aHigh.y <= bLow.y || aLow.z >= bHigh.z) return true;
    // 5. b lies beyond a.
    if (bLow.x >= aHigh.x || bHigh.y <= aLow.y || bLow.z >= aHigh.z) return false;
    // 6. The boxes overlap.
    if (relaxed) return true;
    // 7. Lower top first.
    if (aHigh.y < bHigh.y) return true;
    if (aHigh.y > bHigh.y) return false;
    // 8. Larger near depth first.
    if (a.depthMin > b.depthMin) return true;
    if (a.depthMin < b.depthMin) return false;
    // 9. Tiles before entities, then plain before overlay.
    if (isTile(a) && !isTile(b)) return true;
    if (!isTile(a) && isTile(b)) return false;
    if (!hasOverlay(a) && hasOverlay(b)) return true;
    if (hasOverlay(a) && !hasOverlay(b)) return false;
    // 10. Tile ids.
    return a.tileId < b.tileId;
}

/// The first position after i holding an object that must come before the
/// one at i; the list's size when there is none.
std::size_t firstBlocker(const std::vector<MapObjectCore*>& list, std::size_t i, std::size_t frontier, bool relaxed) {
    bool pastFrontier = false;
    for (std::size_t k = i + 1; k < list.size(); ++k) {
        if (k >= frontier) pastFrontier = true;
        const MapObjectCore& a = *list[i];
        const MapObjectCore& b = *list[k];
        // b overlaps a in depth or lies beyond it (where an earlier swap put it).
        const bool mayLieBehind = b.depthMax > a.depthMin;
        if (mayLieBehind && !rules::compareDepth(a, b, relaxed)) return k;
        if (!mayLieBehind && pastFrontier) return list.size();
    }
    return list.size();
}

void sortByDepth(std::vector<MapObjectCore*>& list) {
    // 1. By far depth, largest first; equal keys keep their order (our choice).
    std::stable_sort(list.begin(), list.end(),
                     [](const MapObjectCore* a, const MapObjectCore* b) { return a->depthMax > b->depthMax; });
    // 2.
    std::int32_t stamp = MapSearch::nextStamp();
    std::size_t i = 0;
    std::size_t frontier = 0;
    bool relaxed = false;
    // 3.
    while (i != list.size()) {
        const std::size_t j = firstBlocker(list, i, frontier, relaxed);
        if (j == list.size()) {
            stamp = MapSearch::nextStamp();
            ++i;
            relaxed = false;
            continue;
        }
        if (j > frontier) frontier = j;
        list[i]->searchStamp = stamp;
        std::swap(list[i], list[j]);
        if (list[i]->searchStamp != stamp) continue;
        if (relaxed) {
            stamp = MapSearch::nextStamp();
            ++i;
            relaxed = false;
        } else {
            relaxed = true;
            stamp = MapSearch::nextStamp();
        }
    }
}

}  // namespace rules

// ---- Random scenes ------------------------------------------------------------------

using Random = std::mt19937;

using maptest::pick;

bool chance(Random& random, int percent) { return pick(random, 0, 99) < percent; }

/// How a scene's objects are drawn from the random source.
struct SceneKind {
    const char* what;
    std::int32_t span;        ///< coordinates lie in 0..span (or around the extremes)
    std::int32_t maxSize;     ///< box sides 0..maxSize
    std::int32_t screenSpan;  ///< screen rectangles lie in 0..screenSpan
    int drawOrderPercent;     ///< objects given a drawOrder
    int entityPercent;
    bool extreme;    ///< values near the int32 limits
    bool projected;  ///< depth keys and screen from updateScreenExtents
};

/// A value near the low or high int32 limit or near 0.
std::int32_t extremeValue(Random& random) {
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    switch (pick(random, 0, 2)) {
        case 0:
            return lo + pick(random, 0, 64);
        case 1:
            return hi - pick(random, 0, 64);
        default:
            return pick(random, -64, 64);
    }
}

MapObjectCore randomSceneObject(Random& random, const SceneKind& kind) {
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
    c.screenRect =
        Rect(left, top, left + pick(random, 0, kind.screenSpan / 2), top + pick(random, 0, kind.screenSpan / 2));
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
    rules::sortByDepth(theirList);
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

TEST(DepthSortEquivalenceTest, givesTheSameOrderAndStampsAsTheRulesOnRandomScenes) {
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
            for (std::size_t i = 0; i < size; ++i) objects.push_back(randomSceneObject(random, kind));
            std::vector<std::size_t> list;
            for (std::size_t i = 0; i < size; ++i) list.push_back(i);
            SCOPED_TRACE(testing::Message() << kind.what << ", " << size << " objects");
            expectSameResult(objects, list, 100, kind.what);
            // Shuffled input: equal depths keep their input order.
            std::shuffle(list.begin(), list.end(), random);
            expectSameResult(objects, list, 100, kind.what);
        }
    }
    MapSearch::resetStampCounter();
}

TEST(DepthSortEquivalenceTest, everyFilterPathGivesTheRulesOrder) {
    const SceneKind kinds[] = {
        {"crowded small boxes", 40, 12, 60, 0, 30, false, false},
        {"some with draw orders", 60, 20, 80, 40, 30, false, false},
        {"projected boxes", 200, 30, 0, 0, 25, false, true},
        {"projected with draw orders", 200, 30, 0, 50, 25, false, true},
        {"extreme coordinates", 0, 0, 0, 10, 40, true, false},
    };
    const DepthScanPath widest = depthScanPath();
    Random random(31337);
    for (DepthScanPath path :
         {DepthScanPath::Scalar, DepthScanPath::Sse2, DepthScanPath::Avx2, DepthScanPath::Avx512}) {
        if (!depthScanPathSupported(path)) continue;
        setDepthScanPath(path);
        for (const SceneKind& kind : kinds) {
            for (std::size_t size : {std::size_t{5}, std::size_t{33}, std::size_t{400}}) {
                std::vector<MapObjectCore> objects;
                for (std::size_t i = 0; i < size; ++i) objects.push_back(randomSceneObject(random, kind));
                std::vector<std::size_t> list;
                for (std::size_t i = 0; i < size; ++i) list.push_back(i);
                std::shuffle(list.begin(), list.end(), random);
                SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << ", " << kind.what);
                expectSameResult(objects, list, 100, kind.what);
            }
        }
    }
    setDepthScanPath(widest);
    MapSearch::resetStampCounter();
}

TEST(DepthSortEquivalenceTest, agreesOnCopiesOfOneObjectAndOnAWrappingStampCounter) {
    const SceneKind kind{"crowded", 30, 10, 40, 20, 40, false, false};
    Random random(77);
    for (int round = 0; round < 40; ++round) {
        std::vector<MapObjectCore> objects;
        const std::size_t size = static_cast<std::size_t>(pick(random, 1, 60));
        for (std::size_t i = 0; i < size; ++i) objects.push_back(randomSceneObject(random, kind));
        // The same object listed several times shares its stamp between its places.
        std::vector<std::size_t> list;
        for (std::size_t i = 0; i < size * 2; ++i)
            list.push_back(static_cast<std::size_t>(pick(random, 0, static_cast<std::int32_t>(size) - 1)));
        expectSameResult(objects, list, 100, "repeated objects");
        expectSameResult(objects, list, 0xFFFFFFFFu - static_cast<std::uint32_t>(pick(random, 0, 20)),
                         "wrapping stamps");
    }
    MapSearch::resetStampCounter();
}

TEST(DepthSortEquivalenceTest, compareDepthAnswersAsTheRules) {
    const SceneKind kinds[] = {
        {"crowded", 20, 12, 30, 30, 40, false, false},
        {"extreme", 0, 0, 0, 30, 40, true, false},
        {"projected", 60, 20, 0, 30, 40, false, true},
    };
    Random random(5);
    for (const SceneKind& kind : kinds) {
        for (int round = 0; round < 20000; ++round) {
            const MapObjectCore a = randomSceneObject(random, kind);
            const MapObjectCore b = chance(random, 10) ? a : randomSceneObject(random, kind);
            for (bool relaxed : {false, true}) {
                ASSERT_EQ(::compareDepth(a, b, relaxed), rules::compareDepth(a, b, relaxed)) << kind.what;
            }
        }
    }
}

// ---- Hand-worked scenes -------------------------------------------------------------

/// A tile with the box p..q, the given depth interval and a screen
/// rectangle shared by every object of these scenes.
MapObjectCore handTile(std::uint16_t id, Integer3 p, Integer3 q, std::int32_t depthMin, std::int32_t depthMax,
                       std::uint32_t drawOrder = 0) {
    MapObjectCore c;
    c.tileId = id;
    c.state = MapObjectCore::kStateTile;
    c.position = p;
    c.farCorner = q;
    c.screenRect = Rect(0, 0, 40, 40);
    c.depthMin = depthMin;
    c.depthMax = depthMax;
    c.drawOrder = drawOrder;
    return c;
}

struct HandScene {
    const char* what;
    std::vector<MapObjectCore> objects;  ///< listed in this order
    std::vector<std::size_t> order;      ///< indices, drawing order
    std::vector<std::uint32_t> stamps;   ///< each object's stamp, counted from the start (0: untouched)
    std::uint32_t stampsTaken;
};

TEST(DepthSortEquivalenceTest, aCycleIsRetriedRelaxedOnceThenPassedOver) {
    const std::uint32_t start = 1000;
    // a and b are alike in every key but their place in the list: each blocks
    // the other (tile ids decide, neither is smaller). c lies beyond both on x,
    // so it must come before them, but its far depth puts it last.
    const MapObjectCore a = handTile(4, {0, 0, 0}, {8, 8, 8}, 0, 100);
    const MapObjectCore b = handTile(4, {0, 0, 0}, {8, 8, 8}, 0, 100);
    const MapObjectCore c = handTile(1, {8, 0, 0}, {16, 8, 8}, 0, 50);
    const std::vector<HandScene> scenes = {
        // a,b,c: b blocks a (a gets stamp 1), swap; a blocks b (b gets 1),
        // swap back: a carries stamp 1, a cycle. Relaxed (stamp 2) a passes b
        // but c blocks it: a gets 2, swap to c,b,a; c is blocked by nothing:
        // stamp 3, next place. b,a cycle again with stamp 3, the relaxed
        // retry (stamp 4) lets b stay before a; stamps 5 and 6 close the
        // last two places.
        {"cycle then relaxed", {a, b, c}, {2, 1, 0}, {3, 3, 0}, 6},
        // With equal draw orders even the relaxed comparison keeps a and b
        // blocking each other: after the second cycle (stamps 1 and 2) the
        // place is passed over with c still after a. Then c moves before b
        // (b gets 3) and stamps 4 and 5 close the places.
        {"cycle twice",
         {handTile(4, {0, 0, 0}, {8, 8, 8}, 0, 100, 7), handTile(4, {0, 0, 0}, {8, 8, 8}, 0, 100, 7), c},
         {0, 2, 1},
         {2, 3, 0},
         5},
    };
    for (const HandScene& scene : scenes) {
        for (int which = 0; which < 2; ++which) {
            SCOPED_TRACE(testing::Message() << scene.what << (which == 0 ? ", rules" : ", depth sort"));
            std::vector<MapObjectCore> objects = scene.objects;
            std::vector<MapObjectCore*> list;
            for (MapObjectCore& o : objects) list.push_back(&o);
            MapSearch::resetStampCounter(start);
            const std::int32_t before = MapSearch::currentStamp();
            if (which == 0) {
                rules::sortByDepth(list);
            } else {
                ::sortByDepth(list);
            }
            std::vector<std::size_t> order;
            for (const MapObjectCore* o : list) order.push_back(static_cast<std::size_t>(o - objects.data()));
            EXPECT_EQ(order, scene.order);
            for (std::size_t k = 0; k < objects.size(); ++k) {
                const std::int32_t expected =
                    scene.stamps[k] == 0
                        ? 0
                        : static_cast<std::int32_t>(static_cast<std::uint32_t>(before) + scene.stamps[k]);
                EXPECT_EQ(objects[k].searchStamp, expected) << "object " << k;
            }
            EXPECT_EQ(static_cast<std::uint32_t>(MapSearch::currentStamp() - before), scene.stampsTaken);
        }
    }
    MapSearch::resetStampCounter();
}

// ---- The same list again ------------------------------------------------------------

/// Sorts mine (kept from call to call, as a drawing pass keeps its objects)
/// and a copy of it by the rules, from the same stamp, and compares the order,
/// the stamps left and the stamps taken.
void expectSameResultInPlace(std::vector<MapObjectCore>& mine, const std::vector<std::size_t>& list,
                             std::uint32_t stampStart, const char* what) {
    std::vector<MapObjectCore> theirs = mine;
    std::vector<MapObjectCore*> myList;
    std::vector<MapObjectCore*> theirList;
    for (std::size_t index : list) {
        myList.push_back(&mine[index]);
        theirList.push_back(&theirs[index]);
    }
    MapSearch::resetStampCounter(stampStart);
    rules::sortByDepth(theirList);
    const std::int32_t theirStamp = MapSearch::currentStamp();
    MapSearch::resetStampCounter(stampStart);
    ::sortByDepth(myList);
    const std::int32_t myStamp = MapSearch::currentStamp();
    for (std::size_t i = 0; i < myList.size(); ++i) {
        ASSERT_EQ(myList[i] - mine.data(), theirList[i] - theirs.data()) << what << ": position " << i;
    }
    for (std::size_t i = 0; i < mine.size(); ++i) ASSERT_EQ(mine[i].searchStamp, theirs[i].searchStamp) << what;
    EXPECT_EQ(myStamp, theirStamp) << what;
}

TEST(DepthSortEquivalenceTest, aListSortedAgainFollowsEveryChangeOfItsObjects) {
    struct Change {
        const char* what;
        void (*apply)(MapObjectCore&);
    };
    const Change changes[] = {
        {"nothing", [](MapObjectCore&) {}},
        {"near depth", [](MapObjectCore& o) { o.depthMin += 3; }},
        {"far depth", [](MapObjectCore& o) { o.depthMax -= 3; }},
        {"screen left", [](MapObjectCore& o) { o.screenRect.left -= 5; }},
        {"screen bottom", [](MapObjectCore& o) { o.screenRect.bottom += 5; }},
        {"near corner", [](MapObjectCore& o) { o.position.x += 2; }},
        {"far corner", [](MapObjectCore& o) { o.farCorner.y -= 2; }},
        {"drawing number", [](MapObjectCore& o) { o.drawOrder = o.drawOrder == 0 ? 5 : 0; }},
        {"tile id", [](MapObjectCore& o) { o.tileId = static_cast<std::uint16_t>(o.tileId + 1); }},
        {"overlay", [](MapObjectCore& o) { o.state ^= MapObjectCore::kStateOverlay; }},
        {"tile or entity", [](MapObjectCore& o) { o.state ^= MapObjectCore::kStateTile; }},
    };
    const SceneKind kinds[] = {
        {"crowded small boxes", 40, 12, 60, 0, 30, false, false},
        {"some with draw orders", 60, 20, 80, 40, 30, false, false},
        {"projected boxes", 200, 30, 0, 0, 25, false, true},
    };
    Random random(4242);
    for (const SceneKind& kind : kinds) {
        std::vector<MapObjectCore> objects;
        for (int i = 0; i < 300; ++i) objects.push_back(randomSceneObject(random, kind));
        std::vector<std::size_t> list;
        for (std::size_t i = 0; i < objects.size(); ++i) list.push_back(i);
        std::shuffle(list.begin(), list.end(), random);
        // A second list in between, as the other drawing pass sorts its own.
        std::vector<MapObjectCore> others;
        for (int i = 0; i < 50; ++i) others.push_back(randomSceneObject(random, kind));
        std::vector<std::size_t> otherList;
        for (std::size_t i = 0; i < others.size(); ++i) otherList.push_back(i);
        expectSameResultInPlace(objects, list, 100, kind.what);
        for (int round = 0; round < 120; ++round) {
            const Change& change = changes[pick(random, 0, static_cast<std::int32_t>(std::size(changes)) - 1)];
            SCOPED_TRACE(testing::Message() << kind.what << ", round " << round << ", " << change.what);
            // Stable scenes repeat: most rounds change nothing, many change one object.
            if (chance(random, 60)) {
                change.apply(objects[list[static_cast<std::size_t>(pick(random, 0, 299))]]);
            }
            if (chance(random, 10)) {
                std::swap(list[static_cast<std::size_t>(pick(random, 0, 299))],
                          list[static_cast<std::size_t>(pick(random, 0, 299))]);
            }
            if (chance(random, 30)) expectSameResultInPlace(others, otherList, 100, "the other list");
            expectSameResultInPlace(objects, list, static_cast<std::uint32_t>(pick(random, 1, 1000)), change.what);
        }
        // A wrapping counter on a repeat leaves the stamps of a wrapping sort.
        expectSameResultInPlace(objects, list, 0xFFFFFFFFu - 3, "wrapping stamps");
        expectSameResultInPlace(objects, list, 0xFFFFFFFFu - 3, "wrapping stamps again");
    }
    MapSearch::resetStampCounter();
}

TEST(DepthSortEquivalenceTest, aListWithAnObjectTwiceIsSortedAgainAsTheRulesSortIt) {
    const SceneKind kind{"crowded", 30, 10, 40, 20, 40, false, false};
    Random random(99);
    std::vector<MapObjectCore> objects;
    for (int i = 0; i < 40; ++i) objects.push_back(randomSceneObject(random, kind));
    std::vector<std::size_t> list;
    for (int i = 0; i < 80; ++i) list.push_back(static_cast<std::size_t>(pick(random, 0, 39)));
    for (int round = 0; round < 5; ++round) expectSameResultInPlace(objects, list, 100, "repeated objects");
    MapSearch::resetStampCounter();
}

}  // namespace
