#pragma once
// A display that owns the native window: the window calls back here when
// its client area was resized, activated, repainted or its desktop changed.

#include "engine/display/Display.h"
#include "engine/display/win32/Win32Window.h"
#include "engine/object/Ref.h"

class Win32WindowDisplay : public Display {
public:
    /// Without a window, one without a title (the program's title).
    explicit Win32WindowDisplay(Ref<Win32Window> window = Ref<Win32Window>());
    /// The window leaves the event manager and its native window goes.
    ~Win32WindowDisplay() override;

    String getRenderName(bool hardware) const override;
    bool showsWindow() const override { return window_->isReal(); }
    /// The screen images of the window displays are surfaces or bitmaps, which scroll.
    bool canScroll() const override { return true; }

    /// (Re)creates the buffers for the window's client area (clientRect) or
    /// the mode; false when they cannot be had.
    virtual bool rebuildBuffers() = 0;
    /// Full screen: makes the system's own surface visible (a menu is up).
    virtual void flipToGDI() = 0;
    /// Copies the whole back buffer to the window.
    virtual void presentAll() = 0;
    void waitForInput(std::uint32_t ms) override { window_->waitForInput(ms); }

    Win32Window& window() { return *window_; }
    const Win32Window& window() const { return *window_; }

private:
    Ref<Win32Window> window_;
};
