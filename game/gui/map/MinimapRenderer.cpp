#include "game/gui/map/MinimapRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapObjectCore.h"
#include "game/entity/Entity.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

const Color kMinimapBackground(0, 0, 0, 255);
const Color kMinimapFrame(255, 255, 255, 255);
const Color kOwnUnitDot(0, 255, 0, 255);
/// Colours are blue, green, red, alpha.
const Color kOtherUnitDot(0, 0, 255, 255);
const Color kSceneryDot(160, 160, 160, 255);

/// Higher floors are lighter, so levels stay apart.
Color tileShade(std::int32_t height) {
    const std::int32_t level = std::clamp(height / 32, 0, 6);
    const auto grey = static_cast<std::uint8_t>(60 + 25 * level);
    return Color(static_cast<std::uint8_t>(grey * 3 / 4), grey, static_cast<std::uint8_t>(grey * 3 / 4), 255);
}

/// Twice the signed area; positive for a clockwise order on screen.
std::int64_t screenWinding(const std::vector<Point>& points) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % points.size()];
        sum += std::int64_t{a.x} * b.y - std::int64_t{b.x} * a.y;
    }
    return sum;
}

}  // namespace

void MinimapRenderer::setSize(std::int32_t width, std::int32_t height) {
    size_ = Point(std::max(width, 1), std::max(height, 1));
    tiles_ = makeRef<Image32>(size_);
    image_ = makeRef<Image32>(size_);
    dirty_ = true;
}

void MinimapRenderer::setScale(float scale) {
    scale_ = scale;
    dirty_ = true;
}

void MinimapRenderer::setCentre(const Integer3& centre) {
    centre_ = centre;
    dirty_ = true;
}

void MinimapRenderer::setViewFrame(const Integer3& centre, Point viewSize) {
    viewCentre_ = centre;
    viewSize_ = viewSize;
}

Integer3 MinimapRenderer::toMapPosition(const Point& point) const {
    // A scale that is zero or not finite maps every point to the centre.
    const float scale = std::isfinite(scale_) && scale_ > 0.0f ? scale_ : 1.0f;
    const Point middle = projection_.worldToScreenInt(centre_);
    const float dx = static_cast<float>(point.x - size_.x / 2) / scale;
    const float dy = static_cast<float>(point.y - size_.y / 2) / scale;
    return projection_.screenToWorld(
        Point(middle.x + MapProjection::truncate(dx), middle.y + MapProjection::truncate(dy)), centre_.y);
}

Point MinimapRenderer::toImagePoint(const Integer3& position) const {
    const float scale = std::isfinite(scale_) && scale_ > 0.0f ? scale_ : 1.0f;
    const Point middle = projection_.worldToScreenInt(centre_);
    const Point at = projection_.worldToScreenInt(position);
    const float x = static_cast<float>(static_cast<std::int64_t>(at.x) - middle.x) * scale;
    const float y = static_cast<float>(static_cast<std::int64_t>(at.y) - middle.y) * scale;
    return Point(size_.x / 2 + MapProjection::truncate(x), size_.y / 2 + MapProjection::truncate(y));
}

void MinimapRenderer::rebuildTiles(MapManager& map) {
    const Rect whole(0, 0, size_.x, size_.y);
    tiles_->rect(whole, kMinimapBackground, true, nullptr);
    DrawContext context(tiles_.get(), whole);
    map.forEachTile([&](MapObjectCore& tile) {
        const std::int32_t y = tile.position.y;
        std::vector<Point> corners{toImagePoint(Integer3(tile.position.x, y, tile.position.z)),
                                   toImagePoint(Integer3(tile.farCorner.x, y, tile.position.z)),
                                   toImagePoint(Integer3(tile.farCorner.x, y, tile.farCorner.z)),
                                   toImagePoint(Integer3(tile.position.x, y, tile.farCorner.z))};
        Rect bounds(corners[0].x, corners[0].y, corners[0].x + 1, corners[0].y + 1);
        for (const Point& p : corners) {
            bounds.left = std::min(bounds.left, p.x);
            bounds.top = std::min(bounds.top, p.y);
            bounds.right = std::max(bounds.right, p.x + 1);
            bounds.bottom = std::max(bounds.bottom, p.y + 1);
        }
        if (bounds.right <= 0 || bounds.bottom <= 0 || bounds.left >= size_.x || bounds.top >= size_.y) return;
        if (screenWinding(corners) < 0) std::reverse(corners.begin(), corners.end());
        context.polygon(corners, tileShade(y), nullptr);
    });
    dirty_ = false;
}

void MinimapRenderer::draw(MapManager& map, Player* player) {
    if (!image_) return;
    const MapProjection& mapProjection = map.projection();
    if (mapProjection.scale() != projection_.scale() || mapProjection.unit() != projection_.unit()) {
        projection_.init(mapProjection.scale(), mapProjection.unit());
        dirty_ = true;
    }
    if (dirty_) rebuildTiles(map);
    const Rect whole(0, 0, size_.x, size_.y);
    tiles_->copyTo(*image_, Point(0, 0), nullptr, nullptr);

    if (theWorld != nullptr) {
        std::vector<Entity*> sources;
        if (player != nullptr) theWorld->collectTeamSightSources(player, sources);
        for (std::size_t i = 1; i < theWorld->table().size(); ++i) {
            const EntityHandle handle = theWorld->handleOfSlot(i);
            Entity* entity = theWorld->lookup(handle);
            if (entity == nullptr || entity == theWorld->getNullEntity() || entity->hidden != 0) continue;
            const bool own = player != nullptr && entity->playerIndex == player->index;
            if (player != nullptr && !own && theWorld->isVisibleToPlayer(player, sources, handle, false) != 1) continue;
            const Point at = toImagePoint(entity->position);
            const Color dot = entity->playerIndex == 0 ? kSceneryDot : (own ? kOwnUnitDot : kOtherUnitDot);
            image_->rect(Rect(at.x - 1, at.y - 1, at.x + 2, at.y + 2), dot, true, &whole);
        }
    }

    if (viewSize_.x > 0 && viewSize_.y > 0) {
        const Point middle = toImagePoint(viewCentre_);
        const float scale = std::isfinite(scale_) && scale_ > 0.0f ? scale_ : 1.0f;
        const std::int32_t halfWidth = MapProjection::truncate(static_cast<float>(viewSize_.x) * scale / 2.0f);
        const std::int32_t halfHeight = MapProjection::truncate(static_cast<float>(viewSize_.y) * scale / 2.0f);
        image_->rect(Rect(middle.x - halfWidth, middle.y - halfHeight, middle.x + halfWidth, middle.y + halfHeight),
                     kMinimapFrame, false, &whole);
    }
}
