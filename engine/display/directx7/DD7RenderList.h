#pragma once
// The Direct3D drawing machinery of the DirectDraw 7 display: pre-transformed
// vertices, the direct tile path, the polygon clipper and the render items.
// Sprites and boxes draw when they are made; strings wait for the flush so
// that text lies on top of the map.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/image/Color.h"
#include "engine/image/Rect.h"
#include "engine/object/Object.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"
#include "engine/window/Region.h"

class DD7Display;
class DD7Font;
class DD7Texture;

namespace platform::gfx3d {
class Device;
}

/// x, y, z, rhw, colour (0xAARRGGBB), u, v: 28 bytes.
struct TexturedVertex {
    float x = 0, y = 0, z = 0, rhw = 0;
    std::uint32_t colour = 0;
    float u = 0, v = 0;
};
static_assert(sizeof(TexturedVertex) == 28);

/// x, y, z, rhw, colour: 20 bytes.
struct FlatVertex {
    float x = 0, y = 0, z = 0, rhw = 0;
    std::uint32_t colour = 0;
};
static_assert(sizeof(FlatVertex) == 20);

/// Two texture coordinate sets: 36 bytes.
struct DualVertex {
    float x = 0, y = 0, z = 0, rhw = 0;
    std::uint32_t colour = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};
static_assert(sizeof(DualVertex) == 36);

/// The kind of the last thing drawn: a draw of the same kind skips part of its set-up.
enum DrawKind : std::uint32_t {
    kDrawNone = 0,
    kDrawTile = 1,
    kDrawSprite = 2,
    kDrawHiliteBox = 3,
    kDrawBox = 4,
    kDrawTextureRect = 5,
    kDrawFlatRect = 6,
    kDrawTextureTrig = 7,
    kDrawFlatTrig = 8,
    kDrawLine = 9,
    kDrawString = 10,
};

/// The drawing state shared by every DirectDraw 7 display (one device draws at a time).
namespace dd7draw {
std::uint32_t& lastDrawKind();
/// Whether the tile path's last try of mode 7 failed.
bool tileGouraudAlphaFailed();
/// The five vertices the tile path draws from.
std::array<TexturedVertex, 5>& tileTemplate();
/// Depth and the first two v coordinates of the tile template; at scene begin.
void resetTileTemplate();
/// Back to a fresh program: kind 0, mode 7 not failed, template reset.
void resetForTests();
/// A colour as the vertex colour word: each channel times 255, truncated, limited to 0..255.
std::uint32_t colourWord(const ColorVector& c, std::uint8_t alpha);
}  // namespace dd7draw

/// A layer's tint: strength and loss of saturation, both 0..1.
struct LayerTint {
    ColorVector tint = ColorVector::white;
    float strength = 0.0f;
    float desaturation = 0.0f;
};

/// One layer of a sprite frame as the sprite item draws it.
struct SpriteLayerDraw {
    Point offset;
    /// Null: the layer has no image or no texture.
    DD7Texture* texture = nullptr;
};

class RenderItem {
public:
    virtual ~RenderItem() = default;
    virtual const char* getName() const = 0;
    virtual void execute(DD7Display& display, platform::gfx3d::Device& device) = 0;
};

/// Queued items (drawn at flush, in order) and items already drawn.
class RenderList {
public:
    /// Clears the region for a frame: colour to opaque black, and with a Z buffer depth to 0.999.
    void beginRegion(DD7Display* display, const Region& region);
    /// Draws the queued items; false when nothing was (on the primary device with an empty queue).
    bool flush(DD7Display* display);

    /// Executes the item at once and keeps it until the flush.
    void addDrawn(DD7Display& display, std::unique_ptr<RenderItem> item);
    void queue(std::unique_ptr<RenderItem> item);
    std::size_t queuedCount() const { return queued_.size(); }
    std::size_t drawnCount() const { return drawn_.size(); }
    const std::vector<std::unique_ptr<RenderItem>>& queued() const { return queued_; }
    void clear();

private:
    std::vector<std::unique_ptr<RenderItem>> queued_;
    std::vector<std::unique_ptr<RenderItem>> drawn_;
};

