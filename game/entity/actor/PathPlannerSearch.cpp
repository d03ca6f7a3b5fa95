// The part of a planner's saved form that only saved games carry: a search
// still under way, with its node graph, sets and open list, so the reloaded
// actor expands the same nodes in the same order as if the game had not
// stopped.

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamLimits.h"
#include "game/entity/actor/PathPlanner.h"
#include "game/world/SpatialSearch.h"

namespace {

// Cell, g, parent, set and successor count.
constexpr std::uint64_t kNodeBytes = 12 + 4 + 4 + 1 + 1;
constexpr std::uint64_t kOpenEntryBytes = 8;
// Costs grow by at most 10 a step: far below overflow for any search the limits allow.
constexpr std::int32_t kMaxStoredCost = 1 << 30;

enum NodeSetKind : std::uint8_t { kOpen = 0, kClosed = 1 };

struct StoredNode {
    Integer3 cell;
    std::int32_t g = 0;
    std::uint32_t parent = 0;
    std::uint8_t set = kOpen;
    std::vector<std::uint32_t> successors;
};

struct StoredOpenEntry {
    std::int32_t f = 0;
    std::uint32_t node = 0;
};

bool fail(BIStream& in) {
    in.setState(Stream::kFail);
    return false;
}

bool readFlagByte(BIStream& in, bool& flag) {
    std::uint8_t b = 0;
    in.readByte(b);
    if (b > 1) in.setState(Stream::kFail);
    flag = b != 0;
    return !in.failed();
}

bool withinStoredLimit(std::int32_t value) { return value >= 0 && value <= PathPlanner::kMaxStoredNodes; }

/// The graph a live search can hold: every parent link costs exactly its
/// step (so the parents form a tree from start nodes of cost 0), no
/// successor link could still lower a cost, every node is in one set under
/// a key of its own, and the open list holds each open node once. The
/// search code relies on each of these; anything else is damage.
bool consistent(const std::vector<StoredNode>& nodes, const std::vector<StoredOpenEntry>& openList) {
    std::unordered_map<std::int64_t, std::uint32_t> keys;
    std::size_t open = 0;
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        const StoredNode& node = nodes[i];
        if (node.g < 0 || node.g > kMaxStoredCost) return false;
        if (!keys.emplace(PathPlanner::cellKey(node.cell), i).second) return false;
        if (node.set == kOpen) ++open;
        if (node.parent == 0) {
            if (node.g != 0) return false;
        } else {
            const StoredNode& parent = nodes[node.parent - 1];
            if (std::int64_t{parent.g} + PathPlanner::stepCost(parent.cell, node.cell) != node.g) return false;
        }
        for (std::uint32_t s : node.successors) {
            const StoredNode& next = nodes[s];
            if (std::int64_t{node.g} + PathPlanner::stepCost(node.cell, next.cell) < next.g) return false;
        }
    }
    if (openList.size() != open) return false;
    std::vector<bool> listed(nodes.size(), false);
    for (const StoredOpenEntry& entry : openList) {
        if (nodes[entry.node].set != kOpen || listed[entry.node]) return false;
        listed[entry.node] = true;
    }
    return true;
}

}  // namespace

void PathPlanner::writeSearch(BOStream& out) const {
    out.writeUInt(static_cast<std::uint32_t>(current));
    out.writeUInt(static_cast<std::uint32_t>(previous));
    out.writeInt(closeEnoughSq);
    out.writeInt(nodesUsed);
    out.writeInt(sliceBudget);
    out.writeInt(nodeLimit);
    for (bool flag : {allowPartial, noSmoothing, actorsBlock, trapped}) out.writeByte(flag ? 1 : 0);

    std::unordered_map<const PathNode*, std::uint32_t> indexOf;
    for (std::uint32_t i = 0; i < pool.used(); ++i) indexOf.emplace(&pool.at(i), i);

    // Nodes in the order the pool handed them out.
    out.writeUInt(static_cast<std::uint32_t>(pool.used()));
    for (std::size_t i = 0; i < pool.used(); ++i) {
        const PathNode* node = &pool.at(i);
        out.writeInt(node->cell.x);
        out.writeInt(node->cell.y);
        out.writeInt(node->cell.z);
        out.writeInt(node->g);
        out.writeUInt(node->parent != nullptr ? indexOf.at(node->parent) + 1 : 0u);
        out.writeByte(node->closed ? kClosed : kOpen);
        out.writeByte(static_cast<std::uint8_t>(node->successors.size()));
        for (const PathNode* s : node->successors) out.writeUInt(indexOf.at(s));
    }
    // The list keeps f as it was when each node went in, and equal f in the order they went in.
    out.writeUInt(static_cast<std::uint32_t>(openList.size()));
    for (const PathOpenList::Entry& entry : openList.inOrder()) {
        out.writeInt(entry.f);
        out.writeUInt(indexOf.at(entry.node));
    }
}

