/*
 * Searches the map's cells best-first for a route, turns the chain of nodes it finds into
 * waypoints, and then steers a mover along them. The search runs in slices: searchSlice goes on
 * until it reaches the goal, runs out of open nodes or uses up its budget, and leaves finished
 * false if another runSlice may continue. Nodes, index and open list are given up when the search
 * ends, so a finished plan is just waypoints with current and previous as positions in them.
 * replan cuts away the front of such a plan, searches a way to what is left and joins the two.
 * Memory passes from one planner to the next through shelves that belong to the thread.
 */
#include "game/entity/actor/PathPlanner.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include "engine/map/Box3.h"
#include "engine/map/MapProjection.h"
#include "engine/map/MapSearch.h"
#include "engine/map/TileFlags.h"
#include "engine/math/Saturate.h"
#include "engine/profile/Profile.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamLimits.h"
#include "game/entity/Entity.h"
#include "game/entity/actor/ActorInternal.h"
#include "game/entity/actor/PathStepSearch.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

// Cells read from a saved plan can be anything: sums and squares of them go
// through 64 bits or doubles so no value can overflow.
std::int32_t add(std::int32_t a, std::int64_t b) { return saturateToInt32(std::int64_t{a} + b); }

double distanceSquared(const Integer3& a, const Integer3& b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    const double dz = static_cast<double>(a.z) - b.z;
    return dx * dx + dy * dy + dz * dz;
}

std::int32_t clampUnit(std::int64_t v) { return v < -1 ? -1 : (v > 1 ? 1 : static_cast<std::int32_t>(v)); }

/// The difference b − a with each component clamped to −1..1.
Integer3 clampedDirection(const Integer3& a, const Integer3& b) {
    return {clampUnit(std::int64_t{b.x} - a.x), clampUnit(std::int64_t{b.y} - a.y), clampUnit(std::int64_t{b.z} - a.z)};
}

/// b − a when it is a neighbour step (squared length below 4), else (0, 0, 0).
Integer3 unitStep(const Integer3& a, const Integer3& b) {
    // A diagonal step such as (1, 1, 1) has squared length 3 and passes; two cells straight on
    // give 4 and count as no step. Past this test the plain int subtraction below cannot overflow.
    if (distanceSquared(a, b) >= 4.0) return {};
    return {b.x - a.x, b.y - a.y, b.z - a.z};
}

// The radius is in world units, four cells to the unit: 1.5 gives 6 cells and a result of 36. A
// radius of 0 gives 0, and since searchSlice compares with a strict less-than, only the goal cell
// itself then counts as reached.
std::int32_t closeEnough(float radius) {
    const std::int64_t cells = MapProjection::truncate(radius * 4.0f);
    return saturateToInt32(cells * cells);
}

using actorinternal::cellOf;
using actorinternal::worldPoint;

// The whole part of the root, so 10 gives 3 and a diagonal step, with squared length 2, gives 1.
std::uint32_t integerSquareRoot(double value) {
    // Written as a negated comparison so that NaN gives 0 as well.
    if (!(value > 0.0)) return 0;
    auto root = static_cast<std::uint64_t>(std::sqrt(value));
    // The float root can be one off either way for large values.
    while (root > 0 && static_cast<double>(root) * static_cast<double>(root) > value) --root;
    while (static_cast<double>(root + 1) * static_cast<double>(root + 1) <= value) ++root;
    // Opposite corners of the 32-bit cell range are about 1.73 times 2^32 apart, more than the
    // return type can hold.
    return static_cast<std::uint32_t>(root > 0xFFFFFFFFu ? 0xFFFFFFFFu : root);
}

// withEntities sets both switches of the search together. shortcutFrom passes true for the
// corridor the mover would walk through and false for the floor below it.
bool touchesAnything(const Box3& box, bool withEntities) {
    TouchSearch search;
    search.includeEntities = withEntities ? 1 : 0;
    search.wholeWindows = withEntities ? 1 : 0;
    search.setBox(box.ordered());
    theWorld->map.runSearch(search);
    return search.result != nullptr;
}

/// Whether every box of a row of floor boxes, one a step along x or z, is
/// touched by a tile instance, as a touch search of each box answers: one
/// walk over the row's whole box serves every step.
class FloorRowSearch : public MapSearch {
public:
    // floored_ has one bit for each step, so a row cannot be longer than its 64 bits. shortcutFrom
    // tests longer rows box by box.
    static constexpr std::int64_t kMaxSteps = 64;

    /// Steps first..first + count - 1 along z (else x), across at the other
    /// coordinate, under level y, for a mover of the size.
    FloorRowSearch(std::int32_t first, std::int32_t count, bool alongZ, std::int32_t across, std::int32_t y,
                   const Integer3& size)
        : first_(first), count_(count), alongZ_(alongZ), across_(across), y_(y), size_(size) {
        onlyHitsOverlapping = 1;
        // Consecutive boxes differ in one coordinate alone, so the low corner of the first and the
        // high corner of the last enclose the whole row. This needs a count of at least 1.
        const Box3 low = stepBox(0);
        const Box3 high = stepBox(count - 1);
        setBox(Box3(low.x0, low.y0, low.z0, high.x1, high.y1, high.z1).ordered());
    }

