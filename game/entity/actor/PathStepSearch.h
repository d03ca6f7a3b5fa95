#pragma once
// The path search's look around one node, as DirSearch answers it, kept in
// bit masks: bit 12 i + 3 j + k stands for DirSearch's cell (i, j, k). The
// walk and the test's filters are DirSearch's, so every cell gets the same
// first object; only the cells' boxes are never built, and the moves are
// decided on whole masks at once.

#include <cstdint>

#include "engine/map/MapSearch.h"

class PathStepSearch : public MapSearch {
public:
    PathStepSearch(const Box3& moverBox, MapObjectCore* self, std::uint8_t countAllEntities, std::uint8_t canClimb,
                   std::uint8_t passUnlockedDoors);
    /// Turns the search to another mover box with the same options, as a new
    /// search of it would start: a stamp of its own and nothing found yet.
    void restart(const Box3& moverBox, MapObjectCore* self);
    void test(MapObjectCore* object) override;
    /// Decides the open cells after the run.
    void resolveMoves();

    static constexpr std::uint64_t bit(std::int32_t i, std::int32_t j, std::int32_t k) {
        return std::uint64_t{1} << (12 * i + 3 * j + k);
    }

    std::uint64_t occupied = 0;
    /// Cells whose first object is solid.
    std::uint64_t solid = 0;
    std::uint64_t open = 0;
    /// The first object of the cell under the node (1, 0, 1).
    MapObjectCore* underObject = nullptr;
    std::uint8_t feetContact = 0;
    std::uint8_t climbFound = 0;

private:
    void aimAt(const Box3& moverBox);

    Box3 outerBox;
    // Cell column i spans x from xLow + i to xHigh + i; likewise layers on y, rows on z.
    std::int32_t xLow = 0;
    std::int32_t xHigh = 0;
    std::int32_t yLow = 0;
    std::int32_t yHigh = 0;
    std::int32_t zLow = 0;
    std::int32_t zHigh = 0;
    /// The mover's box lies so near the ends of the coordinate range that cell bounds wrap.
    bool nearLimits = false;
    std::uint8_t countAllEntities = 0;
    std::uint8_t canClimb = 0;
    std::uint8_t passUnlockedDoors = 0;
};
