/*
 * Checks Region in three ways. Tables of cases fix the exact list, order included, that one
 * addition or a few subtractions leave. Random runs keep a PixelMask beside the region, and
 * expectMatches asks that the rectangles cover just the set pixels, once each. Last, plainadd
 * repeats the adding rules without the shortcut for distant rectangles, and both must give the
 * same list. The random engines have fixed seeds, so a failing run can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/window/Region.h"

namespace {

using Rects = std::vector<Rect>;

// Goes through addRect, so rectangles that touch or overlap may already be merged or cut before a
// case starts; the held lists used here are apart and come out as written.
Region regionOf(const Rects& rects) {
    Region region;
    for (const Rect& r : rects) region.addRect(r);
    return region;
}

struct AddCase {
    const char* name;
    Rects held;
    Rect added;
    Rects expected;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class RegionAddTest : public testing::TestWithParam<AddCase> {};

TEST_P(RegionAddTest, keepsTheListInTheRulesOrder) {
    const AddCase& c = GetParam();
    Region region = regionOf(c.held);
    region.addRect(c.added);
    // Vectors compare element by element, so the right area in another order fails.
    EXPECT_EQ(region.rects(), c.expected);
}

// A band is made only if it is larger than the held rectangle it cuts. In bandOverTallerHeld it is
// 30 by 10 = 300 against 150, so the held one shrinks to (0,10,10,15), which is added before the
// band. In bandNotLargerStaysApart both areas are 200 and nothing merges. In containsSeveral the
// two swallowed rectangles vanish, the third moves to the front and the new one is appended. The
// lambda makes each case name part of a test name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegionAddTest,
    testing::Values(AddCase{"emptyIgnored", {Rect(0, 0, 10, 10)}, Rect(5, 5, 5, 9), {Rect(0, 0, 10, 10)}},
                    AddCase{"insideHeldIgnored", {Rect(0, 0, 10, 10)}, Rect(2, 2, 8, 8), {Rect(0, 0, 10, 10)}},
                    AddCase{"containsSeveral",
                            {Rect(0, 0, 5, 5), Rect(20, 20, 25, 25), Rect(50, 0, 60, 3)},
                            Rect(-1, -1, 30, 30),
                            {Rect(50, 0, 60, 3), Rect(-1, -1, 30, 30)}},
                    AddCase{"mergesRightNeighbour", {Rect(0, 0, 10, 10)}, Rect(10, 0, 20, 10), {Rect(0, 0, 20, 10)}},
                    AddCase{"mergesLeftNeighbour", {Rect(10, 0, 20, 10)}, Rect(0, 0, 10, 10), {Rect(0, 0, 20, 10)}},
                    AddCase{"mergesBelow", {Rect(0, 0, 10, 10)}, Rect(0, 10, 10, 20), {Rect(0, 0, 10, 20)}},
                    AddCase{"mergesAbove", {Rect(0, 10, 10, 20)}, Rect(0, 0, 10, 10), {Rect(0, 0, 10, 20)}},
                    AddCase{"bandOverTallerHeld",
                            {Rect(0, 0, 10, 15)},
                            Rect(10, 0, 30, 10),
                            {Rect(0, 10, 10, 15), Rect(0, 0, 30, 10)}},
                    AddCase{"bandOverTallerHeldSameBottom",
                            {Rect(0, 0, 10, 15)},
                            Rect(10, 5, 30, 15),
                            {Rect(0, 0, 10, 5), Rect(0, 5, 30, 15)}},
                    AddCase{"bandNotLargerStaysApart",
                            {Rect(0, 0, 10, 20)},
                            Rect(10, 0, 20, 10),
                            {Rect(0, 0, 10, 20), Rect(10, 0, 20, 10)}},
                    AddCase{"bandOverShorterHeldIsNotMade",
                            {Rect(0, 0, 10, 5)},
                            Rect(10, 0, 30, 10),
                            {Rect(0, 0, 10, 5), Rect(10, 0, 30, 10)}},
                    AddCase{"overlapCutIntoPieces",
                            {Rect(0, 0, 10, 10)},
                            Rect(5, 5, 15, 15),
                            {Rect(0, 0, 10, 10), Rect(10, 5, 15, 10), Rect(5, 10, 15, 15)}}),
    [](const testing::TestParamInfo<AddCase>& info) { return info.param.name; });

struct SubtractCase {
    const char* name;
    Rects held;
    Rects subtracted;
    Rects expected;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const SubtractCase& c, std::ostream* os) { *os << c.name; }

class RegionSubtractTest : public testing::TestWithParam<SubtractCase> {};

TEST_P(RegionSubtractTest, leavesThePiecesInOrder) {
    const SubtractCase& c = GetParam();
    Region region = regionOf(c.held);
    for (const Rect& r : c.subtracted) region.subtractRect(r);
    EXPECT_EQ(region.rects(), c.expected);
}

// The hole leaves the strips left and right of it first, limited to rows 10 to 20, then the
// full-width parts above and below. In the second case the areas only share the edges x = 10 and y
// = 10 with the held rectangle.
INSTANTIATE_TEST_SUITE_P(Cases, RegionSubtractTest,
                         testing::Values(SubtractCase{"holeLeavesFourPieces",
                                                      {Rect(0, 0, 30, 30)},
                                                      {Rect(10, 10, 20, 20)},
                                                      {Rect(0, 10, 10, 20), Rect(20, 10, 30, 20), Rect(0, 0, 30, 10),
                                                       Rect(0, 20, 30, 30)}},
                                         SubtractCase{"touchingRectanglesChangeNothing",
                                                      {Rect(0, 0, 10, 10)},
                                                      {Rect(10, 0, 20, 10), Rect(0, 10, 10, 20)},
                                                      {Rect(0, 0, 10, 10)}}),
                         [](const testing::TestParamInfo<SubtractCase>& info) { return info.param.name; });

TEST(RegionTest, intersectionsAndOffsets) {
    Region region = regionOf({Rect(0, 0, 10, 10), Rect(20, 0, 30, 10)});
    // Pixel (9,9) is shared here, while the next rectangle exactly fills the gap between the two
    // held ones and shares only edges.
    EXPECT_TRUE(region.intersectsRect(Rect(9, 9, 12, 12)));
    EXPECT_FALSE(region.intersectsRect(Rect(10, 0, 20, 10)));
    EXPECT_FALSE(Region().intersectsRect(Rect(0, 0, 5, 5)));

    const Region moved(region, Point(5, -5));
    EXPECT_EQ(moved.rects(), (Rects{Rect(5, -5, 15, 5), Rect(25, -5, 35, 5)}));

    Region cut = region;
    // The clip spans the gap, so each held rectangle keeps its own part: x 5 to 10 and x 20 to 25,
    // both in rows 5 to 8.
    cut.intersectRect(Rect(5, 5, 25, 8));
    EXPECT_EQ(cut.rects(), (Rects{Rect(5, 5, 10, 8), Rect(20, 5, 25, 8)}));
    cut.intersectRect(Rect());
    EXPECT_TRUE(cut.empty());

    Region other = regionOf({Rect(5, 0, 25, 5)});
    Region both = region;
    // Only the overlaps with x 5 to 25, y 0 to 5 stay, and the gap from 10 to 20 remains
    // uncovered.
    both.intersectRegion(other);
    EXPECT_EQ(both.rects(), (Rects{Rect(5, 0, 10, 5), Rect(20, 0, 25, 5)}));
}

/// A literal reference: one flag per pixel of a small board.
class PixelMask {
public:
    // The generators used with the mask keep their rectangles within 0 to 48; expectMatches fails
    // on a region that reaches outside.
    static constexpr int kSide = 48;
    void set(const Rect& r, bool value) {
        // Right and bottom are excluded, as in Region, and the clamps keep the index within the
        // board. An empty rectangle runs no loop and changes nothing.
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, kSide); ++y) {
            for (int x = std::max(r.left, 0); x < std::min(r.right, kSide); ++x) bits_[y * kSide + x] = value;
        }
    }
    bool at(int x, int y) const { return bits_[y * kSide + x]; }

private:
    std::vector<bool> bits_ = std::vector<bool>(kSide * kSide, false);
};

/// Checks the region's rectangles against the mask: non-empty, no overlaps,
/// and covering exactly the set pixels.
void expectMatches(const Region& region, const PixelMask& mask) {
    // Counts, not flags: a pixel covered twice shows up as 2, which a flag would hide.
    std::vector<int> cover(PixelMask::kSide * PixelMask::kSide, 0);
    for (const Rect& r : region) {
        ASSERT_FALSE(r.isEmpty());
        // The bounds are asserted before the counting, since coordinates outside the board would
        // index past cover. An ASSERT leaves only this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_GE(r.left, 0);
        ASSERT_GE(r.top, 0);
        ASSERT_LE(r.right, PixelMask::kSide);
        ASSERT_LE(r.bottom, PixelMask::kSide);
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) ++cover[y * PixelMask::kSide + x];
        }
    }
    for (int y = 0; y < PixelMask::kSide; ++y) {
        for (int x = 0; x < PixelMask::kSide; ++x) {
            ASSERT_LE(cover[y * PixelMask::kSide + x], 1) << "overlap at " << x << "," << y;
            ASSERT_EQ(cover[y * PixelMask::kSide + x] == 1, mask.at(x, y)) << "at " << x << "," << y;
        }
    }
}

/// Random adds and subtracts checked against the mask after every step.
struct MaskCase {
    const char* name;
    std::uint32_t seed;
    int steps;
    /// A step subtracts when random() % subtractOneIn is 0, and adds otherwise.
    std::uint32_t subtractOneIn;
    Rect (*nextRect)(std::mt19937& random);
};

// Names the case in test listings instead of its bytes.
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class RegionMaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(RegionMaskTest, matchesAPixelMask) {
    const MaskCase& c = GetParam();
    std::mt19937 random(c.seed);
    // The engine is not seeded again between rounds, so each round goes on with fresh draws on an
    // empty region and mask.
    for (int round = 0; round < 200; ++round) {
        Region region;
        PixelMask mask;
        for (int step = 0; step < c.steps; ++step) {
            const Rect r = c.nextRect(random);
            const bool add = random() % c.subtractOneIn != 0;
            if (add) {
                region.addRect(r);
            } else {
                region.subtractRect(r);
            }
            // The same flag steers both: an addition sets the pixels, a subtraction clears them.
            mask.set(r, add);
            ASSERT_NO_FATAL_FAILURE(expectMatches(region, mask)) << "round " << round << " step " << step;
        }
    }
}

/// Any rectangle on the board, empty ones included.
Rect anyRect(std::mt19937& random) {
    // The remainder by 49 gives 0 to 48, so an edge can lie on the far border of the board.
    auto coordinate = [&] { return static_cast<std::int32_t>(random() % (PixelMask::kSide + 1)); };
    std::int32_t x0 = coordinate(), x1 = coordinate(), y0 = coordinate(), y1 = coordinate();
    // Swapping puts the edges in order; equal draws stay as they are and make an empty rectangle.
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    return Rect(x0, y0, x1, y1);
}

/// Small rectangles on an 8-pixel grid, so that edges line up and the merge rules run.
Rect gridRect(std::mt19937& random) {
    // Starts are 0 to 40 and sides 8, 16 or 24, clipped to the board: x = 40 with w = 24 ends at
    // 48 instead of 64, and at least 8 pixels remain.
    const std::int32_t x = static_cast<std::int32_t>(random() % 6) * 8;
    const std::int32_t y = static_cast<std::int32_t>(random() % 6) * 8;
    const std::int32_t w = static_cast<std::int32_t>(random() % 3 + 1) * 8;
    const std::int32_t h = static_cast<std::int32_t>(random() % 3 + 1) * 8;
    return Rect(x, y, std::min(x + w, 48), std::min(y + h, 48));
}

// The grid run subtracts in one step of four on average, instead of one of three, and takes 60
// steps instead of 40.
INSTANTIATE_TEST_SUITE_P(Cases, RegionMaskTest,
                         testing::Values(MaskCase{"randomAddsAndSubtracts", 1234, 40, 3, anyRect},
                                         MaskCase{"gridAddsMerge", 77, 60, 4, gridRect}),
                         [](const testing::TestParamInfo<MaskCase>& info) { return info.param.name; });

TEST(RegionTest, intersectRegionMatchesAPixelMask) {
    std::mt19937 random(5);
    auto randomRegion = [&](PixelMask& mask) {
        Region region;
        for (int i = 0; i < 12; ++i) {
            // Starts reach 39 and sides 8, so the far edge is at most 47 and inside the mask.
            const std::int32_t x = static_cast<std::int32_t>(random() % 40);
            const std::int32_t y = static_cast<std::int32_t>(random() % 40);
            const Rect r(x, y, x + static_cast<std::int32_t>(random() % 8 + 1),
                         y + static_cast<std::int32_t>(random() % 8 + 1));
            region.addRect(r);
            mask.set(r, true);
        }
        return region;
    };
    for (int round = 0; round < 100; ++round) {
        PixelMask a, b, both;
        Region ra = randomRegion(a);
        const Region rb = randomRegion(b);
        for (int y = 0; y < PixelMask::kSide; ++y) {
            for (int x = 0; x < PixelMask::kSide; ++x) {
                // The expected result is the pixelwise AND, computed from the masks alone, without
                // any Region code.
                if (a.at(x, y) && b.at(x, y)) both.set(Rect(x, y, x + 1, y + 1), true);
            }
        }
        ra.intersectRegion(rb);
        ASSERT_NO_FATAL_FAILURE(expectMatches(ra, both));
    }
}

// ---- Adding against every held rectangle in turn ---------------------------------------

namespace plainadd {

bool holds(const Rect& outer, const Rect& inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

std::int64_t areaOf(const Rect& r) { return r.width() * r.height(); }

/// The side-merge rule, as Region keeps it.
bool besideMerge(Rects& held, std::size_t index, const Rect& r, Rects& pending) {
    // A copy, because erase() removes the slot and e is still needed for the remainder.
    const Rect e = held[index];
    const bool eLeft = e.right == r.left;
    const std::int32_t bandLeft = eLeft ? e.left : r.left;
    const std::int32_t bandRight = eLeft ? r.right : e.right;
    const bool sameTop = e.top == r.top;
    const bool sameBottom = e.bottom == r.bottom;
    const auto erase = [&] { held.erase(held.begin() + static_cast<std::ptrdiff_t>(index)); };
    if (sameTop && sameBottom) {
        erase();
        pending.push_back(Rect(bandLeft, e.top, bandRight, e.bottom));
        return true;
    }
    const Rect band(bandLeft, r.top, bandRight, r.bottom);
    if (sameTop && e.bottom > r.bottom) {
        if (areaOf(band) <= areaOf(e)) return false;
        erase();
        // Pushed in reverse: the remainder comes off the stack first and is added ahead of the
        // band, the order Region gets from pushInOrder.
        pending.push_back(band);
        pending.push_back(Rect(e.left, r.bottom, e.right, e.bottom));
        return true;
    }
    if (sameBottom && e.top < r.top) {
        if (areaOf(band) <= areaOf(e)) return false;
        erase();
        pending.push_back(band);
        pending.push_back(Rect(e.left, e.top, e.right, r.top));
        return true;
    }
    return false;
}

/// Every held rectangle is tried against each piece, first to last.
void addRect(Rects& held, const Rect& added) {
    Rects pending{added};
    while (!pending.empty()) {
        const Rect r = pending.back();
        pending.pop_back();
        if (r.isEmpty()) continue;
        bool taken = false;
        std::size_t i = 0;
        // Region skips a run of rectangles that do not touch r; here each one goes through the
        // rules below, which must come to the same result.
        while (!taken && i < held.size()) {
            const Rect e = held[i];
            if (holds(r, e)) {
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (Region::overlaps(r, e)) {
                const std::int32_t bandTop = std::max(r.top, e.top);
                const std::int32_t bandBottom = std::min(r.bottom, e.bottom);
                Rects pieces;
                if (r.left < e.left) pieces.emplace_back(r.left, bandTop, e.left, bandBottom);
                if (e.right < r.right) pieces.emplace_back(e.right, bandTop, r.right, bandBottom);
                if (r.top < e.top) pieces.emplace_back(r.left, r.top, r.right, e.top);
                if (e.bottom < r.bottom) pieces.emplace_back(r.left, e.bottom, r.right, r.bottom);
                pending.insert(pending.end(), pieces.rbegin(), pieces.rend());
                taken = true;
            } else if ((e.right == r.left || e.left == r.right) && besideMerge(held, i, r, pending)) {
                taken = true;
            } else if (e.left == r.left && e.right == r.right && (e.top == r.bottom || e.bottom == r.top)) {
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
                pending.push_back(e.top == r.bottom ? Rect(e.left, r.top, e.right, e.bottom)
                                                    : Rect(e.left, e.top, e.right, r.bottom));
                taken = true;
            } else {
                // Moves on only if no rule applied; after an erase the same index already holds
                // the next rectangle.
                ++i;
            }
        }
        if (!taken) held.push_back(r);
    }
}

}  // namespace plainadd

TEST(RegionTest, addingKeepsTheSameListAsTryingEveryHeldRectangle) {
    // Small grids make shared edges, equal tops and nested rectangles common;
    // the wide one gives long lists of rectangles far apart.
    struct Scene {
        const char* what;
        std::int32_t span;
        std::int32_t maxSide;
        int rects;
    };
    // In the tight grid starts run from 0 to 12 and sides from 0 to 6, so 60 rectangles share an
    // area of at most 18 by 18.
    const Scene scenes[] = {{"tight grid", 12, 6, 60}, {"loose grid", 60, 12, 200}, {"wide", 4000, 40, 600}};
    std::mt19937 random(8081);
    for (const Scene& scene : scenes) {
        for (int round = 0; round < 30; ++round) {
            std::uniform_int_distribution<std::int32_t> place(0, scene.span);
            // A side of 0 is possible, so empty rectangles are tried too.
            std::uniform_int_distribution<std::int32_t> side(0, scene.maxSide);
            Region region;
            Rects plain;
            for (int k = 0; k < scene.rects; ++k) {
                const std::int32_t left = place(random);
                const std::int32_t top = place(random);
                const Rect r(left, top, left + side(random), top + side(random));
                region.addRect(r);
                plainadd::addRect(plain, r);
                // Comparing after each addition stops at the first rectangle where the lists
                // differ and names it.
                ASSERT_EQ(region.rects(), plain) << scene.what << ", round " << round << ", rectangle " << k;
            }
        }
    }
}

}  // namespace
