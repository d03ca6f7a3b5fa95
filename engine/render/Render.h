#pragma once
// The renderer: draws the map's tiles, sprites, boxes and text, into the
// screen or into an image. The map's passes hand it records; a frame goes
//   target = the map window's context; beginTarget(); the map's render
//   (drawTile / drawSprite / drawBox3D per object, endMapRender); endTarget();
//   target = null.
// The application holds one render from start-up to shutdown and gives it
// to the map (MapManager::setRender). The interface is header-only: the map
// draws through it without linking the renderers, which themselves read the map.

#include <climits>
#include <cstdint>
#include <memory>

#include "engine/display/DrawContext.h"
#include "engine/image/Color.h"
#include "engine/image/Rect.h"
#include "engine/object/Object.h"
#include "engine/render/SpriteDrawRecord.h"
#include "engine/string/String.h"
#include "engine/window/Region.h"

class Image;
class MapManager;
class MapObjectCore;
class MapProjection;
class RenderDevice;
class Style;
class Status;
struct TileDrawRecord;

class Render : public Object {
public:
    /// The device is not retained.
    explicit Render(RenderDevice* device) : device_(device) {}

    String className() const override { return String("Render"); }

    RenderDevice* device() const { return device_; }

    // ---- Drawing ------------------------------------------------------------
    virtual void drawTile(const TileDrawRecord& record) = 0;
    /// Builds the drawing resources of every tile of the map, reporting progress (status may be null).
    virtual void prepare(Status* status) = 0;
    /// Coverage (0..1) of a tile's first frame image at a pixel, for picking.
    virtual float tileAlphaAt(std::uint16_t tileId, const Point& p) = 0;
    /// Null corner lights are replaced by the default ones, in the record too.
    virtual void drawSprite(SpriteDrawRecord& record) = 0;
    /// Coverage of a sprite frame at a pixel relative to the frame's layers, for picking.
    virtual float spriteAlphaAt(const SpriteDrawRecord& record, const Point& p) = 0;
    /// The object's bounding box: its hidden edges, or with faces its filled visible faces, then the visible edges.
    virtual void drawBox3D(MapObjectCore* object, const MapProjection* projection, const ColorVector* colour,
                           bool faces) = 0;
    /// Text in the map view, in the drawing window's style.
    virtual void drawString(DrawContext* context, Style* style, const String& text, const Point& at,
                            const ColorVector* colour) = 0;
    /// A sprite frame into a context (interface pictures), without the view placement.
    virtual void drawSpriteTo(DrawContext* context, SpriteDrawRecord& record) = 0;
    /// Drops and rebuilds every cache of images.
    virtual void purge() = 0;
    /// After the map's render drew every object.
    virtual void endMapRender() {}
    /// True: every frame redraws the whole map view (nothing is culled against the clip).
    virtual bool needsFullRedraw() const { return false; }
    /// After target was set, before the map is drawn into it.
    virtual void beginTarget() {}
    /// After the map was drawn, before target is cleared.
    virtual void endTarget() {}
    /// The render that draws the map into images (thumbnails, whole-map
    /// pictures): this one, unless it can draw only onto the screen.
    virtual Render* imageRender() { return this; }
    /// The context windows paint into while this render is attached to a display.
    virtual std::unique_ptr<DrawContext> createDrawContext(Image* image, const Region& clip, Point origin) {
        return std::make_unique<DrawContext>(image, clip, origin);
    }

    // ---- View ---------------------------------------------------------------
    /// The map origin at the middle of the rectangle.
    virtual void setViewCentred(const Rect& r) {
        view_ = r;
        viewOffset_ = Point(half(r.left, r.right), half(r.top, r.bottom));
        viewCentre_ = Point(wrappedSum(r.left, viewOffset_.x), wrappedSum(r.top, viewOffset_.y));
    }
    /// The map origin at the rectangle's top-left corner (pictures of the map).
    virtual void setViewAtOrigin(const Rect& r) {
        view_ = r;
        viewOffset_ = Point(negated(r.left), negated(r.top));
        viewCentre_ = Point();
    }
    const Rect& view() const { return view_; }
    /// Added to map screen coordinates to get target coordinates.
    Point viewOffset() const { return viewOffset_; }
    Point viewCentre() const { return viewCentre_; }

    /// The three view fields together, to put a view back exactly.
    struct ViewState {
        Rect view;
        Point offset;
        Point centre;
    };
    ViewState viewState() const { return ViewState{view_, viewOffset_, viewCentre_}; }
    void restoreViewState(const ViewState& state) {
        view_ = state.view;
        viewOffset_ = state.offset;
        viewCentre_ = state.centre;
    }

    // ---- Target and map -----------------------------------------------------
    /// The context of the current map draw (not owned); null outside one.
    void setTarget(DrawContext* context) { target_ = context; }
    DrawContext* target() const { return target_; }
    /// The map drawing through this render; set by MapManager::setRender.
    void setMap(MapManager* map) { map_ = map; }
    MapManager* map() const { return map_; }

    // ---- Shared state -------------------------------------------------------
    /// Top, right, bottom, left corner light of sprites drawn without their own.
    static const ColorVector* defaultCornerLights() { return defaultCornerLights_; }
    static void setDefaultCornerLights(const ColorVector& light) {
        for (ColorVector& corner : defaultCornerLights_) corner = light;
    }
    /// The map's screen origin (the projected scroll position), published by
    /// every pre-render; (0, 0) before the first.
    static Point focusScreenPoint() { return focusScreenPoint_; }
    static void setFocusScreenPoint(Point p) { focusScreenPoint_ = p; }
    static void resetFocusScreenPointForTests() { focusScreenPoint_ = Point(); }

private:
    // Views come from window sizes and picture extents; the arithmetic is
    // widened or wrapped so that no rectangle overflows it.
    static std::int32_t half(std::int32_t low, std::int32_t high) {
        return static_cast<std::int32_t>((static_cast<std::int64_t>(high) - low) / 2);
    }
    static std::int32_t negated(std::int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; }
    static std::int32_t wrappedSum(std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    }

    RenderDevice* device_;
    Rect view_;
    Point viewOffset_;
    Point viewCentre_;
    DrawContext* target_ = nullptr;
    MapManager* map_ = nullptr;

    static inline ColorVector defaultCornerLights_[4] = {ColorVector::white, ColorVector::white, ColorVector::white,
                                                         ColorVector::white};
    static inline Point focusScreenPoint_{};
};
