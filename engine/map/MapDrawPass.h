#pragma once
// The map's per-frame drawing passes over its render state: the pre-render
// (visibility, roof and cone popping, culling, picking, lighting) and the
// render (drawing order, the objects and their overlays), plus the dirty
// region they collect. MapManager's drawing operations make one on the stack
// and call it; it reaches the map's private drawing values as a friend.

#include <cstdint>
#include <vector>

#include "engine/image/Color.h"
#include "engine/image/Rect.h"
#include "engine/map/MapWorldServices.h"
#include "engine/math/Integer3.h"

class MapEntity;
class MapLightManager;
class MapManager;
class MapObjectCore;
class Render;
class Status;
struct MapRenderRecord;
struct MapRenderState;

namespace mapdrawpass {

/// The rectangle moved by (dx, dy), wrapping like the machine's arithmetic.
inline Rect shifted(const Rect& r, std::int32_t dx, std::int32_t dy) {
    return Rect(Integer3::wrapAdd(r.left, dx), Integer3::wrapAdd(r.top, dy), Integer3::wrapAdd(r.right, dx),
                Integer3::wrapAdd(r.bottom, dy));
}

}  // namespace mapdrawpass

class MapDrawPass {
public:
    /// Between tile animation steps, milliseconds.
    static constexpr std::uint64_t kAnimationStepMs = 166;
    /// Objects are picked above this alpha.
    static constexpr float kPickAlpha = 0.3f;
    /// Pick rectangles of entities at most this many square pixels pick without a hit test.
    static constexpr std::int64_t kPickMinimumArea = 225;
    /// An entity's invalidated area reaches this far beyond its screen rectangle.
    static constexpr std::int32_t kEntityDirtyMargin = 20;

    MapDrawPass(MapManager& map, MapRenderState& state) : map_(map), state_(state) {}

    void preRender(Render* render, const Player* viewer, std::int32_t worldTick, MapLightManager* lightManager,
                   const std::vector<EntityHandle>& visibleSet, Status& status);
    void render(Render* render, Status& status);

    /// Adds a screen rectangle (map screen coordinates) to the dirty region,
    /// shifted to the draw surface and clipped to the view.
    void invalidateRect(const Rect& screen);
    void invalidateWholeView();
    void invalidateObject(MapEntity& entity);

    /// Draws one object of the render pass (tile through the device, entity
    /// by itself, editor boxes); an object without a record draws nothing.
    void drawObject(MapObjectCore& object);
    /// Draws an entity's overlay (second loop of the render pass).
    void drawOverlay(MapObjectCore& object);

private:
    // Pre-render steps.
    void setupFrame();
    void popRoofs();
    void gather();
    void gatherUnbound();
    void passOne(Status& status);
    void passTwo(Status& status);
    bool prepare(MapRenderRecord& record);
    void popCone(const MapObjectCore& object);
    void reveal(MapRenderRecord& record);
    bool isDroppedByView(const MapObjectCore& object, const MapRenderRecord& record);
    bool lightStep(MapRenderRecord& record);
    void updateVisibility(MapEntity& entity, MapRenderRecord& record);
    void pickTest(MapRenderRecord& record);

    /// The render that rectangles are shifted and clipped with: the last one
    /// the passes were given, else the map's.
    Render* dirtyRender() const;

    MapManager& map_;
    MapRenderState& state_;
};
