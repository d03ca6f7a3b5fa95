#pragma once
// The World's spatial questions: line of sight with its per-pair cache, the
// path planner's eight-neighbour step search and the relation-filtered
// nearby query. Each map question is a MapSearch built on the stack and run
// over the World's map; the results feed lockstep play, so truncations,
// orders and tie-breaks here must be the same on every machine.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/map/Box3.h"
#include "engine/map/EntityHandle.h"
#include "engine/map/MapSearch.h"
#include "engine/math/Integer3.h"
#include "engine/math/Vector3.h"

class Entity;

/// One cached line-of-sight answer.
struct LosEntry {
    std::uint8_t visible = 0;
    /// The cache's frame-running flag when the answer was computed.
    std::uint8_t computedInTick = 0;

    /// Runs the blocking search between the two eye points.
    void compute(Entity* a, Entity* b, std::uint8_t frameRunning);
};

/// Line-of-sight answers per unordered pair of entities. The frame marks its
/// ticks, so an answer computed for the interface between ticks is computed
/// again the first time the simulation asks.
struct LosCache {
    /// Entities further apart than this (world units, eye to eye) never see each other.
    static constexpr float kMaxDistance = 100.0f;

    /// Profile section "LOS".
    bool isVisible(Entity* a, Entity* b);
    /// The smaller table index in the upper half, the larger in the lower.
    static std::uint32_t makeKey(Entity* a, Entity* b);
    /// Nine tenths of the entity's height above its position.
    static Vector3 eyePoint(Entity* entity);
    void clear() {
        entries.clear();
        ++clears;
    }

    std::map<std::uint32_t, LosEntry> entries;
    bool frameRunning = false;
    /// How often the cache was emptied (the frame's tests count it).
    std::int32_t clears = 0;
    /// How many searches ran (tests and the benchmark tell hits from misses).
    std::int64_t searches = 0;
};

/// The segment with the larger point first (x, then z, then y), as every
/// segment search of the map is given: the same pair always gives the same
/// segment, whichever end it is asked from.
inline Box3 orderedSegment(const Integer3& a, const Integer3& b) {
    bool bStarts = false;
    if (b.x != a.x) {
        bStarts = b.x > a.x;
    } else if (b.z != a.z) {
        bStarts = b.z > a.z;
    } else {
        bStarts = b.y > a.y;
    }
    const Integer3& s = bStarts ? b : a;
    const Integer3& e = bStarts ? a : b;
    return Box3(s.x, s.y, s.z, e.x, e.y, e.z);
}

/// Stops at the first object that blocks sight; counts the see-through
/// objects, actors and vehicles it passes on the way (cover for a shot).
class BlockSearch : public MapSearch {
public:
    // Acts only on a common hit: the walk may skip what the cells' boxes rule out.
    BlockSearch() { onlyHitsOverlapping = 1; }
    void test(MapObjectCore* object) override;

    std::int32_t passed = 0;
    /// 0: only whether sight is blocked is asked; what would only be passed
    /// is skipped before its geometry, and passed stays 0.
    std::uint8_t countsPassed = 1;
};

/// Walks the whole line and counts the objects that would stop sight there
/// (what BlockSearch stops at); see-through objects, actors and vehicles are
/// not counted. For the brains' choice of a way round obstacles.
class BlockCountSearch : public MapSearch {
public:
    BlockCountSearch() { onlyHitsOverlapping = 1; }
    void test(MapObjectCore* object) override;

    std::int32_t blockers = 0;
};

/// The path planner's search around one node: which of the eight level
/// neighbours, the step down and the step up are open, in one pass. The
/// planner runs the same search kept in bit masks (`PathStepSearch`), which
/// must answer every cell as this one does, a box per cell.
class DirSearch : public MapSearch {
public:
    struct DirCell {
        Box3 box;
        std::uint8_t occupied = 0;
        std::uint8_t open = 0;
        std::uint8_t solid = 0;
        MapObjectCore* object = nullptr;
    };
    static constexpr std::int32_t kCellCount = 36;
    /// Cell index of x offset i, height offset j (-2..+1 as 0..3) and z offset k.
    static constexpr std::int32_t cellIndex(std::int32_t i, std::int32_t j, std::int32_t k) {
        return 12 * i + 3 * j + k;
    }

    DirSearch(const Box3& moverBox, MapObjectCore* self, std::uint8_t countAllEntities, std::uint8_t canClimb,
              std::uint8_t passUnlockedDoors);
    void test(MapObjectCore* object) override;
    /// Decides the open cells after the run.
    void resolveMoves();
    DirCell& cell(std::int32_t i, std::int32_t j, std::int32_t k) { return cells[cellIndex(i, j, k)]; }

    std::array<DirCell, kCellCount> cells{};
    Box3 outerBox;
    std::int32_t firstOpen = kCellCount;
    std::uint8_t feetContact = 0;
    std::uint8_t countAllEntities = 0;
    std::uint8_t climbFound = 0;
    std::uint8_t canClimb = 0;
    std::uint8_t passUnlockedDoors = 0;
};

/// One side's squad filed for the nearby query: its members' squad positions
/// ordered by their table positions on x when filed, and those every query
/// reads (their slot lay past the table, or their position was no finite
/// number). The World bounds how far any position moved on x since.
struct NearbySide {
    /// Positions on x past this are read by every query, not ordered.
    static constexpr float kFarthest = 1.0e7f;
    /// Past this drift, every side is filed anew.
    static constexpr float kDriftLimit = 8.0f;
    /// Squads with fewer members are walked whole.
    static constexpr std::size_t kFewestFiled = 32;

    const EntityHandle* members = nullptr;
    std::size_t memberCount = 0;
    std::uint64_t version = 0;
    std::vector<float> xs;
    std::vector<std::uint32_t> byX;
    std::vector<std::uint32_t> always;
};

/// The entities of chosen sides near a point, by walking the players' lists.
/// Modes: 0 hostile, 1 same team, 2 own player, 3 not friendly, 4 all.
class NearbyEntityQuery {
public:
    NearbyEntityQuery(EntityHandle self, const Vector3& centre, float radius, std::uint8_t aliveOnly, int mode);
    void addPlayerEntities(int player, int mode);

    EntityHandleList results;
    /// The nearest passing entity at any distance.
    EntityHandle nearest;
    float radiusSquared = 0.0f;
    Vector3 centre;
    std::int32_t ownTeam = 0;
    std::int32_t ownPlayer = 0;
    float bestDistanceSquared = 3.4028235e38f;
    std::uint8_t aliveOnly = 0;
    std::uint8_t ownPlayerIsHuman = 0;
    EntityHandle self;
};

/// The entity whose map object this is; null for a tile instance or an object
/// that is no entity of the World's table.
Entity* entityOfMapObject(MapObjectCore* object);
