// The planner's search against a plain one kept in ordered sets: on random
// maps, slice by slice, the same nodes in the same order with the same costs,
// parents, links and open list, and in the end the same plan.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/map/Box3.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/stream/BOStream.h"
#include "game/entity/actor/PathOpenList.h"
#include "game/entity/actor/PathPlanner.h"
#include "game/entity/actor/tests/PathMover.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"
#include "game/world/tests/WorldFixture.h"

namespace {

using pathtest::kMoverSize;
using worldtest::ScopedWorld;

// Drives two searches over the same random map in lockstep: a slow one built from standard
// containers and the planner's own, comparing counters after a slice and serialized node graphs
// while both are unfinished. Both get their settings from one setup, and the plain search's slice
// must be called once before the first comparison, because the planner has already taken its first
// slice on construction. When both finish, their waypoints and trapped flags are compared. Smaller
// tests then hold the open list, the successor links and the reuse of search nodes against equally
// plain counterparts.
struct SearchSetup {
    Integer3 start;
    Integer3 goal;
    std::int32_t sliceBudget = 0;
    std::int32_t nodeLimit = 0;
    bool allowPartial = false;
    // Squared distance in cells, compared with a strict less-than, so 0 accepts the goal cell
    // alone.
    std::int32_t closeEnoughSq = 0;
};

// Reduces a difference to its sign, so that straightened links of unequal length compare as one
// direction: (0, 0, -7) and (0, 0, -2) both become (0, 0, -1).
std::int32_t clampUnit(std::int32_t v) { return v < -1 ? -1 : (v > 1 ? 1 : v); }

/// The search as a plain reading of its rules: open and closed sets ordered
/// by cell key, the open list a multimap on f, known cells found in the sets.
class ReferenceSearch {
public:
    // Opens the start node with g 0, so its f is just h. No slice runs here; the caller takes the
    // first one.
    explicit ReferenceSearch(const SearchSetup& setup) : s_(setup), sliceBudget_(setup.sliceBudget) {
        if (sliceBudget_ > s_.nodeLimit) sliceBudget_ = s_.nodeLimit;
        PathNode* node = make(s_.start, 0, nullptr);
        openList_.emplace(node->h, openSet_.emplace(PathPlanner::cellKey(s_.start), node).first);
    }

