#pragma once
// The minimap: the map's tiles projected as the map view projects them,
// scaled down about a centre, with the entities a player sees as dots and
// the frame of the map view on top. The tile layer is rebuilt only when the
// size, scale or centre changed; entities and the frame are drawn at every
// draw.

#include <cstdint>

#include "engine/image/Image32.h"
#include "engine/map/MapProjection.h"
#include "engine/math/Integer3.h"
#include "engine/object/Ref.h"

class MapManager;
class Player;

class MinimapRenderer {
public:
    MinimapRenderer() = default;

    /// Makes the pictures of that many pixels (at least 1 by 1).
    void setSize(std::int32_t width, std::int32_t height);
    /// Screen pixels of the map to one minimap pixel is 1 / scale.
    void setScale(float scale);
    /// Map units; the minimap's middle shows it.
    void setCentre(const Integer3& centre);
    /// The map view's centre (map units) and its size in pixels, drawn as a frame.
    void setViewFrame(const Integer3& centre, Point viewSize);

    /// The map position under a point of the picture, on the centre's level.
    Integer3 toMapPosition(const Point& point) const;
    /// The point of the picture that shows a map position.
    Point toImagePoint(const Integer3& position) const;
    /// Rebuilds the tile layer when marked, then draws the entities the
    /// player sees (every one without a player) and the view frame.
    void draw(MapManager& map, Player* player);

    /// What draw made; null before setSize.
    Image* image() const { return image_.get(); }
    Point size() const { return size_; }
    float scale() const { return scale_; }
    const Integer3& centre() const { return centre_; }
    bool needsRebuild() const { return dirty_; }

private:
    void rebuildTiles(MapManager& map);

    Point size_{0, 0};
    float scale_ = 1.0f;
    Integer3 centre_;
    Integer3 viewCentre_;
    Point viewSize_{0, 0};
    /// The map's projection without its screen origin.
    MapProjection projection_;
    bool dirty_ = true;
    Ref<Image32> tiles_;
    Ref<Image32> image_;
};