    // One object may be the floor of several steps, so it is held against each step that has none
    // yet.
    void test(MapObjectCore* object) override {
        if (!object->isTileInstance() || !commonHit(object)) return;
        for (std::int32_t i = 0; i < count_; ++i) {
            const std::uint64_t bit = std::uint64_t{1} << i;
            if ((floored_ & bit) == 0 && meetsBox(*object, stepBox(i).ordered())) floored_ |= bit;
        }
        // Once every step has its floor, no further object can change the answer.
        if (allFloored()) done = 1;
    }

    // The mask has the lowest count_ bits set: 3 steps give 7. A count of 64 needs its own case,
    // because shifting a 64-bit value by 64 is undefined.
    bool allFloored() const {
        return floored_ == (count_ == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count_) - 1);
    }

private:
    // The box is the mover's footprint, one level thick, right under its feet. Along z with first
    // 10, across 5, y 20 and a size of 2 by 2, step 2 covers x 5 to 7, y 19 to 20 and z 12 to 14.
    Box3 stepBox(std::int32_t i) const {
        const std::int32_t at = first_ + i;
        // Subtracted as unsigned, because the lowest possible y would overflow a signed
        // subtraction.
        const auto under = static_cast<std::int32_t>(static_cast<std::uint32_t>(y_) - 1u);
        if (alongZ_) return Box3(across_, under, at, add(across_, size_.x), y_, add(at, size_.z));
        return Box3(at, under, across_, add(at, size_.x), y_, add(across_, size_.z));
    }

    std::int32_t first_;
    std::int32_t count_;
    bool alongZ_;
    std::int32_t across_;
    std::int32_t y_;
    Integer3 size_;
    std::uint64_t floored_ = 0;
};

void writeCell(BOStream& out, const Integer3& c) {
    out.writeInt(c.x);
    out.writeInt(c.y);
    out.writeInt(c.z);
}

void writeVector(BOStream& out, const Vector3& v) {
    out.writeFloat(v.x);
    out.writeFloat(v.y);
    out.writeFloat(v.z);
}

void readCell(BIStream& in, Integer3& c) {
    in.readInt(c.x);
    in.readInt(c.y);
    in.readInt(c.z);
}

void readVector(BIStream& in, Vector3& v) {
    in.readFloat(v.x);
    in.readFloat(v.y);
    in.readFloat(v.z);
}

// Any byte other than 0 counts as true. read does not look at the result of each call; it asks the
// stream once, after the last field.
bool readFlag(BIStream& in, bool& flag) {
    std::uint8_t b = 0;
    in.readByte(b);
    flag = b != 0;
    return !in.failed();
}

}  // namespace

// ---- Nodes ------------------------------------------------------------------------------

void PathNode::lowerCost(PathNode* newParent, std::int32_t newG) {
    // Each frame is a node with its new route and how far through its
    // successors the propagation has gone: the recursion, unrolled.
    struct Frame {
        PathNode* node;
        std::size_t next;
    };
    // Only a strictly cheaper route goes further, here and in the loop below. Successor links can
    // form circles, and the propagation ends because each push has lowered a g.
    if (newG >= g) return;
    g = newG;
    parent = newParent;
    // Most nodes met again are still open, with nothing to pass the saving on to.
    if (successors.empty()) return;
    // One stack per thread serves every call: the propagation never nests.
    thread_local std::vector<Frame> stack;
    stack.clear();
    stack.push_back({this, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.node->successors.size()) {
            stack.pop_back();
            continue;
        }
        // Both pointers are taken and the frame's position is moved on before the push below,
        // which may reallocate the stack and leave top dangling.
        PathNode* m = top.node;
        PathNode* s = m->successors[top.next++];
        // If m fell from 20 to 12, a successor one diagonal step away that stood at 30 gets the
        // candidate 22 and is lowered in turn.
        const std::int32_t candidate = m->g + PathPlanner::stepCost(m->cell, s->cell);
        if (candidate >= s->g) continue;
        s->g = candidate;
        s->parent = m;
        stack.push_back({s, 0});
    }
}

// ---- Construction ------------------------------------------------------------------------

PathPlanner::PathPlanner(const Integer3& startCell, const Integer3& goalCell, const Integer3& boxSize,
                         MapObjectCore* ignore, std::int32_t budget, std::int32_t limit, bool partial,
                         float arrivalRadius, bool climb, bool actorsBlockSearch, bool doors)
    : radius(arrivalRadius),
      size(boxSize),
      ignoreObject(ignore),
      requestedGoal(goalCell),
      closeEnoughSq(closeEnough(arrivalRadius)),
      sliceBudget(budget < limit ? budget : limit),
      allowPartial(partial),
      start(startCell),
      nodeLimit(limit),
      climbOption(climb),
      actorsBlock(actorsBlockSearch),
      doorsPassable(doors),
      goal(goalCell) {
    // The room must be fetched before the start node is stored, since refillPool leaves an index
    // that already has room alone. The first slice runs right here, so a short search can be
    // finished when the constructor returns.
    refillPool();
    addStartNode();
    finished = false;
    runSlice();
}

