#pragma once
// Cutting a painted world picture into the campaign grid's tile pictures,
// and the half-size terrain picture that goes with it. Kept apart from the
// editor window so the benchmark runs the same code.

#include <cstdint>

class Campaign;
class Image;

/// The grid of cellSize cells the picture holds (the rest at the right and
/// bottom is dropped); a grid of another size is rebuilt (weights, fog and
/// terrain go), one of the same size keeps them. Every whole cell becomes its
/// tile's picture, with a faint line along its left and top edges.
void cutCampaignMapImage(Campaign& campaign, Image& picture);

/// The terrain picture at half size, as the campaign keeps it.
void setCampaignTerrainImage(Campaign& campaign, Image& terrain);
