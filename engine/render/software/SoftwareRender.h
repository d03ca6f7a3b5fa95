#pragma once
// The render that draws the map with the processor: every tile, sprite, box
// and string goes at once through the target draw context into the screen
// image or a picture. Tiles and sprites are ZAR images lit by shading their
// palettes and by the ZAR draw state around each copy; the map's tile images
// and sprite animations stay in two memory-limited caches.

#include <cstdint>

#include "engine/object/Ref.h"
#include "engine/render/Render.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/software/SoftwareCaches.h"

class Display;
class RenderManager;

/// The render device named "software".
class SoftwareRenderDevice : public RenderDevice {
public:
    Render* createRender(Display* display) override;
    bool isHardware() const override { return false; }
    String getName() const override { return String("software"); }

    /// Test hook: false makes createRender answer null (a platform with no render).
    static void setAvailableForTests(bool available);
};

/// Registers a SoftwareRenderDevice with the manager.
bool softwareRenderInit(RenderManager& manager);

class SoftwareRender : public Render {
public:
    static constexpr std::int32_t kTileCacheLimit = 10485760;
    static constexpr std::int32_t kSpriteCacheLimit = 36700160;

    /// Retains the display (may be null) and leaves it without an attached render.
    SoftwareRender(Display* display, RenderDevice* device);
    ~SoftwareRender() override;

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

    Display* display() const { return display_.get(); }
    /// Null while no map is attached.
    SoftwareTileCache* tileCache() const { return tileCache_.get(); }
    SoftwareSpriteCache* spriteCache() const { return spriteCache_.get(); }

private:
    Ref<Display> display_;
    Ref<SoftwareTileCache> tileCache_;
    Ref<SoftwareSpriteCache> spriteCache_;
};
