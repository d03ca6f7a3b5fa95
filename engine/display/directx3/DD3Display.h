#pragma once
// The DirectDraw 3 display: the fall-back when DirectDraw 7 is missing. It
// draws everything in software into its back buffer through a surface
// image and presents by blitting; no Direct3D and no cursor of its own.

#include <memory>
#include <vector>

#include "engine/display/directx3/DD3Init.h"
#include "engine/display/win32/Win32WindowDisplay.h"
#include "engine/image/Image.h"
#include "engine/object/Ref.h"

class DD3Display : public Win32WindowDisplay {
public:
    explicit DD3Display(DD3DisplayDevice* device);
    ~DD3Display() override;

    String className() const override;
    String getShortName() const override;

    void destroy() override;
    bool setMode(DisplayMode& mode) override;
    /// The device's first mode of the depth (and size, unless depth 0);
    /// no fall-backs.
    bool setMode(std::int32_t width, std::int32_t height, std::int32_t depth) override;
    void listModes(std::vector<DisplayMode*>& out) override;
    Image* getScreenImage() override { return screenImage_.get(); }
    bool canDraw() override;
    void flush(const Region& region, const Region* more) override;
    bool isPageFlipping() const override { return softwareSurface_ == back_ && pageFlipping_; }
    bool isFullscreen() const override { return fullscreen_; }
    void beginDraw() override;
    void endDraw() override;

    bool rebuildBuffers() override;
    void flipToGDI() override;
    void presentAll() override;

    const DisplayMode& currentMode() const { return currentMode_; }
    const std::shared_ptr<platform::gfx::Surface>& primary() const { return primary_; }
    const std::shared_ptr<platform::gfx::Surface>& back() const { return back_; }

private:
    bool rebuild();
    void dropBuffers();
    /// Restyles the living window for the mode and builds its buffers.
    bool enterMode(const DisplayMode& mode);
    std::shared_ptr<platform::gfx::Surface> createSurface(platform::gfx::SurfaceDesc desc, std::uint32_t flags);
    void blitBackToClient();

    DD3DisplayDevice* device_;
    std::shared_ptr<platform::gfx::DirectDraw> directDraw_;
    std::shared_ptr<platform::gfx::Surface> primary_, back_, softwareSurface_;
    Ref<Image> screenImage_;
    bool fullscreen_ = false;
    bool pageFlipping_ = false;
    DisplayMode currentMode_;
    bool rebuilding_ = false;
};
