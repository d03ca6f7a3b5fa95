#pragma once
// Spatial queries over the map's cells. A search is built on the stack, given
// its box (and for a line its segment), and run by MapManager::runSearch,
// which hands every object of the cells walked to the search's test. The
// order in which objects reach the test is part of lockstep play: keep it.

#include <cstdint>
#include <vector>

#include "engine/map/Box3.h"
#include "engine/math/Vector3.h"

class MapObjectCore;

/// Clipping of integer 3-D segments to boxes.
struct Segment3 {
    /// The segment (x0, y0, z0)-(x1, y1, z1) clipped to the half-open box;
    /// all zero when it misses the box.
    static Box3 clipToBox(const Box3& segment, const Box3& box);
};

class MapSearch {
public:
    /// Every member 0 except the stamp, which is a new one (nextStamp).
    MapSearch();
    MapSearch(const MapSearch& other) = default;
    MapSearch& operator=(const MapSearch& other) = default;
    virtual ~MapSearch() = default;

    /// Called for every object of every cell walked; decides, collects and may set done.
    virtual void test(MapObjectCore* object) = 0;
    /// With onlyHitsOverlapping in box mode: the list a tile instance is
    /// appended to when the test of it is exactly commonHit then append, so
    /// the walk may decide it from the cells' packed copies; null (the
    /// default) has every object go through the test. A kind deriving from
    /// one that answers a list and testing otherwise answers null.
    virtual std::vector<MapObjectCore*>* collectedTileHits() { return nullptr; }

    /// Takes the next value of the one global stamp counter (shared with the
    /// depth sort). The counter wraps as an unsigned 32-bit value and never
    /// answers 0, the stamp of objects no search has tested.
    static std::int32_t nextStamp();
    /// The last stamp taken.
    static std::int32_t currentStamp();
    /// Test hook: sets the counter so that the next stamp is value + 1.
    static void resetStampCounter(std::uint32_t value = 0);

    /// Box mode over the box (corners ordered per axis).
    void setBox(const Box3& box);
    /// The box-mode geometry of the common test for a search without ethereal
    /// objects: whether the object's box (a window's lower 5/12) meets the
    /// ordered box. Lets one search over a taller box serve several boxes.
    static bool meetsBox(const MapObjectCore& object, const Box3& box);
    /// Segment mode from start to end: the box becomes the segment's bounding
    /// box grown to cover the end cells (each axis max + 1).
    void setSegment(const Box3& segment);

    std::uint8_t includeTrellis = 0;   ///< 0: objects with flag 0x0800 are skipped
    std::uint8_t includeEthereal = 0;  ///< 0: flag 0x0001 skipped, flag 0x0004 counts its lower 5/12
    std::uint8_t done = 0;             ///< stop flag
    Box3 box;                          ///< regions and cells walked; test volume in box mode
    Box3 segment;                      ///< start (x0, y0, z0) and end (x1, y1, z1) in segment mode
    std::int32_t stamp = 0;
    std::uint8_t boxMode = 1;  ///< 1: box tests over the box's cells; 0: segment tests along the line
    /// 1: the kind's test is a pre-filter of the object's kind and flags,
    /// then commonHit, and acts only on a hit: it only ever hits objects whose
    /// box meets the box (box mode) or the segment's bounding box, does
    /// nothing on a miss but stamp, and nothing with an object met again
    /// (it runs no search of its own, which would stamp objects anew).
    /// The walk then skips objects the cells' packed boxes and tile flags
    /// rule out, and hands an object over once per region where it can.
    /// A kind deriving from one that sets it and testing otherwise clears it.
    std::uint8_t onlyHitsOverlapping = 0;
    /// 1 (box mode): the kind's test does nothing with a tile instance but
    /// stamp it; the walk then hands it the cells' entities only, in the
    /// order a walk of the cells would meet them.
    std::uint8_t testsEntitiesOnly = 0;

protected:
    /// The common filters, stamp and geometry of the box and line kinds
    /// (steps 2 to 5); wholeWindows drops the 5/12 rule.
    bool commonHit(MapObjectCore* object, bool wholeWindows = false);
};

/// Stops at the first object hit (the last hit in the cell where it stops).
class TouchSearch : public MapSearch {
public:
    TouchSearch() { onlyHitsOverlapping = 1; }
    void test(MapObjectCore* object) override;

    std::uint8_t includeEntities = 0;  ///< 0: only tile instances are tested
    std::uint8_t wholeWindows = 0;     ///< 1: windows count with their whole height
    MapObjectCore* result = nullptr;
};

/// Collects every object hit.
class ListCollision : public MapSearch {
public:
    ListCollision() { onlyHitsOverlapping = 1; }
    /// Makes a used search what a new one is, taking the next stamp as building one would,
    /// but keeping its list's room. Field by field: reading a search back whole right after
    /// it was written in parts (a new one assigned, its list swapped out) stalls. Keep it
    /// in step with the fields' defaults.
    void renew();
    void test(MapObjectCore* object) override;
    std::vector<MapObjectCore*>* collectedTileHits() override { return entitiesOnly == 0 ? &results : nullptr; }
    bool isEmpty() const { return results.empty(); }

    std::vector<MapObjectCore*> results;
    std::uint8_t entitiesOnly = 0;  ///< 1: tile instances are skipped
};

/// Collects the entities whose world position lies within a radius of the
/// centre; the box only chooses the cells.
class SphereSearch : public MapSearch {
public:
    SphereSearch() { testsEntitiesOnly = 1; }
    void test(MapObjectCore* object) override;
    bool isEmpty() const { return results.empty(); }
    /// Nearest to the point (world units) first.
    void sortByDistance(const Vector3& point);

    std::vector<MapObjectCore*> results;
    Vector3 centre;       ///< world units
    float radius = 0.0f;  ///< world units
};

/// Marks the subject and every object whose box overlaps it as intersecting.
class CheckIntersect : public MapSearch {
public:
    CheckIntersect() { onlyHitsOverlapping = 1; }
    void test(MapObjectCore* object) override;

    MapObjectCore* subject = nullptr;
    std::int32_t count = 0;
};

/// The first tile instance (or entity, when asked) met along a line.
class LineSearch : public MapSearch {
public:
    LineSearch() { onlyHitsOverlapping = 1; }
    void test(MapObjectCore* object) override;

    MapObjectCore* result = nullptr;
    std::uint8_t stopAtEntities = 0;
};

/// Collects tile instances having any of the wanted flags.
class FlagSearch : public MapSearch {
public:
    FlagSearch() { onlyHitsOverlapping = 1; }
    void test(MapObjectCore* object) override;
    bool isEmpty() const { return results.empty(); }

    std::vector<MapObjectCore*> results;
    std::uint16_t wantedFlags = 0;
};