    /// One slice with the budget trimmed to what the limit leaves.
    void slice() {
        // The trimmed value is kept, so the budget only shrinks. With limit 100 and budget 40 the
        // slices count 40, 40 and 20. With limit 41 the second slice has a budget of 1, yet its
        // first new node already makes the count 2, so nodesUsed ends at 42.
        if (s_.nodeLimit - nodesUsed < sliceBudget_) sliceBudget_ = s_.nodeLimit - nodesUsed;
        // Holds for each way out of the loop except a spent budget with nodes left under the
        // limit, which sets it back to false.
        finished = true;
        std::int32_t count = 1;
        for (;;) {
            // No way to the goal is left. This exit does not add the slice's count to nodesUsed,
            // and the planner has to agree on that too.
            if (openSet_.empty()) {
                if (s_.allowPartial && !closedSet_.empty()) end(nearestClosed());
                return;
            }
            // Lowest f first; among equal f the multimap keeps insertion order, so the oldest
            // entry wins.
            const auto first = openList_.begin();
            PathNode* n = first->second->second;
            // The key is read through the open set's iterator, so this must come before the erase
            // that invalidates it.
            closedSet_.emplace(first->second->first, n);
            openSet_.erase(first->second);
            openList_.erase(first);
            const Integer3 d = n->cell - s_.goal;
            // The first factor of each product is widened to 64 bits so that the squares of far
            // cells do not overflow.
            if (n->cell == s_.goal ||
                std::int64_t{d.x} * d.x + std::int64_t{d.y} * d.y + std::int64_t{d.z} * d.z < s_.closeEnoughSq) {
                nodesUsed += count;
                end(n);
                return;
            }
            DirSearch around(Box3(n->cell.x, n->cell.y, n->cell.z, n->cell.x + kMoverSize.x, n->cell.y + kMoverSize.y,
                                  n->cell.z + kMoverSize.z),
                             nullptr, 0, 0, 0);
            theWorld->map.runSearch(around);
            around.resolveMoves();
            bool any = false;
            for (std::int32_t i = 0; i < DirSearch::kCellCount; ++i) any = any || around.cells[i].open != 0;
            if (!any) {
                // Only the start has been expanded and it has no open move. The search ends
                // without waypoints, even when partial plans are allowed.
                if (openSet_.empty() && closedSet_.size() == 1) {
                    trapped = true;
                    return;
                }
                continue;
            }
            // The index order decides the arrival order of new nodes, and with it the ties in the
            // open list and the order of successors.
            for (std::int32_t index = 0; index < DirSearch::kCellCount; ++index) {
                if (around.cells[static_cast<std::size_t>(index)].open == 0) continue;
                // Unpacks the index into x from index / 12, y from -2 to 1 and z from -1 to 1.
                // Index 17 gives 17 / 12 - 1 = 0, 5 % 4 - 2 = -1 and 2 - 1 = 1, the cell one down
                // and one along z.
                const Integer3 c = n->cell + Integer3(index / 12 - 1, (index / 3) % 4 - 2, index % 3 - 1);
                const std::int32_t newG = n->g + PathPlanner::stepCost(n->cell, c);
                const std::int64_t key = PathPlanner::cellKey(c);
                PathNode* m = nullptr;
                if (const auto open = openSet_.find(key); open != openSet_.end()) m = open->second;
                if (const auto closed = closedSet_.find(key); closed != closedSet_.end()) m = closed->second;
                if (m != nullptr) {
                    n->successors.push_back(m);
                    // A cheaper way changes the node but not its entry in the open list, which
                    // keeps the f and the place it was given on arrival. Known cells do not count
                    // against the budget either.
                    if (newG < m->g) m->lowerCost(n, newG);
                    continue;
                }
                m = make(c, newG, n);
                openList_.emplace(newG + m->h, openSet_.emplace(key, m).first);
                n->successors.push_back(m);
                ++count;
                // The budget can run out in the middle of a node's moves. That node is already
                // closed and the next slice takes another, so its remaining moves are not tried;
                // the slice size therefore influences the plan.
                if (count >= sliceBudget_) {
                    nodesUsed += count;
                    if (nodesUsed < s_.nodeLimit) {
                        finished = false;
                    } else if (s_.allowPartial && !closedSet_.empty()) {
                        end(nearestClosed());
                    }
                    return;
                }
            }
        }
    }

    /// The node list and open list as a saved search writes them.
    std::string graphBytes() const {
        std::map<const PathNode*, std::uint32_t> indexOf;
        // The size is taken before the insertion, so nodes are numbered 0, 1, 2 in order of
        // creation.
        for (const PathNode& node : nodes_) indexOf.emplace(&node, static_cast<std::uint32_t>(indexOf.size()));
        return persisttest::written([&](BOStream& out) {
            out.writeUInt(static_cast<std::uint32_t>(nodes_.size()));
            for (const PathNode& node : nodes_) {
                out.writeInt(node.cell.x);
                out.writeInt(node.cell.y);
                out.writeInt(node.cell.z);
                out.writeInt(node.g);
                // Shifted by one so that 0 can mean no parent: the start writes 0 and a child of
                // the start writes 1.
                out.writeUInt(node.parent != nullptr ? indexOf.at(node.parent) + 1 : 0u);
                const auto closed = closedSet_.find(PathPlanner::cellKey(node.cell));
                out.writeByte(closed != closedSet_.end() && closed->second == &node ? 1 : 0);
                out.writeByte(static_cast<std::uint8_t>(node.successors.size()));
                for (const PathNode* next : node.successors) out.writeUInt(indexOf.at(next));
            }
            out.writeUInt(static_cast<std::uint32_t>(openList_.size()));
            // Walks by f and then by arrival, so a difference in tie order alone already changes
            // the bytes.
            for (const auto& [f, entry] : openList_) {
                out.writeInt(f);
                out.writeUInt(indexOf.at(entry->second));
            }
        });
    }