// Starts no search. read can fill such a planner with a saved plan.
PathPlanner::PathPlanner(const Integer3& boxSize, MapObjectCore* ignore, bool climb)
    : size(boxSize), ignoreObject(ignore), climbOption(climb) {}

PathPlanner::~PathPlanner() { releaseSearch(); }

void PathPlanner::runSlice() {
    // The last slice gets no more than the limit leaves: with a limit of 1000, 900 nodes used and
    // a budget of 300, it runs with 100. Calling again after the end finds an empty open list and
    // leaves the waypoints as they are.
    if (nodeLimit - nodesUsed < sliceBudget) sliceBudget = nodeLimit - nodesUsed;
    searchSlice();
    if (finished) releaseSearch();
}

// Ends the search without building a plan; the waypoints stay as they are.
void PathPlanner::endSearch() {
    finished = true;
    releaseSearch();
}

// ---- Node pool ---------------------------------------------------------------------------

namespace {

// Set when the thread's block shelf has been destroyed: pools destroyed later
// (static planners) free their blocks instead.
thread_local bool blockShelfGone = false;

}  // namespace

std::vector<std::unique_ptr<PathNodePool::Block>>* PathNodePool::shelf() {
    struct Shelf {
        std::vector<std::unique_ptr<Block>> blocks;
        ~Shelf() { blockShelfGone = true; }
    };
    // The flag has no destructor, so it can still be read when the shelf itself is gone. It must
    // be tested before the shelf is touched.
    if (blockShelfGone) return nullptr;
    thread_local Shelf spare;
    return &spare.blocks;
}

std::size_t PathNodePool::shelvedBlocks() {
    const auto* spare = shelf();
    return spare != nullptr ? spare->size() : 0;
}

PathNodePool& PathNodePool::operator=(PathNodePool&& other) noexcept {
    if (this == &other) return *this;
    release();
    // The blocks change hands by pointer. The nodes keep their addresses, so the links among them,
    // and the index and open list that point at them, stay valid.
    blocks_ = std::move(other.blocks_);
    used_ = other.used_;
    longLinks_ = other.longLinks_;
    // The source must count from 0 again: make and at find a node's block from its number, and a
    // leftover used_ would reach past the emptied list of blocks.
    other.blocks_.clear();
    other.used_ = 0;
    other.longLinks_ = false;
    return *this;
}

// make calls this exactly when all blocks are full, so nodes fill the blocks in order and the i-th
// node can be found by division.
void PathNodePool::addBlock() {
    auto* spare = shelf();
    if (spare != nullptr && !spare->empty()) {
        blocks_.push_back(std::move(spare->back()));
        spare->pop_back();
        return;
    }
    // Left unwritten: make builds each node as it hands it out.
    blocks_.push_back(std::unique_ptr<Block>(new Block));
}

void PathNodePool::clear() {
    if (longLinks_) {
        // Node destructors are never run. Heap memory held by long link lists has to be given back
        // here, while used_ still says how many nodes there are.
        for (std::size_t i = 0; i < used_; ++i) at(i).successors.clear();
        longLinks_ = false;
    }
    used_ = 0;
}

void PathNodePool::release() {
    // The nodes are cleared first, because a block taken from the shelf is built over without a
    // look at what it held.
    clear();
    auto* spare = shelf();
    for (std::unique_ptr<Block>& block : blocks_) {
        if (spare == nullptr || spare->size() >= kMaxShelvedBlocks) break;
        spare->push_back(std::move(block));
    }
    // What the shelf had no room for goes back to the heap.
    blocks_.clear();
}

namespace {

/// A finished search's index and open list, kept for the next search so that
/// starting one allocates nothing (its nodes' blocks go to the pool's shelf).
struct SearchRoom {
    PathNodeIndex index;
    PathOpenList openList;
};

// A room of a search larger than this goes back to the heap: one long search
// must not hold its memory for good.
constexpr std::size_t kMaxShelvedNodes = 4096;
constexpr std::size_t kMaxShelvedRooms = 16;

// Set when the thread's shelf has been destroyed: planners destroyed later
// (static ones) free their rooms instead.
thread_local bool shelfGone = false;

struct Shelf {
    std::vector<SearchRoom> rooms;
    ~Shelf() { shelfGone = true; }
};

Shelf* shelf() {
    if (shelfGone) return nullptr;
    thread_local Shelf rooms;
    return &rooms;
}

}  // namespace

void PathPlanner::refillPool() {
    // An index that has room keeps it. If the shelf has nothing to offer either, index and open
    // list simply allocate as the search fills them.
    if (nodeIndex.hasRoom()) return;
    Shelf* spare = shelf();
    if (spare == nullptr || spare->rooms.empty()) return;
    SearchRoom& room = spare->rooms.back();
    nodeIndex = std::move(room.index);
    openList = std::move(room.openList);
    spare->rooms.pop_back();
}

