#pragma once
// The time-sliced search over map cells that an actor owns while it moves: a
// best-first search from the actor's cell to a goal cell, spread over ticks
// in slices of a bounded number of new nodes, reduced to a few waypoints and
// optionally straightened. Every machine of a game must plan the same path,
// so the orders of the sets below (cell keys, f with insertion order) and the
// integer costs are part of lockstep play.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/map/EntityHandle.h"
#include "engine/math/Integer3.h"
#include "engine/math/Saturate.h"
#include "engine/math/Vector3.h"
#include "game/entity/actor/PathNode.h"
#include "game/entity/actor/PathNodeIndex.h"
#include "game/entity/actor/PathNodePool.h"
#include "game/entity/actor/PathOpenList.h"

class BIStream;
class BOStream;
class MapObjectCore;

class alignas(64) PathPlanner {
public:
    /// Stored plans longer than this are damage.
    static constexpr std::uint32_t kMaxStoredWaypoints = 16384;
    /// A stored box extent outside 0..this is damage (the searches add it to cells).
    static constexpr std::int32_t kMaxStoredExtent = 4096;
    /// Stored searches with more nodes, or node limits and slice budgets over
    /// this, are damage (the largest search a move makes is a few thousand).
    static constexpr std::int32_t kMaxStoredNodes = 65536;

    /// Sets up a search and runs its first slice.
    PathPlanner(const Integer3& start, const Integer3& goal, const Integer3& size, MapObjectCore* ignoreObject,
                std::int32_t sliceBudget, std::int32_t nodeLimit, bool allowPartial, float radius, bool climbOption,
                bool actorsBlock, bool doorsPassable);
    /// An empty, finished planner into which read loads a saved plan.
    PathPlanner(const Integer3& size, MapObjectCore* ignoreObject, bool climbOption);
    ~PathPlanner();
    PathPlanner(const PathPlanner&) = delete;
    PathPlanner& operator=(const PathPlanner&) = delete;

    /// One slice of the search; sets finished unless the search goes on.
    void searchSlice();
    /// Lowers the slice budget to what the node limit leaves, then one slice;
    /// the search structures go as soon as it has finished.
    void runSlice();
    /// Takes back all nodes and empties the open list and the index; their
    /// memory goes to the next search that starts.
    void releaseSearch();
    /// Declares the search over without another slice (a failed re-plan
    /// waits): finished, and its nodes go, as a saved game reads a finished plan.
    void endSearch();
    /// Searches a new way from start to a waypoint further on and joins it in
    /// front of the rest of the plan; a failure keeps the old plan and sets skipSearch.
    void replan(const Integer3& start, std::int32_t sliceBudget, std::int32_t nodeLimit, std::int32_t cutDistance,
                std::int32_t unused, float radius);
    /// Makes start the first waypoint and drops the plan up to the distance (world units) along it.
    void cutPathAt(std::int32_t distance, const Integer3& start);

    bool isAtEnd() const { return current >= waypoints.size(); }
    /// (0, 0, 0) at the end.
    Integer3 currentWaypoint() const;
    /// The last waypoint; the actor's cell when the plan is empty.
    Integer3 finalWaypoint() const;
    void markPassed() { previous = current; }
    /// The unit vector from a world position to the current waypoint; notes a
    /// climbable object beside a waypoint on another level.
    Vector3 directionTo(const Vector3& position);
    /// The point reached by moving the distance along the waypoints; passes
    /// every waypoint reached and takes their lengths off distance.
    Vector3 advance(const Vector3& position, float& distance);
    /// World units from the cell through every waypoint; 0 while searching or without a plan.
    float remainingLength(const Integer3& fromCell) const;
    /// The climbable object directionTo found; null when none (or it has gone).
    MapObjectCore* climbObject() const;

    void write(BOStream& out) const;
    /// False, with the stream failed and the planner as it was, on a damaged record.
    bool read(BIStream& in);
    /// What the plan record leaves out: the exact positions, the search's
    /// options and counts, and a search under way with its whole node graph,
    /// so a saved game continues the search where it stopped. Follows write.
    void writeSearch(BOStream& out) const;
    /// Reads what writeSearch wrote, after read. False, with the stream failed
    /// and the planner as it was, on a damaged or inconsistent record.
    bool readSearch(BIStream& in);