    bool finished = false;
    bool trapped = false;
    std::int32_t nodesUsed = 0;
    // Ordered from the start's side to the end; stays empty when the search finishes without a
    // plan.
    std::vector<Integer3> waypoints;

private:
    PathNode* make(const Integer3& cell, std::int32_t g, PathNode* parent) {
        PathNode& node = nodes_.emplace_back();
        node.cell = cell;
        node.g = g;
        const Integer3 d = cell - s_.goal;
        // Ten per cell along the three axes, with one cell of height free. An offset of (3, 1, -2)
        // gives 10 * (3 + 2 + 1 - 1) = 50, and a level one of (3, 0, -2) gives 50 as well.
        node.h = 10 * (std::abs(d.x) + std::abs(d.z) + std::abs(d.y) - (d.y != 0 ? 1 : 0));
        node.parent = parent;
        return &node;
    }

    PathNode* nearestClosed() const {
        PathNode* best = nullptr;
        for (const auto& [key, node] : closedSet_) {
            // Nearest by h, not by true distance. The strict comparison leaves a tie with the
            // lowest cell key, since the map is walked in key order.
            if (best == nullptr || node->h < best->h) best = node;
        }
        return best;
    }

    /// The plan to the node: straightened, then a waypoint wherever the way turns.
    void end(PathNode* last) {
        waypoints = {last->cell};
        PathPlanner straightener(kMoverSize, nullptr, false);
        // Relinks parents in the search's own nodes, so the graph bytes no longer describe the
        // search afterwards; the test compares them only while the search is unfinished.
        if (last->parent != nullptr) straightener.smoothPath(last);
        Integer3 recorded;
        Integer3 direction;
        std::vector<Integer3> front;
        for (PathNode* v = last->parent; v != nullptr; v = v->parent) {
            if (v->parent != nullptr) {
                const Integer3 d = v->parent->cell - v->cell;
                direction = Integer3(clampUnit(d.x), clampUnit(d.y), clampUnit(d.z));
            }
            // The node before the last is recorded in any case, as recorded starts at zero. The
            // start has no parent and inherits the previous direction, so it is skipped, unless it
            // is the last node's direct parent: then the direction is still zero and the start is
            // kept.
            if (direction == recorded && !(direction == Integer3())) continue;
            recorded = direction;
            front.push_back(v->cell);
        }
        waypoints.insert(waypoints.begin(), front.rbegin(), front.rend());
    }