void PathPlanner::releaseSearch() {
    // Read before the pool's release sets it to 0. It stands for how large the index and the open
    // list have grown.
    const std::size_t made = pool.used();
    // Both hold pointers into the pool's blocks, which the next search on this thread may take
    // over, so they are emptied together with the pool. Clearing keeps their memory for the shelf.
    openList.clear();
    nodeIndex.clear();
    pool.release();
    closedNodes = 0;
    Shelf* spare = shelf();
    // releaseSearch can run more than once for a search, for instance at its end and again in the
    // destructor. The test for room keeps the later calls from shelving empty rooms.
    if (nodeIndex.hasRoom() && made <= kMaxShelvedNodes && spare != nullptr && spare->rooms.size() < kMaxShelvedRooms) {
        spare->rooms.push_back(SearchRoom{std::move(nodeIndex), std::move(openList)});
    }
    // What was not shelved goes back to the heap.
    nodeIndex = PathNodeIndex();
    openList = PathOpenList();
}

void PathPlanner::addStartNode() {
    PathNode* node = newNode();
    node->cell = start;
    node->g = 0;
    node->h = estimate(start);
    node->parent = nullptr;
    // The start goes into the index so that a step back onto it finds this node instead of making
    // a second one for the same cell.
    nodeIndex.put(cellKey(start), node);
    // With g at 0, f is the estimate alone.
    openList.push(node->h, node);
}

// ---- Costs -------------------------------------------------------------------------------

// ---- Search ------------------------------------------------------------------------------

PathNode* PathPlanner::nearestClosedNode() const {
    // The lowest estimate; of equal ones, the lowest cell key.
    PathNode* best = nullptr;
    std::int64_t bestKey = 0;
    // The result is null if no node is closed; searchSlice asks only when closedNodes is not 0.
    // The nodes must still be in the pool, so this has to come before releaseSearch.
    for (std::size_t i = 0; i < pool.used(); ++i) {
        PathNode* node = &pool.at(i);
        if (!node->closed) continue;
        const std::int64_t key = cellKey(node->cell);
        if (best == nullptr || node->h < best->h || (node->h == best->h && key < bestKey)) {
            best = node;
            bestKey = key;
        }
    }
    return best;
}

namespace {

// The cell each step-search index stands for, relative to the node's.
constexpr std::array<Integer3, DirSearch::kCellCount> kStepOffsets = [] {
    std::array<Integer3, DirSearch::kCellCount> offsets{};
    for (std::int32_t index = 0; index < DirSearch::kCellCount; ++index) {
        // The index counts z fastest, then y, then x, with y running from two down to one up.
        // Index 17 gives x 17 / 12 - 1 = 0, y 5 % 4 - 2 = -1 and z 17 % 3 - 1 = 1. The bits of
        // PathStepSearch's open mask have to follow the same numbering.
        offsets[static_cast<std::size_t>(index)] = Integer3(index / 12 - 1, (index / 3) % 4 - 2, index % 3 - 1);
    }
    return offsets;
}();

/// What each step adds to a cell key, as long as no coordinate saturates.
constexpr std::array<std::uint64_t, DirSearch::kCellCount> kStepKeys = [] {
    std::array<std::uint64_t, DirSearch::kCellCount> keys{};
    for (std::size_t index = 0; index < keys.size(); ++index) {
        const Integer3& d = kStepOffsets[index];
        // Must be built as cellKey builds its keys, since searchSlice adds these to one. The step
        // (1, 0, -1) gives 65536 - 1 = 65535. Unsigned arithmetic wraps, so adding the key of a
        // negative step subtracts.
        keys[index] =
            (static_cast<std::uint64_t>(std::int64_t{d.y}) * 65536u + static_cast<std::uint64_t>(std::int64_t{d.x})) *
                65536u +
            static_cast<std::uint64_t>(std::int64_t{d.z});
    }
    return keys;
}();

/// The step cost of each step.
constexpr std::array<std::int32_t, DirSearch::kCellCount> kStepCosts = [] {
    std::array<std::int32_t, DirSearch::kCellCount> costs{};
    for (std::size_t index = 0; index < costs.size(); ++index) {
        const Integer3& d = kStepOffsets[index];
        // Height does not enter the cost: a straight step costs 8 whether it is level, up or down,
        // a diagonal one 10, and a purely vertical one 1.
        const int differing = (d.x != 0 ? 1 : 0) + (d.z != 0 ? 1 : 0);
        costs[index] = differing == 0 ? 1 : (differing == 1 ? 8 : 10);
    }
    return costs;
}();

/// Whether every step from the cell stays inside the coordinate range, so
/// that no coordinate saturates and the tables above hold.
bool stepsStayInRange(const Integer3& c) {
    // The margin is 2 because the largest component of a step is the drop of two levels.
    constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min() + 2;
    constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max() - 2;
    return c.x >= kLow && c.x <= kHigh && c.y >= kLow && c.y <= kHigh && c.z >= kLow && c.z <= kHigh;
}

}  // namespace

