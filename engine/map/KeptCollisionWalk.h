#pragma once
// A ListCollision's walk of a box kept to be run again: the objects the walk
// handed to the search's test and the tile hits it took from the cells'
// packed copies, in the walk's order. Run again through a new search of the
// same box, they give exactly what a new walk gives, without walking the
// cells, as long as no cell changed (mapContentsEpoch): the tests still see
// every object's present flags and box. Something moving every step (a
// vehicle) keeps its own walk across its own relinks with passOver.

#include <cstdint>
#include <vector>

#include "engine/map/Box3.h"

class ListCollision;
class MapManager;
class MapObjectCore;

/// One object of a kept walk.
struct KeptCollisionWalkStep {
    MapObjectCore* object;
    /// Handed to the test; else a tile hit the walk decided from the packed copies.
    bool tested;
};

class KeptCollisionWalk {
public:
    KeptCollisionWalk() = default;
    /// A copy keeps nothing: the walk belongs to its owner's place on the map.
    KeptCollisionWalk(const KeptCollisionWalk&) {}
    KeptCollisionWalk& operator=(const KeptCollisionWalk&) {
        forget();
        return *this;
    }

    /// The kept walk answers a search of this box on this map: same box, no
    /// cell changed since (but for what passOver took in).
    bool holds(const MapManager& map, const Box3& box) const;
    /// Runs the search over the map the usual way and keeps its walk.
    void walk(MapManager& map, ListCollision& search);
    /// Runs the kept walk through a new search of the kept box (holds true).
    void replay(ListCollision& search) const;
    /// The cells changed from epoch `before` to `after` only by moves of an
    /// object that every search this walk answers has stamped before walking
    /// (the searcher itself), which no test then acts on, and which moves no
    /// other object in any cell's order: the walk still holds when it held at `before`.
    void passOver(std::uint64_t before, std::uint64_t after);
    void forget();

private:
    std::vector<KeptCollisionWalkStep> steps_;
    /// Only compared, never followed.
    const MapManager* map_ = nullptr;
    Box3 box_;
    std::uint64_t epoch_ = 0;
    bool kept_ = false;
};