    SearchSetup s_;
    std::int32_t sliceBudget_ = 0;
    // A deque, because growing at the end leaves the addresses of existing nodes valid, and the
    // sets, parents and successors all hold pointers.
    std::deque<PathNode> nodes_;
    std::map<std::int64_t, PathNode*> openSet_;
    std::map<std::int64_t, PathNode*> closedSet_;
    // Map iterators survive insertions and erasures of other entries, so an entry can lead
    // straight to its place in the open set.
    std::multimap<std::int32_t, std::map<std::int64_t, PathNode*>::iterator> openList_;
};

std::string plannerGraph(const PathPlanner& p) {
    // The positions, options and counts come first, 28 bytes.
    return persisttest::written([&](BOStream& out) { p.writeSearch(out); }).substr(28);
}

/// A floor with random walls and raised blocks around the middle.
void randomMap(World& world, std::mt19937& random) {
    // A failed assertion here leaves only this function, not the calling test. The floor's top is
    // at 8, the level of the random start and goal cells.
    ASSERT_NE(maptest::placeTile(world.map, 1, {0, 6, 0}, {256, 8, 256}), nullptr);
    const int pieces = static_cast<int>(random() % 14);
    for (int i = 0; i < pieces; ++i) {
        const int x = 70 + static_cast<int>(random() % 60);
        const int z = 70 + static_cast<int>(random() % 60);
        const bool wall = random() % 3 != 0;
        const int long_ = 2 + static_cast<int>(random() % 30);
        const int across = 1 + static_cast<int>(random() % 3);
        const bool alongX = random() % 2 == 0;
        // Walls rise 12 above the floor, blocks 1 or 2. The extra draw happens for blocks only.
        const int top = wall ? 20 : 9 + static_cast<int>(random() % 2);
        const Integer3 p(x, 8, z);
        const Integer3 q(x + (alongX ? long_ : across), top, z + (alongX ? across : long_));
        ASSERT_NE(maptest::placeTile(world.map, wall ? 2 : 1, p, q), nullptr);
    }
}

// Lies within the area the pieces are scattered over, and nothing keeps it clear of them.
Integer3 randomCell(std::mt19937& random) {
    return Integer3(75 + static_cast<int>(random() % 50), 8, 75 + static_cast<int>(random() % 50));
}

TEST(PathSearchReferenceTest, plansAsThePlainSearchDoesSliceBySlice) {
    std::mt19937 random(11);
    int ended = 0;
    int sliced = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ScopedWorld world;
        randomMap(*world, random);
        SearchSetup setup;
        setup.start = randomCell(random);
        setup.goal = randomCell(random);
        setup.sliceBudget = 3 + static_cast<std::int32_t>(random() % 150);
        setup.nodeLimit = 20 + static_cast<std::int32_t>(random() % 1200);
        setup.allowPartial = random() % 2 == 0;
        const float radius = static_cast<float>(random() % 3) * 0.5f;
        // Four cells to a unit: radii 0, 0.5 and 1 give squares of 0, 4 and 16. With 4, a cell one
        // diagonal step away, at most 3 squared, is close enough, while two cells straight is not.
        const std::int32_t cells = static_cast<std::int32_t>(radius * 4.0f);
        setup.closeEnoughSq = cells * cells;

        PathPlanner planner(setup.start, setup.goal, kMoverSize, nullptr, setup.sliceBudget, setup.nodeLimit,
                            setup.allowPartial, radius, false, false, false);
        ReferenceSearch plain(setup);
        plain.slice();
        // The bound only stops a search that fails to end. With a limit of at most 1219 and a
        // budget of at least 3, about 407 slices are enough.
        for (int guard = 0; guard < 2000; ++guard) {
            ASSERT_EQ(planner.finished, plain.finished);
            ASSERT_EQ(planner.nodesUsed, plain.nodesUsed);
            if (planner.finished) break;
            ++sliced;
            ASSERT_EQ(plannerGraph(planner), plain.graphBytes());
            planner.runSlice();
            plain.slice();
        }
        ASSERT_TRUE(planner.finished);
        EXPECT_EQ(planner.trapped, plain.trapped);
        EXPECT_EQ(planner.waypoints, plain.waypoints);
        ended += plain.waypoints.empty() ? 0 : 1;
    }
    // The rounds reach goals, run out of nodes and go on over several slices.
    EXPECT_GT(ended, 20);
    EXPECT_LT(ended, 60);
    EXPECT_GT(sliced, 60);
}