void PathPlanner::searchSlice() {
    // Set ahead, so that every return means the search is over, except the one for a used-up
    // budget, which sets it back to false.
    finished = true;
    // Starts at 1, so a slice with a budget of 100 stops after making 99 nodes and adds 100 to
    // nodesUsed.
    std::int32_t count = 1;
    std::optional<PathStepSearch> step;
    for (;;) {
        if (openList.empty()) {
            if (allowPartial && closedNodes != 0) buildPathTo(nearestClosedNode());
            return;
        }
        PathNode* n = openList.first().node;
        openList.popFirst();
        // A node is pushed once and closed for good. If a cheaper route to it turns up later,
        // lowerCost passes the saving on to its successors instead of expanding it again.
        n->closed = true;
        ++closedNodes;

        // The comparison of cells is needed for a radius of 0, where no distance is below the
        // limit. With a limit of 36, a node 5 cells away ends the search and one 6 cells away does
        // not.
        if (n->cell == goal || distanceSquared(n->cell, goal) < static_cast<double>(closeEnoughSq)) {
            nodesUsed += count;
            buildPathTo(n);
            return;
        }

        const Box3 mover(n->cell.x, n->cell.y, n->cell.z, add(n->cell.x, size.x), add(n->cell.y, size.y),
                         add(n->cell.z, size.z));
        // One search object serves the slice's nodes: each restart takes a stamp as a new search would.
        if (!step) {
            step.emplace(mover, ignoreObject, actorsBlock ? 1 : 0, climbOption ? 1 : 0, doorsPassable ? 1 : 0);
        } else {
            step->restart(mover, ignoreObject);
        }
        PathStepSearch& around = *step;
        theWorld->map.runSearch(around);
        around.resolveMoves();
        if (around.open == 0) {
            // Nothing but the start has been expanded and it has no way out: the mover is shut in,
            // and there is no partial plan either. Any other node without moves is just a dead
            // end.
            if (openList.empty() && closedNodes == 1) {
                trapped = true;
                return;
            }
            continue;
        }
        // The open cells in index order, lowest bit first. The node's cell is
        // read once: the writes below go through node pointers the compiler
        // cannot tell from it, and a neighbour's cell is only needed for a new node.
        const Integer3 here = n->cell;
        const bool inRange = stepsStayInRange(here);
        const auto nodeKey = static_cast<std::uint64_t>(cellKey(here));
        // The last operation clears the lowest set bit, so a mask of binary 10100 gives index 2,
        // then 4. This order decides the arrival numbers in the open list, and with them which of
        // two new nodes of equal f is expanded first.
        for (std::uint64_t moves = around.open; moves != 0; moves &= moves - 1) {
            const auto index = static_cast<std::size_t>(__builtin_ctzll(moves));
            const Integer3& step = kStepOffsets[index];
            Integer3 c;
            std::int32_t newG = 0;
            std::int64_t key = 0;
            if (inRange) {
                newG = n->g + kStepCosts[index];
                key = static_cast<std::int64_t>(nodeKey + kStepKeys[index]);
            } else {
                c = Integer3(add(here.x, step.x), add(here.y, step.y), add(here.z, step.z));
                newG = n->g + stepCost(here, c);
                key = cellKey(c);
            }
            // The slot is null for a cell not met before. The reference is filled further down
            // before the index is asked for another key, so it never has to outlast a change of
            // the index.
            PathNode*& slot = nodeIndex.slot(key);
            PathNode* m = slot;
            if (m != nullptr) {
                // The link is recorded even if this route to m is not cheaper now: should n itself
                // become cheaper later, lowerCost must reach m through it.
                n->successors.push_back(m);
                // The open list keeps m under its old f: a cheaper route does not move it.
                if (newG < m->g) m->lowerCost(n, newG);
                continue;
            }
            if (inRange) c = Integer3(here.x + step.x, here.y + step.y, here.z + step.z);
            m = newNode();
            m->cell = c;
            m->g = newG;
            m->h = estimate(c);
            m->parent = n;
            slot = m;
            openList.push(saturateToInt32(std::int64_t{newG} + m->h), m);
            n->successors.push_back(m);
            ++count;
            if (count >= sliceBudget) {
                nodesUsed += count;
                // Below the limit the open list and nodes stay, and the next runSlice goes on from
                // them. At the limit the search is over, with a partial plan if one is allowed.
                if (nodesUsed < nodeLimit) {
                    finished = false;
                } else if (allowPartial && closedNodes != 0) {
                    buildPathTo(nearestClosedNode());
                }
                return;
            }
        }
    }
}

// ---- Building the plan -------------------------------------------------------------------

void PathPlanner::buildPathTo(PathNode* end) {
    // After a replan the waypoints still hold the rest of the old plan, with the search's goal in
    // front. If the search ended exactly there, that cell must not appear twice; if it ended
    // merely near it, the old front stays as the next waypoint.
    if (!waypoints.empty() && waypoints.front() == end->cell) waypoints.erase(waypoints.begin());
    waypoints.insert(waypoints.begin(), end->cell);
    // Smoothing rewrites parent links, so it has to come before the walk along them.
    if (!noSmoothing && end->parent != nullptr) smoothPath(end);
    Integer3 recorded;
    Integer3 direction;
    std::vector<Integer3> front;
    for (PathNode* v = end->parent; v != nullptr; v = v->parent) {
        // Clamped, because smoothing can leave a parent many cells away. The start has no parent
        // and keeps the direction of the cell before it.
        if (v->parent != nullptr) direction = clampedDirection(v->cell, v->parent->cell);
        // A cell is recorded where the direction changes. For cells at x 0 to 3 in a line with the
        // end at 3, x 2 is recorded first, x 1 goes the same way and is passed over, and so is the
        // start; the plan is 2, 3. If the end's parent is the start, no direction has been set and
        // the start is recorded.
        if (direction == recorded && !(direction == Integer3())) continue;
        recorded = direction;
        front.push_back(v->cell);
    }
    // front runs from the end towards the start; the plan runs the other way.
    waypoints.insert(waypoints.begin(), front.rbegin(), front.rend());
    // A single waypoint means the search ended on the start cell, so there is nothing to walk and
    // the plan counts as completed.
    if (waypoints.size() > 1) {
        current = 0;
        // Needs current to be set already, as directionTo aims at that waypoint. It also notes
        // what can be climbed on the first leg.
        lastDirection = directionTo(worldPoint(start));
    } else {
        current = waypoints.size();
    }
}

