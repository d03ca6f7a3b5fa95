#pragma once
// The renderer: draws the map and the windows' images to a display. The
// application holds one Render from start-up to shutdown.
//
// The map draws through the operations below: it reads the view (rectangle,
// draw offset, view centre) and the draw context, brackets a pass with
// beginDraw/endDraw, and hands tiles and boxes to the device. The base class
// keeps the view and the context and draws nothing; the render devices of the
// display subsystem override the drawing operations.

#include <cstdint>
#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/image/Color.h"
#include "engine/image/Rect.h"
#include "engine/object/Object.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"

class Display;
class Image32;
class MapManager;
class MapObjectCore;
class MapProjection;
struct TileDrawRecord;

class Render : public Object {
public:
    /// Holds a reference to the display it draws to (null is allowed: a
    /// render drawing only into draw contexts).
    explicit Render(Display* display);
    ~Render() override;

    String className() const override;

    Display* display() const { return display_; }

    // ---- The map -----------------------------------------------------------
    /// The map drawing through this render; set by MapManager::setRender.
    void setMap(MapManager* map) { map_ = map; }
    MapManager* map() const { return map_; }
    /// Empties the image caches (tiles renumbered, map freed, render attached).
    virtual void purge() {}

    // ---- View --------------------------------------------------------------
    /// Makes the rectangle (map screen coordinates) the view and derives the
    /// draw offset from it.
    virtual void setViewRect(const Rect& rect);
    /// Puts back a rectangle saved from viewRect() (after drawing elsewhere).
    void restoreViewRect(const Rect& saved) { setViewRect(saved); }
    const Rect& viewRect() const { return viewRect_; }
    /// A centred view keeps the map's screen point (0, 0) at the middle of
    /// the draw surface: its draw offset is half the view size. Otherwise the
    /// offset is minus the view's top-left.
    void setCentredView(bool centred);
    bool isCentredView() const { return centred_; }
    /// Added to map screen coordinates to get pixels of the draw surface.
    Point drawOffset() const { return drawOffset_; }
    /// Added to map screen coordinates to get view-rectangle coordinates.
    Point viewCentre() const { return viewCentre_; }
    void setViewCentre(Point centre) { viewCentre_ = centre; }

    // ---- Drawing -----------------------------------------------------------
    /// The target of the next passes; the caller keeps it alive while set.
    void setDrawContext(DrawContext* context) { drawContext_ = context; }
    DrawContext* drawContext() const { return drawContext_; }
    /// Brackets a render pass; false when nothing can be drawn now.
    virtual bool beginDraw() { return true; }
    virtual void endDraw() {}
    /// Called once at the end of every map render pass.
    virtual void endMap() {}
    /// True: the map draws every object that survived culling, whatever the clip region.
    virtual bool redrawsEverything() const { return false; }
    /// Draws a tile image as the record says.
    virtual void drawTile(const TileDrawRecord& record) { (void)record; }
    /// The alpha of a tile's image at a point from the image's top-left; 0 outside it.
    virtual float tileAlpha(std::uint16_t tileId, Point point) {
        (void)tileId;
        (void)point;
        return 0.0f;
    }
    /// Draws a map object's box: mode 1 the outline polygon, 0 the bounding box.
    virtual void drawBox(const MapObjectCore& object, const MapProjection& projection, const ColorVector& color,
                         std::uint8_t mode) {
        (void)object;
        (void)projection;
        (void)color;
        (void)mode;
    }

    // ---- Focus point -------------------------------------------------------
    /// The map's focus on screen, published by each pre-render for devices
    /// that shade around it. (0, 0) at start.
    static Point focusScreenPoint() { return focusScreenPoint_; }
    static void setFocusScreenPoint(Point p) { focusScreenPoint_ = p; }
    static void resetFocusScreenPointForTests() { focusScreenPoint_ = Point(); }

private:
    void updateDrawOffset();

    Display* display_;
    MapManager* map_ = nullptr;
    Rect viewRect_;
    bool centred_ = false;
    Point drawOffset_;
    Point viewCentre_;
    DrawContext* drawContext_ = nullptr;

    static inline Point focusScreenPoint_{};
};

/// One kind of render; the render manager keeps them.
class RenderDevice : public Object {
public:
    String className() const override;

    /// The name a display asks for.
    virtual String deviceName() const = 0;
    /// Whether this render can draw to the display.
    virtual bool accepts(Display& display) const = 0;
    /// A new render for the display (the caller holds its one reference), or null.
    virtual Render* createRender(Display& display) = 0;
};
