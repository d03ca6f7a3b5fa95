#pragma once
// The display of a real window until the surface displays arrive: the
// screen image lives in memory and every flush presents it whole into the
// native window (scaled there in full screen). Registered as the device
// "window" when the platform has a window backend.

#include <cstdint>
#include <vector>

#include "engine/display/win32/Win32WindowDisplay.h"
#include "engine/image/Image.h"
#include "engine/object/Ref.h"

class DisplayManager;

class MemoryWindowDisplay : public Win32WindowDisplay {
public:
    explicit MemoryWindowDisplay(bool fullScreen, Ref<Win32Window> window = Ref<Win32Window>());

    String className() const override;

    void destroy() override;
    bool setMode(DisplayMode& mode) override;
    /// Depth 0 (or a windowed display) opens a resizable window of the size;
    /// full screen takes a listed size at 16 or 32 bits.
    bool setMode(std::int32_t width, std::int32_t height, std::int32_t depth) override;
    void listModes(std::vector<DisplayMode*>& out) override;
    Image* getScreenImage() override { return screen_.get(); }
    /// Also the frame's pause: frames come at most every kFrameMs.
    bool canDraw() override;
    void flush(const Region& region, const Region* more) override;
    bool isPageFlipping() const override { return false; }
    bool isFullscreen() const override { return window().kind() == Win32Window::kFullScreen; }
    String getShortName() const override { return String("window"); }
    void beginDraw() override;
    void endDraw() override;

    /// A screen image for the client area; a change of size tells the listeners.
    bool rebuildBuffers() override;
    void flipToGDI() override {}
    /// The screen image, whole, into the window.
    void presentAll() override;

private:
    bool makeScreen(std::int32_t width, std::int32_t height, std::int32_t depth);

    static constexpr std::uint32_t kFrameMs = 10;

    bool fullScreen_;
    std::int32_t depth_ = 32;
    std::uint32_t lastFrameTick_ = 0;
    Ref<Image> screen_;
    std::vector<DisplayMode> modes_;
};

/// Adds the "window" device to the manager.
void registerMemoryWindowDisplayDevice(DisplayManager& manager);