void PathPlanner::smoothPath(PathNode* end) {
    static Profile section("Path Smooth");
    ProfileScope scope(&section);
    Integer3 previousDirection;
    // Goes from the end towards the start. shortcutFrom may have given p a new parent, and both
    // the direction and the next p follow that one, so nodes cut out are not visited.
    for (PathNode* p = end; p->parent != nullptr; p = p->parent) {
        shortcutFrom(p, previousDirection);
        previousDirection = unitStep(p->cell, p->parent->cell);
    }
}

void PathPlanner::shortcutFrom(PathNode* p, const Integer3& previousDirection) {
    PathNode* s = p->parent;
    Integer3 d = unitStep(p->cell, s->cell);
    // While the route runs on as it did before p, s moves up the chain. With p at x 5, its
    // ancestors at 6, 7 and 8 and the previous direction (1, 0, 0), s ends at 8. Running past the
    // start gives up the shortcut.
    while (d == previousDirection) {
        d = unitStep(p->cell, s->cell);
        s = s->parent;
        if (s == nullptr) return;
    }
    while (s != nullptr && s->cell.x != p->cell.x && s->cell.z != p->cell.z) s = s->parent;
    // The corridor is tested on one level, so both ends must lie on it.
    if (s == nullptr || s->cell.y != p->cell.y) return;
    // Joining p to its own parent changes nothing: the searches are spared.
    if (s == p->parent) return;

    const Integer3& a = p->cell;
    const Integer3& b = s->cell;
    const std::int32_t xLow = a.x < b.x ? a.x : b.x;
    const std::int32_t xHigh = a.x < b.x ? b.x : a.x;
    const std::int32_t zLow = a.z < b.z ? a.z : b.z;
    const std::int32_t zHigh = a.z < b.z ? b.z : a.z;
    // The corridor does not skip the mover: one that overlaps its own box is never taken.
    if (touchesAnything(Box3(xLow, a.y, zLow, add(xHigh, size.x), add(a.y, size.y), add(zHigh, size.z)), true)) {
        return;
    }
    // Every step of the corridor needs floor one level down.
    const bool alongZ = a.x == b.x;
    // Counts the footprints from the low end up to, but not including, the high end.
    const std::int64_t steps = alongZ ? std::int64_t{zHigh} - zLow : std::int64_t{xHigh} - xLow;
    if (steps <= FloorRowSearch::kMaxSteps) {
        // FloorRowSearch needs at least one step, so an empty row is settled here.
        if (steps == 0) {
            p->parent = s;
            return;
        }
        FloorRowSearch floors(alongZ ? zLow : xLow, static_cast<std::int32_t>(steps), alongZ, alongZ ? a.x : a.z, a.y,
                              size);
        theWorld->map.runSearch(floors);
        // Just the parent changes. g keeps its old value, which nothing reads any more once the
        // plan is being built.
        if (floors.allFloored()) p->parent = s;
        return;
    }
    if (alongZ) {
        for (std::int32_t z = zLow; z < zHigh; ++z) {
            if (!touchesAnything(Box3(a.x, a.y - 1, z, add(a.x, size.x), a.y, add(z, size.z)), false)) return;
        }
    } else {
        for (std::int32_t x = xLow; x < xHigh; ++x) {
            if (!touchesAnything(Box3(x, a.y - 1, a.z, add(x, size.x), a.y, add(a.z, size.z)), false)) return;
        }
    }
    p->parent = s;
}

// ---- Re-planning and cutting -------------------------------------------------------------