class RenderItemSprite : public RenderItem {
public:
    /// keep holds the animation the layer textures live in while the item lives.
    RenderItemSprite(Point at, Ref<Object> keep, const std::array<SpriteLayerDraw, 4>& layers, const LayerTint* tints,
                     float opacity, bool faint, const ColorVector& light, const Rect& clip);
    const char* getName() const override { return "Sprite"; }
    void execute(DD7Display& display, platform::gfx3d::Device& device) override;

private:
    void colourPass(DD7Display& display, platform::gfx3d::Device& device);
    void depthMaskPass(DD7Display& display, platform::gfx3d::Device& device);
    /// The layer's screen rectangle cut by the clip; false when nothing is left.
    bool layerRect(const SpriteLayerDraw& layer, Rect& full, Rect& cut) const;

    Point at_;
    Ref<Object> keep_;
    std::array<SpriteLayerDraw, 4> layers_;
    std::array<LayerTint, 4> tints_;
    float opacity_;
    bool faint_;
    ColorVector light_;
    Rect clip_;
};

/// A box's twelve edges; the corners come already projected to the screen
/// in the order y0x0z0, y0x0z1, y0x1z0, y0x1z1, y1x0z0, y1x0z1, y1x1z0, y1x1z1.
class RenderItemBox3D : public RenderItem {
public:
    RenderItemBox3D(const std::array<Point, 8>& corners, std::uint32_t colour, const Rect& clip);
    const char* getName() const override { return "Box3D"; }
    void execute(DD7Display& display, platform::gfx3d::Device& device) override;

private:
    std::array<Point, 8> corners_;
    std::uint32_t colour_;
    Rect clip_;
};

class RenderItemString : public RenderItem {
public:
    /// At most this many characters are drawn (six vertices each).
    static constexpr std::size_t kMaxCharacters = 5450;

    /// The font is not retained.
    RenderItemString(const DD7Font* font, Point at, std::uint32_t colour, const String& text, const Rect& clip);
    const char* getName() const override { return "String"; }
    void execute(DD7Display& display, platform::gfx3d::Device& device) override;
    /// The vertices the item would draw.
    std::vector<TexturedVertex> buildVertices() const;

private:
    const DD7Font* font_;
    Point at_;
    std::uint32_t colour_;
    String text_;
    Rect clip_;
};

class RenderItemFlatLine : public RenderItem {
public:
    RenderItemFlatLine(Point from, Point to, std::uint32_t colour, const Rect& clip);
    const char* getName() const override { return "FlatLine"; }
    void execute(DD7Display& display, platform::gfx3d::Device& device) override;

private:
    Point from_, to_;
    std::uint32_t colour_;
    Rect clip_;
};

class RenderItemFlatRect : public RenderItem {
public:
    /// flags bit 0 translucent, bit 1 additive.
    RenderItemFlatRect(const Rect& rect, std::uint32_t colour, std::uint32_t flags, const Rect& clip);
    const char* getName() const override { return "FlatRect"; }
    void execute(DD7Display& display, platform::gfx3d::Device& device) override;

private:
    Rect rect_;
    std::uint32_t colour_, flags_;
    Rect clip_;
};

// ---- The direct path --------------------------------------------------------------

/// Draws one tile texture at once as two lit five-vertex strips.
void drawTileDirect(DD7Display& display, DD7Texture* texture, Point at, const ColorVector& lightColour,
                    float lightStrength, const ColorVector* cornerLights, bool fade, const Rect& clip);
/// Clears rectangles of the render target and the depth buffer (flags as the device's clear).
void clearRects(DD7Display& display, std::uint32_t colour, float z, const std::vector<Rect>& rects,
                std::uint32_t flags);
/// Reads the vertices as a strip; each triangle is clipped alone and drawn as a fan.
void clipAndDrawFlat(platform::gfx3d::Device& device, const FlatVertex* vertices, std::size_t count, const Rect& clip);
void clipAndDrawTextured(platform::gfx3d::Device& device, const TexturedVertex* vertices, std::size_t count,
                         const Rect& clip);
/// One triangle clipped against the rectangle (left, top, right, bottom sides); fewer than 3 vertices: empty.
std::vector<TexturedVertex> clipTriangle(const TexturedVertex& a, const TexturedVertex& b, const TexturedVertex& c,
                                         const Rect& clip);
/// The white arrow of the secondary devices at the cursor position.
void drawArrowCursor(DD7Display& display);
