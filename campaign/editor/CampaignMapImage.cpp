/*
 * Turns one painted picture into the tile pictures of the campaign grid, and a terrain picture
 * into the campaign's background. The cutting first makes the grid fit the picture, then brings
 * the picture to 32 bits if needed, then copies it out cell by cell. The grid is stored by column,
 * then row.
 */
#include "campaign/editor/CampaignMapImage.h"

#include "campaign/Campaign.h"
#include "engine/image/Image.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"

namespace {

/// The faint grid line along each tile's left and top edges (blue 0, green 255, red 255, alpha 48).
const Color kTileEdgeColour(0, 255, 255, 48);

}  // namespace

void cutCampaignMapImage(Campaign& campaign, Image& picture) {
    const std::int32_t size = campaign.cellSize;
    if (size <= 0) return;
    const std::int32_t columns = picture.width() / size;
    const std::int32_t rows = picture.height() / size;
    if (columns != campaign.gridWidth || rows != campaign.gridHeight ||
        campaign.grid.size() != static_cast<std::size_t>(columns)) {
        campaign.gridWidth = columns;
        campaign.gridHeight = rows;
        campaign.resizeGrid();
    }
    // Tiles copy rows between images of one layout; any other picture is made 32-bit once.
    Ref<Image32> converted;
    Image* source = &picture;
    if (!picture.format().isStandard32()) {
        converted = makeRef<Image32>(Point(picture.width(), picture.height()));
        picture.copyTo(*converted, Point(0, 0), nullptr, nullptr);
        source = converted.get();
    }
    // Only whole cells pass the test. With a width of 130 and cells of 64, x takes 0 and 64; at
    // 128 the cell would end at 192, so the last 2 pixels are left out.
    for (std::int32_t x = 0; x + size <= picture.width(); x += size) {
        auto& column = campaign.grid[static_cast<std::size_t>(x / size)];
        for (std::int32_t y = 0; y + size <= picture.height(); y += size) {
            if (static_cast<std::size_t>(y / size) >= column.size()) break;
            Image32 tile(Point(size, size));
            const Rect cell(x, y, x + size, y + size);
            source->copyTo(tile, Point(0, 0), &cell, nullptr);
            // The lines go on the copied tile, so the source picture stays unmarked.
            tile.rect(Rect(0, 0, 1, size), kTileEdgeColour, false, nullptr);
            tile.rect(Rect(0, 0, size, 1), kTileEdgeColour, false, nullptr);
            column[static_cast<std::size_t>(y / size)].image = makeRef<ImageZAR>(tile, true);
        }
    }
}

void setCampaignTerrainImage(Campaign& campaign, Image& terrain) {
    Ref<Image> half = terrain.createResized(0.5f, 0.5f);
    // If no resized picture comes back, the old background stays.
    if (!half) return;
    campaign.background = makeRef<ImageZAR>(*half, false);
}