void PathPlanner::replan(const Integer3& from, std::int32_t budget, std::int32_t limit, std::int32_t cutDistance,
                         std::int32_t, float arrivalRadius) {
    start = from;
    nodeLimit = limit;
    noSmoothing = true;
    actorsBlock = true;
    allowPartial = false;
    trapped = false;
    climbTile = nullptr;
    climbEntity = EntityHandle();
    closeEnoughSq = closeEnough(arrivalRadius);
    sliceBudget = budget < limit ? budget : limit;
    // Nodes of an unfinished search belong to the old start and goal, so they go before new ones
    // are made.
    releaseSearch();
    refillPool();
    nodesUsed = 0;

    // Keeps the plan from previous on, so that the leg being walked stays whole for the cut.
    const std::size_t keepFrom = previous < waypoints.size() ? previous : waypoints.size();
    waypoints.erase(waypoints.begin(), waypoints.begin() + static_cast<std::ptrdiff_t>(keepFrom));
    current = previous = 0;
    // Taken before the cut, so that the plan can be put back at full length if the search adds
    // nothing.
    const std::vector<Integer3> kept = waypoints;
    cutPathAt(cutDistance, from);
    current = 0;

    // The cut has used up the whole plan, so the search heads for the requested goal with the
    // planner's own radius instead of the one passed in.
    if (waypoints.empty()) {
        goal = requestedGoal;
        closeEnoughSq = closeEnough(radius);
    } else {
        goal = waypoints.front();
    }
    const double toGoal = distanceSquared(from, goal);
    const double toRequested = distanceSquared(from, requestedGoal);
    // Both are squared distances. A goal 10 cells away with the requested goal 8 away gives 100 >
    // 96 and gives up. When the goal is the requested goal itself, the test cannot hold.
    if (toGoal < 250.0 && toGoal > 1.5 * toRequested) {
        // The way round is no shorter than the way to the end: the move is given up.
        waypoints.clear();
        current = previous = 0;
        skipSearch = false;
        endSearch();
        return;
    }

    const std::size_t before = waypoints.size();
    if (skipSearch) {
        endSearch();
    } else {
        addStartNode();
        finished = false;
        runSlice();
    }
    // buildPathTo puts cells in front of the plan, so an unchanged size means that none were
    // added. The old plan then comes back, and the next replan goes without a search.
    if (waypoints.size() != before) {
        skipSearch = false;
    } else {
        waypoints = kept;
        skipSearch = true;
    }
    current = previous = 0;
}

void PathPlanner::cutPathAt(std::int32_t distance, const Integer3& from) {
    if (isAtEnd()) return;
    const double cutCells = static_cast<double>(distance) * 4.0;
    const std::size_t keepFrom = previous < waypoints.size() ? previous : waypoints.size();
    waypoints.erase(waypoints.begin(), waypoints.begin() + static_cast<std::ptrdiff_t>(keepFrom));
    waypoints.insert(waypoints.begin(), from);
    current = 0;
    previous = 0;
    double walked = 0.0;
    if (cutCells > 0.0) {
        do {
            previous = current;
            ++current;
            // Legs between levels add nothing to the distance walked.
            if (current < waypoints.size() && waypoints[current].y == waypoints[previous].y) {
                walked += integerSquareRoot(distanceSquared(waypoints[current], waypoints[previous]));
            }
        } while (current < waypoints.size() && walked < cutCells);
    }
    // A distance of 0 or less cuts nothing: the plan stays whole, with from in front.
    if (current == 0) return;
    waypoints.erase(waypoints.begin(), waypoints.begin() + static_cast<std::ptrdiff_t>(previous));
    current -= previous;
    previous = 0;
    // How far the last leg went beyond the cut, in world units. With from at x 0, waypoints at 10
    // and 30 and a distance of 5, which is 20 cells, the walk ends at 30 and over is 2.5; the
    // front waypoint is then moved to about x 20.
    const float over = static_cast<float>(saturateFloatToInt32(walked - cutCells)) * 0.25f;
    // Less than one unit is not worth a new point, so the next waypoint becomes the front. If the
    // plan was shorter than the cut, its last cell is all that remains, and erasing it leaves the
    // empty plan that replan checks for.
    if (over < 1.0f || current >= waypoints.size()) {
        waypoints.erase(waypoints.begin());
        current = current > 0 ? current - 1 : 0;
        return;
    }
    const Vector3 to = worldPoint(waypoints[current]);
    const Vector3 back = (to - worldPoint(waypoints[previous])).normalised();
    waypoints[previous] = cellOf(to - back * over);
}

// ---- Following ---------------------------------------------------------------------------

Integer3 PathPlanner::currentWaypoint() const { return isAtEnd() ? Integer3() : waypoints[current]; }

Integer3 PathPlanner::finalWaypoint() const {
    if (!waypoints.empty()) return waypoints.back();
    return ignoreObject != nullptr ? ignoreObject->position : start;
}

MapObjectCore* PathPlanner::climbObject() const {
    if (climbTile != nullptr) return climbTile;
    // The handle is looked up afresh each time, because the entity may have been deleted since
    // directionTo noted it.
    if (climbEntity.index == 0 || theWorld == nullptr) return nullptr;
    Entity* entity = climbEntity.peek();
    if (entity == nullptr || entity == theWorld->getNullEntity() || entity->deleted) return nullptr;
    return entity;
}

Vector3 PathPlanner::directionTo(const Vector3& position) {
    if (isAtEnd()) return lastDirection;
    climbTile = nullptr;
    climbEntity = EntityHandle();
    const Vector3 delta = worldPoint(waypoints[current]) - position;
    // Climbing matters only if the waypoint lies higher or lower. The box reaches one cell beyond
    // the mover in x and z, so it finds things beside it too.
    if (delta.y != 0.0f && theWorld != nullptr) {
        const Integer3 c = cellOf(position);
        ListCollision search;
        search.setBox(
            Box3(add(c.x, -1), c.y, add(c.z, -1), add(add(c.x, size.x), 1), add(c.y, size.y), add(add(c.z, size.z), 1))
                .ordered());
        theWorld->map.runSearch(search);
        for (MapObjectCore* object : search.results) {
            // The last climbable object in the results wins. Setting one of the two members clears
            // the other, so climbObject has a single answer.
            if ((object->flags & TileFlag::kClimbable) == 0) continue;
            if (object->isTileInstance()) {
                climbTile = object;
                climbEntity = EntityHandle();
            } else {
                climbTile = nullptr;
                climbEntity = EntityHandle::of(entityOfMapObject(object));
            }
        }
    }
    lastDirection = delta;
    return delta.normalised();
}

