#pragma once
// The minimap: the tiles of the centre's level band projected as the map view
// projects them and scaled down about a centre, with markers for the
// characters and vehicles near that area coloured by their relation to the
// viewing player, and the frame of the map view on top. The tiles are painted
// at twice the size and reduced with smoothing, only after the size, scale or
// centre changed; markers and the frame are drawn at every draw. It holds no
// window: the in-game minimap and the editor's dialog each own one.

#include <cstdint>

#include "engine/image/Image.h"
#include "engine/image/Image32.h"
#include "engine/map/Box3.h"
#include "engine/map/MapProjection.h"
#include "engine/math/Integer3.h"
#include "engine/object/Ref.h"

class MapManager;
class Player;

class MinimapRenderer {
public:
    /// The scale of a setting that is not finite or not above 0.
    static constexpr float kDefaultScale = 0.13f;

    /// The scale comes from the "misc.minimapZoom" setting.
    MinimapRenderer();

    /// Makes the pictures of that many pixels (at least 1 by 1) and marks the tiles.
    void setSize(std::int32_t width, std::int32_t height);
    /// Picture pixels per screen pixel of the map view; a change marks the tiles.
    void setScale(float scale);
    /// Map units; the picture's middle shows it. A change marks the tiles.
    void setCentre(const Integer3& centre);
    /// Floors are left out unless asked for (the game's minimap shows walls
    /// and objects only); a change marks the tiles.
    void setShowsFloors(bool shows);
    /// The map view's centre (map units) and its size in pixels, drawn as a frame.
    void setViewFrame(const Integer3& centre, Point viewSize);

    /// The map position under a point of the picture, at the centre's height.
    Integer3 toMapPosition(const Point& point) const;
    /// The point of the picture that shows a map position.
    Point toMinimapPoint(const Integer3& position) const;
    /// Paints the tiles when marked, then the markers of what the player
    /// knows of (every character without a player) and the view frame.
    void draw(MapManager& map, Player* player);

    /// What draw made; null before setSize.
    Image* image() const { return image_.get(); }
    Point size() const { return size_; }
    float scale() const { return scale_; }
    const Integer3& centre() const { return centre_; }
    /// The map box the picture covers, its height band one unit below to five above the centre.
    const Box3& frame() const { return frame_; }
    bool needsRebuild() const { return dirty_; }

    /// The tile painting alone (the benchmark's reference parts).
    void paintTiles(MapManager& map);
    void drawMarkers(Player* player);

private:
    void updateFrame();
    /// The screen offset of a map position from the centre, times factor.
    Point scaledOffset(const Integer3& position, float factor) const;

    Point size_{0, 0};
    float scale_ = kDefaultScale;
    Integer3 centre_;
    Integer3 viewCentre_;
    Point viewSize_{0, 0};
    Box3 frame_;
    /// The map's projection without its screen origin.
    MapProjection projection_;
    bool dirty_ = true;
    bool showsFloors_ = false;
    Ref<Image32> work_;
    Ref<Image32> tiles_;
    Ref<Image32> image_;
    Ref<Image> insideMarker_;
    Ref<Image> outsideMarker_;
};
