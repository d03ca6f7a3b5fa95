#pragma once
// The DirectDraw 7 display: the one the program normally runs on. It owns
// the DirectDraw object, the primary surface, a back buffer the frame is
// composed in (and, with hardware rendering, a system-memory surface for
// software drawing), the clipper, an optional Z buffer and the Direct3D
// device. It presents by blitting and draws the mouse cursor itself.

#include <array>
#include <memory>
#include <vector>

#include "engine/display/directx7/DD7Cursor.h"
#include "engine/display/directx7/DD7Init.h"
#include "engine/display/directx7/DD7RenderList.h"
#include "engine/display/directx7/DD7Texture.h"
#include "engine/display/win32/Win32WindowDisplay.h"
#include "engine/math/Matrix4.h"
#include "engine/render/DirectX7_Render/RenderStates.h"

/// What a Direct3D render attached to the display does when the display
/// drops or rebuilds its surfaces.
class DD7SurfaceClient {
public:
    virtual ~DD7SurfaceClient() = default;
    /// Drop every texture the render built (they are rebuilt by later draws).
    virtual void purgeTextures() = 0;
    /// Drop the surfaces of the textures kept across a loss.
    virtual void releaseSurfaces() = 0;
    /// Replace those textures by rebuilt ones.
    virtual void recreateSurfaces(class DD7Display& display) = 0;
};

class DD7Display : public Win32WindowDisplay, public RenderStateHost {
public:
    explicit DD7Display(DD7DisplayDevice* device);
    ~DD7Display() override;

    String className() const override;
    String getShortName() const override;

    void destroy() override;
    bool setMode(DisplayMode& mode) override;
    /// The device's modes with the fall-backs: 32 bits to 16, a refused
    /// window (a desktop neither 16 nor 32 bits deep) to full screen.
    bool setMode(std::int32_t width, std::int32_t height, std::int32_t depth) override;
    void listModes(std::vector<DisplayMode*>& out) override;
    bool canRender3D() const override { return canRender3D_; }
    bool isRendering3D() const override { return canRender3D_ && render_ != nullptr; }
    String getRenderName(bool hardware) const override;
    bool acceptsRender(bool hardware, RenderDevice* device) const override;
    bool renderMismatch() const override { return renderMismatch_; }
    bool setCursor(Cursor* cursor) override;
    void setCursorPosition(Point position) override;
    bool hasOwnCursor() const override { return true; }
    void setRender(Render* render) override;
    Image* getScreenImage() override { return screenImage_.get(); }
    bool canDraw() override;
    void flush(const Region& region, const Region* more) override;
    bool isPageFlipping() const override { return false; }
    bool isFullscreen() const override { return fullscreen_; }
    std::unique_ptr<DrawContext> createDrawContext(Image* target, const Region& clip, Point origin) override;
    void beginDraw() override;
    void endDraw() override;
    void scroll(const Rect& from, Point to, const Rect* clip) override;

    bool rebuildBuffers() override;
    void flipToGDI() override;
    void presentAll() override;

    /// False for a missing or lost surface, or one that cannot be locked.
    bool isSurfaceUsable(const std::shared_ptr<platform::gfx::Surface>& surface) const;
    /// The buffers for the window or mode; failureCode tells what failed.
    bool recreateBuffers();

    // RenderStateHost, and the renderer's side.
    void beginScene() override;
    platform::gfx::Result endScene() override;
    std::shared_ptr<platform::gfx::Surface> checkerTexture() override;
    void setDrawRegion(Point origin, const Region& region);

    /// A surface of the display's DirectDraw object (flags: 1 video memory,
    /// 2 system memory, 8 cleared to black); null with a warning on failure.
    std::shared_ptr<platform::gfx::Surface> createSurface(platform::gfx::SurfaceDesc desc, std::uint32_t flags);

    // Texture building (texture building source).
    /// 32-bit pixels (0xAARRGGBB), pitch in pixels; null on any failure.
    Ref<DD7Texture> buildTexture(const std::uint32_t* pixels, std::int32_t pitch, std::int32_t width,
                                 std::int32_t height, std::uint32_t flags);
    Ref<DD7Texture> textureFromImage(Image* image);
    Ref<DD7Texture> reloadTexture(DD7Texture* texture);
    /// The glyphs of a font strip packed into one texture; glyphs gets one rectangle per glyph.
    Ref<DD7Texture> buildFontTexture(Image* strip, std::vector<GlyphRect>& glyphs);