// Carries distance over from leg to leg. With 5 to go, a waypoint 3 away and the next 10 beyond
// it, the result lies 2 past the first. distance comes back less the legs completed, so at the end
// of the plan it holds what was left over.
Vector3 PathPlanner::advance(const Vector3& position, float& distance) {
    Vector3 from = position;
    while (!isAtEnd()) {
        const Vector3 direction = directionTo(from);
        const Vector3 candidate = from + direction * distance;
        const Vector3 waypoint = worldPoint(waypoints[current]);
        const float toWaypoint = (from - waypoint).lengthSquared();
        if (distance * distance < toWaypoint) return candidate;
        distance -= std::sqrt(toWaypoint);
        ++current;
        from = waypoint;
    }
    return from;
}

float PathPlanner::remainingLength(const Integer3& fromCell) const {
    // Gives 0 while the search is still running. Otherwise the sum takes in every waypoint from
    // the first, whatever current is.
    if (!finished || waypoints.empty()) return 0.0f;
    float length = 0.0f;
    Vector3 at = worldPoint(fromCell);
    for (const Integer3& w : waypoints) {
        const Vector3 next = worldPoint(w);
        length += (next - at).length();
        at = next;
    }
    return length;
}

// ---- Saved form --------------------------------------------------------------------------

void PathPlanner::write(BOStream& out) const {
    // read takes the fields in this same order, so a change here needs the same change there.
    out.writeUInt(static_cast<std::uint32_t>(waypoints.size()));
    for (const Integer3& w : waypoints) writeCell(out, w);
    writeVector(out, lastDirection);
    out.writeUInt(isAtEnd() ? 0u : static_cast<std::uint32_t>(current));
    writeCell(out, start);
    writeCell(out, size);
    out.writeByte(climbOption ? 1 : 0);
    out.writeByte(doorsPassable ? 1 : 0);
    out.writeFloat(radius);
    out.writeByte(finished ? 1 : 0);
    out.writeByte(skipSearch ? 1 : 0);
    writeVector(out, blockedPosition);
    writeCell(out, requestedGoal);
    writeCell(out, goal);
}

bool PathPlanner::read(BIStream& in) {
    std::uint32_t n = 0;
    in.readUInt(n);
    // Tested before the vector is made, so that a damaged count cannot ask for a huge block of
    // memory. A cell takes 12 bytes, three 32-bit numbers.
    if (in.failed() || !streamlimits::countFits(in, n, 12, kMaxStoredWaypoints)) {
        in.setState(Stream::kFail);
        return false;
    }
    std::vector<Integer3> plan(n);
    for (Integer3& w : plan) readCell(in, w);
    Vector3 direction;
    readVector(in, direction);
    std::uint32_t at = 0;
    in.readUInt(at);
    Integer3 from;
    Integer3 extents;
    readCell(in, from);
    readCell(in, extents);
    bool climb = false;
    bool doors = false;
    bool done = false;
    bool skip = false;
    float arrival = 0.0f;
    readFlag(in, climb);
    readFlag(in, doors);
    in.readFloat(arrival);
    readFlag(in, done);
    readFlag(in, skip);
    Vector3 blocked;
    readVector(in, blocked);
    Integer3 requested;
    Integer3 heading;
    readCell(in, requested);
    readCell(in, heading);
    // Everything so far went into locals. The planner changes only after the last check, so a
    // failed read leaves the old plan as it was.
    if (in.failed()) return false;
    for (std::int32_t extent : {extents.x, extents.y, extents.z}) {
        if (extent < 0 || extent > kMaxStoredExtent) {
            in.setState(Stream::kFail);
            return false;
        }
    }

    // A search still under way belongs to the plan being replaced.
    releaseSearch();
    waypoints = std::move(plan);
    // A position beyond the plan means its end.
    current = at < waypoints.size() ? at : waypoints.size();
    previous = current;
    lastDirection = direction;
    start = from;
    size = extents;
    climbOption = climb;
    doorsPassable = doors;
    radius = arrival;
    finished = done;
    skipSearch = skip;
    blockedPosition = blocked;
    requestedGoal = requested;
    goal = heading;
    // What the form does not carry takes the values the next replan gives.
    closeEnoughSq = closeEnough(radius);
    // If finished was saved as false, the next runSlice finds the open list empty and ends the
    // search, with the loaded waypoints untouched.
    sliceBudget = 0;
    nodeLimit = 0;
    nodesUsed = 0;
    allowPartial = false;
    noSmoothing = true;
    actorsBlock = true;
    trapped = false;
    climbTile = nullptr;
    climbEntity = EntityHandle();
    return true;
}
