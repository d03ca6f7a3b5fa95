#pragma once
// What the map's drawing passes keep between frames: one MapRenderState per
// map and one MapRenderRecord per object drawn (the object's renderRecord).
// A record lives while its object stays in the frame's draw list; lighting
// and screen rectangles are recomputed only when something changed.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/image/Color.h"
#include "engine/image/Rect.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapWorldServices.h"
#include "engine/math/Vector3.h"
#include "engine/object/Ref.h"
#include "engine/render/Render.h"

class MapEntity;
class MapLightManager;
class MapManager;
class Tile;

/// The drawing passes' record of one object. The base's object pointer is
/// nulled by the object when it goes away; the passes then skip the record
/// and delete it at the next pass 1.
struct MapRenderRecord : MapRenderLink {
    /// The object's box in world units.
    Vector3 boxLow;
    Vector3 boxHigh;
    /// On screen, with the scroll origin.
    Rect screenRect;
    /// Height in map units (for level hiding).
    std::int32_t level = 0;
    /// Pre-render counter when the record was last used.
    std::int32_t frameStamp = 0;
    /// The object's screen area must be repainted.
    std::uint8_t dirty = 1;
    /// Not drawn this frame.
    std::uint8_t culled = 0;
    /// Entity visibility 0..1; -1 until first decided.
    float fade = -1.0f;
    /// The lighting corners must be recomputed.
    std::uint8_t cornersDirty = 1;
    /// The lit face is the top face.
    std::uint8_t topFace = 0;
    std::uint8_t selfLit = 0;
    std::uint8_t ownEntity = 0;
    std::uint8_t marked = 0;
    /// Lighting corner points, world units.
    std::array<Vector3, 4> corners{};
    std::array<Color, 4> previousColors{};
    std::array<Color, 4> colors{};
    /// The corner colours as floats (quantised to 1/255).
    std::array<ColorVector, 4> cornerLight{};
    ColorVector tintColor;
    float tintAlpha = 0.0f;
    /// The last invalidated rectangle, without the scroll origin.
    Rect previousScreenRect;
    /// The editor's reveal made the object a ghost.
    std::uint8_t revealed = 0;
    /// The instance's tile; null for entities.
    Tile* tile = nullptr;
    /// The tile's shape code.
    std::int32_t shape = 0;
    std::uint8_t shadowsValid = 0;
    std::array<std::uint8_t, 4> cornerInShadow{};
};

/// The shadow rays cast from a tile instance's corners, kept by the map's
/// drawing passes beyond the life of its record: a record made again for an
/// object that scrolled out of view and back takes them instead of casting
/// again. They hold for one light direction, the same corner points and the
/// same linked tiles (tileLinkEpoch).
struct MapShadowMemo {
    std::int32_t uniqueId = 0;
    Vector3 direction;
    std::array<Vector3, 4> points{};
    std::array<std::uint8_t, 4> inShadow{};
    std::uint8_t known = 0;  ///< bit i: corner i was cast
};

/// Everything the drawing passes keep for one map.
struct MapRenderState {
    MapRenderState();
    /// Deletes every record, clearing its object's renderRecord first.
    ~MapRenderState();
    MapRenderState(const MapRenderState&) = delete;
    MapRenderState& operator=(const MapRenderState&) = delete;

    const Player* viewer = nullptr;
    std::int32_t viewerNumber = 0;
    /// Clock in seconds at the last pre-render.
    float time = 0.0f;
    /// Seconds since the pre-render before.
    float elapsed = 0.0f;
    /// Pre-render counter.
    std::int32_t frame = 0;
    /// Clock in milliseconds at the last pre-render.
    std::uint64_t now = 0;
    /// Clock time of the next tile animation step.
    std::uint64_t animationDeadline = 0;
    std::int32_t lastWorldTick = 0;
    std::int32_t worldTick = 0;
    /// The world tick differs from the last one (the first frame lights everything).
    std::uint8_t worldTicked = 1;
    std::uint8_t animationDue = 0;
    /// Forces every object to be relit; cleared at the end of each pre-render.
    std::uint8_t relight = 0;
    /// Exits are tinted.
    std::uint8_t exitHighlight = 0;
    /// +1 per editor-pulsed object drawn; 0 at each pre-render.
    std::int32_t pulseCounter = 0;
    std::vector<EntityHandle> visibleSet;
    Vector3 cameraOrigin{-900.0f, -900.0f, -900.0f};
    /// Tile instances found visible, kept until the map's lists change.
    std::vector<MapObjectCore*> visibleTiles;
    /// Pre-render: this frame's candidates; render: the objects to draw, in order.
    std::vector<MapObjectCore*> drawList;
    /// The map's focus point in map units.
    std::array<std::int32_t, 3> focus{};
    std::array<std::int32_t, 3> probeFocus{};
    Point focusScreenPoint;
    /// x0, z0, x1, z1, world units.
    std::array<float, 4> playArea{};
    ColorVector ambient{1.0f, 1.0f, 1.0f};
    ColorVector lightColor;
    Vector3 lightDirection;
    std::uint8_t directionChanged = 0;
    ColorVector lightingColor;
    float lightingWeight = 0.0f;
    MapLightManager* lightManager = nullptr;
    /// Lights adding colour.
    std::vector<MapEntity*> pointLights;
    /// Lights tinting objects.
    std::vector<MapEntity*> tintLights;
    /// This frame's records, parallel to the pre-render's draw list.
    std::vector<MapRenderRecord*> records;
    std::vector<MapRenderRecord*> previousRecords;
    /// Shadow rays by object, all cast while the linked tiles were those of shadowEpoch.
    std::unordered_map<const MapObjectCore*, MapShadowMemo> shadowMemos;
    std::uint64_t shadowEpoch = 0;
    /// The device of the last call, held so a late invalidation never
    /// follows a released render.
    Ref<Render> render;
};

/// The record of an object, or null.
inline MapRenderRecord* renderRecordOf(const MapObjectCore& object) {
    return static_cast<MapRenderRecord*>(object.renderRecord);
}

/// Lights one object kept by pass 2 (corners and tint); sets the record's
/// dirty when a quantised colour or the tint changed. Pass 2 calls it inside
/// the profile section "PreRender - Lighting", for records with an object.
/// Implemented by the map lighting.
void lightRenderRecord(MapManager& map, MapRenderState& state, MapRenderRecord& record);