    /// The signed 64-bit key of a cell: ((y × 65536) + x) × 65536 + z.
    static std::int64_t cellKey(const Integer3& cell) {
        // Unsigned arithmetic: the same bits as the signed formula, without overflow.
        const auto y = static_cast<std::uint64_t>(static_cast<std::int64_t>(cell.y));
        const auto x = static_cast<std::uint64_t>(static_cast<std::int64_t>(cell.x));
        const auto z = static_cast<std::uint64_t>(static_cast<std::int64_t>(cell.z));
        return static_cast<std::int64_t>(((y * 65536u) + x) * 65536u + z);
    }
    /// Step cost between neighbouring cells: 1, 8 or 10 by how many of x and z differ.
    static std::int32_t stepCost(const Integer3& a, const Integer3& b) {
        const int differing = (a.x != b.x ? 1 : 0) + (a.z != b.z ? 1 : 0);
        return differing == 0 ? 1 : (differing == 1 ? 8 : 10);
    }
    /// The estimate of a cell towards the current goal.
    std::int32_t estimate(const Integer3& cell) const {
        const std::int64_t sum = std::llabs(std::int64_t{cell.x} - goal.x) + std::llabs(std::int64_t{cell.z} - goal.z) +
                                 std::llabs(std::int64_t{cell.y} - goal.y) - (cell.y != goal.y ? 1 : 0);
        return saturateToInt32(10 * sum);
    }
    /// Straightens the chain of parents from end (profile section "Path Smooth").
    void smoothPath(PathNode* end);
    /// Joins p straight to the first node further on in line with it on x or
    /// z, when the corridor between is free and floored all along.
    void shortcutFrom(PathNode* p, const Integer3& previousDirection);
    /// The number of nodes the pool has handed out (tests and benchmarks).
    std::size_t nodesMade() const { return pool.used(); }
    /// Nodes made and not yet expanded.
    std::size_t openCount() const { return pool.used() - closedNodes; }
    /// Nodes expanded.
    std::size_t closedCount() const { return closedNodes; }
    /// The search's node on the cell; null when the search has not met it.
    PathNode* findNode(const Integer3& cell) const { return nodeIndex.find(cellKey(cell)); }

    // What following a plan reads and writes every tick comes first: with the
    // object aligned to a cache line it lies in the first two, the pair a
    // line's miss brings in.
    std::vector<Integer3> waypoints;
    /// Positions in waypoints; waypoints.size() is the end.
    std::size_t current = 0;
    std::size_t previous = 0;
    Vector3 lastDirection;
    bool finished = true;
    bool skipSearch = false;
    float radius = 0.0f;
    Integer3 size;
    /// The moving actor's own map object: its owner owns this planner.
    MapObjectCore* ignoreObject = nullptr;
    Vector3 blockedPosition;
    Integer3 requestedGoal;

private:
    // climbObject: a tile instance by pointer (the map owns it for the
    // mission), an entity by handle (it may be deleted while we hold it).
    MapObjectCore* climbTile = nullptr;
    EntityHandle climbEntity;

public:
    std::int32_t closeEnoughSq = 0;
    std::int32_t nodesUsed = 0;
    std::int32_t sliceBudget = 0;
    /// Every node made and not yet expanded, in the order the search takes them.
    PathOpenList openList;
    bool allowPartial = false;
    Integer3 start;
    std::int32_t nodeLimit = 0;
    bool noSmoothing = false;
    bool climbOption = false;
    bool actorsBlock = false;
    bool trapped = false;
    bool doorsPassable = false;
    Integer3 goal;

    bool searchFinished() const { return finished; }

private:
    /// Every node made by key, as the search's finds need it.
    PathNodeIndex nodeIndex;

    PathNode* newNode() { return pool.make(); }
    /// Takes the room a finished search left, when this planner has none.
    void refillPool();
    void addStartNode();
    void buildPathTo(PathNode* end);
    PathNode* nearestClosedNode() const;

    PathNodePool pool;
    std::size_t closedNodes = 0;
};