bool PathPlanner::readSearch(BIStream& in) {
    std::uint32_t at = 0;
    std::uint32_t passed = 0;
    std::int32_t closeSq = 0;
    std::int32_t used = 0;
    std::int32_t budget = 0;
    std::int32_t limit = 0;
    bool partial = false;
    bool straightLines = false;
    bool blockedByActors = false;
    bool stuck = false;
    in.readUInt(at);
    in.readUInt(passed);
    in.readInt(closeSq);
    in.readInt(used);
    in.readInt(budget);
    in.readInt(limit);
    for (bool* flag : {&partial, &straightLines, &blockedByActors, &stuck}) {
        if (!readFlagByte(in, *flag)) return fail(in);
    }
    if (in.failed()) return false;
    if (at > waypoints.size() || passed > waypoints.size() || closeSq < 0 || !withinStoredLimit(used) ||
        !withinStoredLimit(budget) || !withinStoredLimit(limit)) {
        return fail(in);
    }

    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed() || !streamlimits::countFits(in, count, kNodeBytes, kMaxStoredNodes)) return fail(in);
    // A finished search has been released: only one under way has nodes.
    if (finished && count != 0) return fail(in);
    std::vector<StoredNode> nodes(count);
    for (StoredNode& node : nodes) {
        in.readInt(node.cell.x);
        in.readInt(node.cell.y);
        in.readInt(node.cell.z);
        in.readInt(node.g);
        in.readUInt(node.parent);
        in.readByte(node.set);
        std::uint8_t successors = 0;
        in.readByte(successors);
        if (in.failed() || node.parent > count || node.set > kClosed || successors > DirSearch::kCellCount ||
            !streamlimits::countFits(in, successors, 4, DirSearch::kCellCount)) {
            return fail(in);
        }
        node.successors.assign(successors, 0);
        for (std::uint32_t& s : node.successors) in.readUInt(s);
        if (in.failed() || std::any_of(node.successors.begin(), node.successors.end(),
                                       [count](std::uint32_t s) { return s >= count; })) {
            return fail(in);
        }
    }
    std::uint32_t listed = 0;
    in.readUInt(listed);
    if (in.failed() || !streamlimits::countFits(in, listed, kOpenEntryBytes, count)) return fail(in);
    std::vector<StoredOpenEntry> openEntries(listed);
    for (StoredOpenEntry& entry : openEntries) {
        in.readInt(entry.f);
        in.readUInt(entry.node);
        if (in.failed() || entry.node >= count) return fail(in);
    }
    if (!consistent(nodes, openEntries)) return fail(in);

    // Nothing below can fail: the planner takes the record.
    releaseSearch();
    current = at;
    previous = passed;
    closeEnoughSq = closeSq;
    nodesUsed = used;
    sliceBudget = budget;
    nodeLimit = limit;
    allowPartial = partial;
    noSmoothing = straightLines;
    actorsBlock = blockedByActors;
    trapped = stuck;
    if (count == 0) return true;

    refillPool();
    // Stored lists may be longer than a search makes, and an open node's
    // stored links grow when it is expanded.
    pool.noteLongLinks();
    std::vector<PathNode*> made(count);
    for (PathNode*& node : made) node = newNode();
    for (std::uint32_t i = 0; i < count; ++i) {
        PathNode& node = *made[i];
        node.cell = nodes[i].cell;
        node.g = nodes[i].g;
        node.h = estimate(node.cell);
        node.parent = nodes[i].parent != 0 ? made[nodes[i].parent - 1] : nullptr;
        for (std::uint32_t s : nodes[i].successors) node.successors.push_back(made[s]);
        node.closed = nodes[i].set == kClosed;
        if (node.closed) ++closedNodes;
        // The keys were checked to be apart.
        nodeIndex.put(cellKey(node.cell), &node);
    }
    for (const StoredOpenEntry& entry : openEntries) openList.push(entry.f, made[entry.node]);
    return true;
}
