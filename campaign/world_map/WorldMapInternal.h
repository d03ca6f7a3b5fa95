#pragma once
// What the world map view's sources share.

#include <cmath>
#include <cstdint>
#include <vector>

#include "campaign/Campaign.h"
#include "engine/math/Random.h"

namespace worldmapinternal {

/// The cell holding a map point; false outside the grid. Floored, so a
/// point just left of or above the map is outside rather than in cell 0.
inline bool cellOf(const Campaign& campaign, float x, float y, std::int32_t& column, std::int32_t& row) {
    if (campaign.cellSize <= 0) return false;
    const float size = static_cast<float>(campaign.cellSize);
    const float fx = std::floor(x / size);
    const float fy = std::floor(y / size);
    if (!(fx >= 0.0f && fy >= 0.0f && fx < static_cast<float>(campaign.grid.size()))) return false;
    column = static_cast<std::int32_t>(fx);
    const std::vector<CampaignTile>& cells = campaign.grid[static_cast<std::size_t>(column)];
    if (!(fy < static_cast<float>(cells.size()))) return false;
    row = static_cast<std::int32_t>(fy);
    return true;
}

inline const CampaignTile* tileOf(const Campaign& campaign, float x, float y) {
    std::int32_t column = 0;
    std::int32_t row = 0;
    if (!cellOf(campaign, x, y, column, row)) return nullptr;
    return &campaign.grid[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
}

inline std::int64_t sumOf(const std::vector<std::int32_t>& weights) {
    std::int64_t sum = 0;
    for (std::int32_t w : weights) sum += w;
    return sum;
}

/// A weighted roll's range kept in 16 bits; false when a non-zero range
/// wrapped to 0, which then draws nothing.
inline bool rollInRange(Random& random, std::int64_t range, std::int32_t& roll) {
    const auto kept = static_cast<std::uint16_t>(range);
    if (kept == 0) {
        roll = 0;
        return range == 0;
    }
    roll = random.next() % kept;
    return true;
}

/// Truncation towards zero that stays inside the 32-bit range (a damaged
/// campaign can hold any float).
inline std::int32_t truncated(float value) {
    if (!(value > -2147483520.0f)) return value != value ? 0 : -2147483520;
    if (!(value < 2147483520.0f)) return 2147483520;
    return static_cast<std::int32_t>(value);
}

/// Distance between the party and a location, truncated after the root.
inline std::int32_t distanceTo(float x, float y, const CampaignMission& mission) {
    const float dx = x - static_cast<float>(mission.locX);
    const float dy = y - static_cast<float>(mission.locY);
    return truncated(std::sqrt(dx * dx + dy * dy));
}

}  // namespace worldmapinternal