TEST(PathOpenListTest, takesEntriesInTheOrderOfAnOrderedMultimap) {
    std::mt19937 random(5);
    std::vector<PathNode> nodes(64);
    for (int round = 0; round < 20; ++round) {
        PathOpenList list;
        std::multimap<std::int32_t, PathNode*> plain;
        // Few distinct f values, so ties are common; the extremes of f too.
        const std::int32_t extremes[] = {INT32_MIN, -1, 0, INT32_MAX};
        for (int op = 0; op < 400; ++op) {
            // Two pushes to one take on average, so the list keeps growing and its order is tested
            // at many sizes.
            if (plain.empty() || random() % 3 != 0) {
                const std::int32_t f =
                    random() % 10 == 0 ? extremes[random() % 4] : static_cast<std::int32_t>(random() % 8) * 10;
                PathNode* node = &nodes[random() % nodes.size()];
                list.push(f, node);
                plain.emplace(f, node);
            } else {
                ASSERT_EQ(list.first().f, plain.begin()->first) << round << " " << op;
                ASSERT_EQ(list.first().node, plain.begin()->second) << round << " " << op;
                list.popFirst();
                plain.erase(plain.begin());
            }
            ASSERT_EQ(list.size(), plain.size());
            // The ordered copy is taken between operations, so the checks that follow also show
            // that it left the list itself intact.
            if (op % 50 == 0) {
                const std::vector<PathOpenList::Entry> ordered = list.inOrder();
                auto it = plain.begin();
                for (const PathOpenList::Entry& entry : ordered) {
                    ASSERT_EQ(entry.f, it->first);
                    ASSERT_EQ(entry.node, it->second);
                    ++it;
                }
            }
        }
        list.clear();
        EXPECT_TRUE(list.empty());
        // A cleared list numbers arrivals afresh and still keeps ties in order.
        list.push(5, &nodes[1]);
        list.push(5, &nodes[2]);
        EXPECT_EQ(list.first().node, &nodes[1]);
    }
}

TEST(PathNodeLinksTest, holdsAnyNumberInOrderAndStartsOverWhenCleared) {
    std::vector<PathNode> nodes(40);
    PathNodeLinks links;
    // Counts on both sides of the inline capacity, then a small one after the largest, so
    // leftovers of a longer list would show.
    for (const std::size_t count : {std::size_t{0}, std::size_t{3}, PathNodeLinks::kInline, PathNodeLinks::kInline + 1,
                                    std::size_t{36}, std::size_t{2}}) {
        links.clear();
        std::vector<PathNode*> plain;
        for (std::size_t i = 0; i < count; ++i) {
            // 7 and 40 share no factor, so the nodes are distinct but not in address order: 0, 7,
            // 14, 21, 28, 35, 2.
            PathNode* node = &nodes[(i * 7) % nodes.size()];
            links.push_back(node);
            plain.push_back(node);
        }
        ASSERT_EQ(links.size(), count);
        EXPECT_EQ(links.empty(), count == 0);
        EXPECT_EQ(std::vector<PathNode*>(links.begin(), links.end()), plain) << count;
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(links[i], plain[i]);
    }
}

TEST(PathPlannerRoomTest, aSearchInTheRoomALongerOneLeftPlansAsANewOne) {
    // Searches hand their nodes on when they end: a later search must not see
    // anything of an earlier one, whichever was larger.
    ScopedWorld world;
    ASSERT_NE(maptest::placeTile(world->map, 1, {0, 6, 0}, {256, 8, 256}), nullptr);
    // Stands across the straight way from z 100 to z 130, so the plan has to go round an end of
    // the wall.
    ASSERT_NE(maptest::placeTile(world->map, 2, {90, 8, 110}, {120, 20, 112}), nullptr);
    const auto planned = [] {
        PathPlanner p(Integer3(100, 8, 100), Integer3(104, 8, 130), kMoverSize, nullptr, 40, 5000, false, 0.0f, false,
                      false, false);
        for (int guard = 0; !p.finished && guard < 1000; ++guard) p.runSlice();
        return std::make_pair(p.waypoints, p.nodesUsed);
    };
    const auto first = planned();
    for (int i = 0; i < 3; ++i) {
        {
            // A long search in flight beside a short one, both released.
            PathPlanner far(Integer3(100, 8, 100), Integer3(200, 8, 200), kMoverSize, nullptr, 900, 3000, true, 0.0f,
                            false, false, false);
            // Destroyed before the longer search, as locals go in reverse order, so the next plan
            // follows releases of both sizes.
            PathPlanner near(Integer3(100, 8, 100), Integer3(103, 8, 100), kMoverSize, nullptr, 10, 50, false, 0.0f,
                             false, false, false);
        }
        EXPECT_EQ(planned(), first) << i;
    }
}

}  // namespace
