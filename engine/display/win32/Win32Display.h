#pragma once
// The GDI display: the last resort, always in a resizable window. Its back
// buffer is a device-independent bitmap in the desktop's pixel format,
// wrapped by a GDI image that is the screen image; a flush copies the
// painted rectangles into the window.

#include <memory>

#include "engine/display/win32/Win32WindowDisplay.h"
#include "engine/image/Image.h"
#include "engine/object/Ref.h"
#include "platform/gfx/Gfx.h"

class Win32Display : public Win32WindowDisplay {
public:
    Win32Display();

    String className() const override;
    String getShortName() const override;

    void destroy() override;
    bool setMode(DisplayMode& mode) override;
    /// The depth is ignored: a resizable window of the client size.
    bool setMode(std::int32_t width, std::int32_t height, std::int32_t depth) override;
    /// Exactly one entry, "Windowed".
    void listModes(std::vector<DisplayMode*>& out) override;
    Image* getScreenImage() override { return screenImage_.get(); }
    bool canDraw() override { return screenImage_ != nullptr; }
    void flush(const Region& region, const Region* more) override;
    bool isPageFlipping() const override { return false; }
    bool isFullscreen() const override { return false; }
    void beginDraw() override;
    void endDraw() override;

    /// A bitmap and screen image of the window's client size.
    bool rebuildBuffers() override;
    void flipToGDI() override {}
    void presentAll() override;

    /// The desktop's pixel format as the probe finds it; bit count 0 when
    /// there is none.
    static platform::gfx::PixelFormat desktopFormat();

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    bool hasBitmap() const { return bitmap_ != nullptr; }

private:
    void dropBuffers();
    /// Copies the rectangles of the bitmap into the window; false when inactive or without buffers.
    bool blitRegion(const Region& region, const Region* more);

    Ref<Image> screenImage_;
    std::shared_ptr<platform::gfx::Dib> bitmap_;
    DisplayMode windowedMode_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

/// The device of the GDI display.
class Win32DisplayDevice : public DisplayDevice {
public:
    String className() const override;
    Display* createDisplay() override;
    String getDescription() const override;
    String getName() const override;
    bool isHardware() const override { return false; }
};
