#pragma once
// The party's way over the movement map: a search over its passable pixels,
// pulled tight into straight legs, so a click beyond the river goes over the
// bridge instead of stopping at the bank.

#include <array>
#include <cstdint>
#include <vector>

class Image;

namespace worldmaproute {

/// Red below this stops the party (the travel's 0.05 of full speed).
bool isPassableRed(std::uint8_t red);

struct Route {
    /// The turning points in map pixels, the last being where the party stops.
    std::vector<std::array<float, 2>> legs;
    /// No way leads to the destination: the route ends at the nearest place the party can reach.
    bool unreachable = false;
    /// The terrain knows nothing of the start or the goal: the party goes straight, as over open land.
    bool straight = false;
};

/// The way from one map point to another over the terrain, read at half the map's scale.
Route findRoute(Image& terrain, std::array<float, 2> from, std::array<float, 2> to);

}  // namespace worldmaproute
