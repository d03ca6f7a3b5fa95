#pragma once
// The render that draws the map through Direct3D on a DirectDraw 7 display:
// tiles at once through the display's direct tile path, sprites and boxes as
// render items drawn at once, strings queued for the display's flush so that
// text lies on top. Tile and sprite images become textures kept in two
// caches. Its own interface font draws every string.

#include <cstdint>
#include <map>

#include "engine/display/DrawContext.h"
#include "engine/display/directx7/DD7Display.h"
#include "engine/font/DD7Font.h"
#include "engine/object/Ref.h"
#include "engine/render/DirectX7_Render/DirectX7Caches.h"
#include "engine/render/Render.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/software/SoftwareRender.h"

class RenderManager;
class DirectX7Render;

/// The render device named "DirectX7_Render": only for a DirectDraw 7 display with a Direct3D device.
class DirectX7RenderDevice : public RenderDevice {
public:
    Render* createRender(Display* display) override;
    bool isHardware() const override { return true; }
    String getName() const override { return String("DirectX7_Render"); }
};

/// Registers a DirectX7RenderDevice and lets the displays' font textures follow their surfaces.
bool directX7RenderInit(RenderManager& manager);

/// The draw context of windows painting while the render is attached: it carries the render along.
class DX7DrawContext : public DrawContext {
public:
    DX7DrawContext(Image* target, const Region& clip, Point origin, DirectX7Render* render)
        : DrawContext(target, clip, origin), render_(render) {}

    void assign(const DrawContext& other) override;
    std::unique_ptr<DrawContext> createOffset(Point offset) const override;
    std::unique_ptr<DrawContext> clone() const override;
    DirectX7Render* render() const { return render_; }

private:
    DirectX7Render* render_;
};

class DirectX7Render : public Render, public DD7SurfaceClient {
public:
    /// Retains the display and attaches itself to it; loads the interface font.
    DirectX7Render(DD7Display* display, RenderDevice* device);
    ~DirectX7Render() override;

    void drawTile(const TileDrawRecord& record) override;
    void prepare(Status* status) override;
    float tileAlphaAt(std::uint16_t tileId, const Point& p) override;
    void drawSprite(SpriteDrawRecord& record) override;
    float spriteAlphaAt(const SpriteDrawRecord& record, const Point& p) override;
    void drawBox3D(MapObjectCore* object, const MapProjection* projection, const ColorVector* colour,
                   bool faces) override;
    void drawString(DrawContext* context, Style* style, const String& text, const Point& at,
                    const ColorVector* colour) override;
    void drawSpriteTo(DrawContext* context, SpriteDrawRecord& record) override;
    void purge() override;
    bool needsFullRedraw() const override;
    void beginTarget() override;
    std::unique_ptr<DrawContext> createDrawContext(Image* image, const Region& clip, Point origin) override;
    /// Direct3D draws onto the screen only: a software render of the same map
    /// draws the map's pictures.
    Render* imageRender() override;

    // DD7SurfaceClient
    void purgeTextures() override;
    void releaseSurfaces() override;
    void recreateSurfaces(DD7Display& display) override;

    /// Builds a tile's frame textures into the cache; answers the one of the frame counter, or null.
    DD7Texture* buildTileTextures(std::uint16_t tileId, std::int32_t frame);

    DD7Display* display() const { return display_.get(); }
    DD7Font* font() const { return font_.get(); }
    DirectX7TileCache* tileCache() const { return tileCache_.get(); }
    DirectX7SpriteCache* spriteCache() const { return spriteCache_.get(); }

private:
    /// Where a record position lands on the screen.
    Point place(std::int32_t x, std::int32_t y) const;
    Point half() const;

    std::map<String, Ref<DD7Texture>> namedTextures_;
    Ref<DD7Font> font_;
    Ref<DD7Display> display_;
    Ref<DirectX7TileCache> tileCache_;
    Ref<DirectX7SpriteCache> spriteCache_;
    Ref<SoftwareRender> imageRender_;
};
