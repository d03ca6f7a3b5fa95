// The world-map grid: its cells' fog and weights, and their pictures.

#include <algorithm>

#include "campaign/Campaign.h"

void Campaign::releaseGrid() {
    // Tiles share their pictures with copies: dropping the references here
    // is what releases them.
    grid.clear();
    background.reset();
}

void Campaign::resizeGrid() {
    releaseGrid();
    CampaignTile fresh;
    fresh.forceWeights.assign(randomForces.size(), 0);
    fresh.specialWeights.assign(specialMissions.size(), 0);
    fresh.landscapeWeights.assign(landscapes.size(), 0);
    grid.assign(static_cast<std::size_t>(std::max(gridWidth, 0)),
                std::vector<CampaignTile>(static_cast<std::size_t>(std::max(gridHeight, 0)), fresh));
}

CampaignTile* Campaign::tileAt(std::int32_t x, std::int32_t y) {
    return const_cast<CampaignTile*>(static_cast<const Campaign*>(this)->tileAt(x, y));
}

const CampaignTile* Campaign::tileAt(std::int32_t x, std::int32_t y) const {
    // The grid, not the size fields, says what exists: the two may differ
    // between a size change and the next resize.
    if (x < 0 || y < 0 || static_cast<std::size_t>(x) >= grid.size()) return nullptr;
    const std::vector<CampaignTile>& column = grid[static_cast<std::size_t>(x)];
    if (static_cast<std::size_t>(y) >= column.size()) return nullptr;
    return &column[static_cast<std::size_t>(y)];
}

std::int32_t Campaign::getFog(std::int32_t x, std::int32_t y) const {
    const CampaignTile* tile = tileAt(x, y);
    return tile != nullptr ? tile->fog : 0;
}

void Campaign::setFog(std::int32_t x, std::int32_t y, std::int32_t value) {
    if (CampaignTile* tile = tileAt(x, y)) tile->fog = std::clamp(value, 0, 2);
}

void Campaign::stepFog(std::int32_t x, std::int32_t y, bool up) {
    if (tileAt(x, y) == nullptr) return;
    setFog(x, y, getFog(x, y) + (up ? 1 : -1));
}

void Campaign::markSeen(std::int32_t x, std::int32_t y) {
    if (getFog(x, y) < 1) setFog(x, y, 1);
}

void Campaign::revealAround(std::int32_t x, std::int32_t y) {
    std::int32_t r = revealBonus ? 2 : 1;
    for (std::int32_t i = x - r; i <= x + r; ++i) {
        for (std::int32_t j = y - r; j <= y + r; ++j) markSeen(i, j);
    }
    r = revealBonus ? 1 : 0;
    for (std::int32_t i = x - r; i <= x + r; ++i) {
        for (std::int32_t j = y - r; j <= y + r; ++j) {
            if (getFog(i, j) < 2) setFog(i, j, 2);
        }
    }
}