    /// The font textures of every display follow the surfaces: released with
    /// them and rebuilt after a rebuild (installed by the Direct3D renderer).
    struct FontTextureHooks {
        void (*release)() = nullptr;
        void (*recreate)(DD7Display&) = nullptr;
    };
    static void setFontTextureHooks(FontTextureHooks hooks);

    RenderList& renderList() { return renderList_; }
    /// The point fading tiles fade around (screen coordinates).
    std::pair<float, float> drawOffset() const { return drawOffset_; }
    void setDrawOffset(float x, float y) { drawOffset_ = {x, y}; }
    DD7Texture* checkerTextureObject() const { return checkerTexture_.get(); }
    Render* render() const { return render_; }

    std::int32_t failureCode() const { return failureCode_; }
    std::int32_t textureDetail() const { return textureDetail_; }
    std::int32_t reduceTextureDepth() const { return reduceTextureDepth_; }
    std::int32_t textureCount() const { return textureCount_; }
    const DisplayMode& currentMode() const { return currentMode_; }
    const RenderStates& renderStates() const { return renderStates_; }
    RenderStates& renderStates() { return renderStates_; }
    const std::vector<TextureFormat>& textureFormats() const { return textureFormats_; }
    const std::vector<TextureFormat>& luminanceFormats() const { return luminanceFormats_; }
    DD7DisplayDevice* device() const { return device_; }
    const std::shared_ptr<platform::gfx::Surface>& primary() const { return primary_; }
    const std::shared_ptr<platform::gfx::Surface>& back() const { return back_; }
    const std::shared_ptr<platform::gfx::Surface>& softwareSurface() const { return softwareSurface_; }
    const std::shared_ptr<platform::gfx::Surface>& zBuffer() const { return zBuffer_; }
    const std::shared_ptr<platform::gfx3d::Device>& d3dDevice() const { return d3dDevice_; }
    const Matrix4& projectionMatrix() const { return projectionMatrix_; }
    const Region& drawRegion() const { return drawRegion_; }
    DD7Cursor* cursor() const { return cursor_.get(); }
    bool sceneOpen() const { return sceneOpen_; }
    bool clearPending() const { return clearPending_; }
    /// The scrolls asked for while a render was attached.
    const std::vector<std::pair<Rect, Rect>>& scrollQueue() const { return scrollQueue_; }

private:
    std::int32_t rebuild();
    bool recreateDirect3D(std::int32_t& code);
    void destroyBuffers();
    /// The buffers go and the screen is given back; the window stays.
    void dropSurfaces();
    /// Restyles the living window for the mode and builds its surfaces.
    bool enterMode(const DisplayMode& mode);
    bool validateRenderMode();
    void blitToPrimary(const Region* region);

    DD7DisplayDevice* device_;
    Render* render_ = nullptr;
    platform::gfx3d::Viewport viewport_;
    Matrix4 worldMatrix_, viewMatrix_, projectionMatrix_;
    bool sceneOpen_ = false;
    RenderStates renderStates_;
    std::int32_t textureDetail_ = 0;
    std::int32_t reduceTextureDepth_ = 0;
    std::shared_ptr<platform::gfx::DirectDraw> directDraw_;
    std::shared_ptr<platform::gfx3d::Direct3D> direct3D_;
    std::shared_ptr<platform::gfx3d::Device> d3dDevice_;
    std::shared_ptr<platform::gfx::Surface> softwareSurface_, primary_, back_, zBuffer_;
    Ref<Image> screenImage_;
    Ref<DD7Texture> checkerTexture_, blankTexture_;
    std::unique_ptr<DD7Cursor> cursor_;
    Ref<Cursor> cursorPicture_;
    bool fullscreen_ = false;
    bool pageFlipping_ = false;
    DisplayMode currentMode_;
    std::vector<TextureFormat> textureFormats_, luminanceFormats_;
    std::int32_t failureCode_ = 0;
    std::int32_t textureCount_ = 0;
    Point drawOrigin_;
    Region drawRegion_;
    bool renderMismatch_ = false;
    bool canRender3D_ = false;
    bool clearPending_ = true;
    std::vector<std::uint32_t> checkerPixels_;
    std::vector<std::pair<Rect, Rect>> scrollQueue_;
    bool flushRunning_ = false;
    /// The pointer moved or changed, or the back buffer scrolled, since the
    /// last flush: the frame must reach the screen even with nothing painted.
    bool screenMoved_ = true;
    bool rebuilding_ = false;
    RenderList renderList_;
    std::pair<float, float> drawOffset_{0.0f, 0.0f};
};
