#pragma once
// The program's one native window and its message pump. An event device:
// each frame it takes the window's messages and turns them into the
// toolkit's key and mouse events, posts a DisplayCloseEvent when the user
// closes the window, and tells its display when the client area was
// resized, repainted, activated or deactivated. The messages come from the
// platform's window layer, Windows-like.

#include <cstdint>
#include <memory>

#include "engine/event/EventManager.h"
#include "engine/image/Rect.h"
#include "engine/string/String.h"
#include "platform/window/Window.h"

class Win32WindowDisplay;

class Win32Window : public EventDevice {
public:
    /// Window kinds: full screen (no frame, the desktop's full-screen mode),
    /// a fixed-size captioned window, a resizable window.
    enum Kind : std::int32_t { kFullScreen = 0, kFixed = 1, kResizable = 2 };

    /// Registers with the event manager. An empty title takes the program's.
    explicit Win32Window(const String& title = String());
    ~Win32Window() override;

    String className() const override;

    bool processEvents() override;
    /// Windowed and not busy: the display presents its whole back buffer.
    virtual void onPaint();
    /// Windowed and not busy: the display rebuilds its buffers for the new
    /// size; a failure retries the last size that worked.
    virtual void onResize();
    virtual void updateClientRect();
    /// Losing activity asks for a repaint of the whole client area.
    virtual void setActive(bool active);

    /// Makes the native window when there is none, binds it to the display
    /// and gives it the kind and client size. A refused window is fatal.
    bool create(Point size, Win32WindowDisplay* display, std::int32_t kind, bool hideSystemCursor);
    bool setStyle(Point size, std::int32_t kind);
    void destroyNativeWindow();
    /// Measures the client area (screen coordinates) and answers it; while
    /// minimised the last real size stays.
    Rect getClientRect();
    /// The client area as last measured or put there by a retry, unmeasured.
    const Rect& clientRect() const { return clientRect_; }
    /// Presents the screen's changes, then sleeps until a message comes or
    /// ms have passed.
    void waitForInput(std::uint32_t ms);
    /// Nested suspension of full-screen drawing (a system menu is up).
    void suspend(bool on);

    /// Handles one message; answers what the window procedure would return.
    std::int64_t handleMessage(const platform::WindowMessage& message, std::uint32_t time);

    /// Leaves the event manager's list and the display (the display's end).
    void detach();

    bool hasNativeWindow() const { return native_ != nullptr && native_->exists(); }
    /// A real window on a desktop (false for the headless window or none).
    bool isReal() const { return hasNativeWindow() && native_->isReal(); }
    /// The platform window (null before create); presentation goes through it.
    platform::NativeWindow* nativeWindow() const { return native_.get(); }

    const String& title() const { return title_; }
    bool active() const { return active_; }
    bool busy() const { return busy_; }
    void setBusy(bool busy) { busy_ = busy; }
    bool menuSuspended() const { return menuSuspended_; }
    std::int32_t kind() const { return kind_; }
    std::int32_t suspendCount() const { return suspendCount_; }
    std::uint16_t modifiers() const { return modifiers_; }
    Win32WindowDisplay* display() const { return display_; }

    /// The program's title, which windows made without one carry.
    static void setProgramTitle(const String& title);
    static const String& programTitle();
    /// The last client area buffers were rebuilt for (empty until one was).
    static const Rect& lastGoodRect();
    static void resetSharedStateForTests();

private:
    bool windowed() const { return kind_ != kFullScreen; }
    void postInput(const platform::WindowMessage& message, std::uint32_t time);
    void postKey(const platform::WindowMessage& message, bool pressed, std::int64_t time);
    void postWheel(const platform::WindowMessage& message, std::int32_t rawDelta, std::int64_t time);
    void rebuildOrDie();

    std::unique_ptr<platform::NativeWindow> native_;
    String title_;
    Rect clientRect_;
    bool active_ = false;
    bool hideSystemCursor_ = false;
    Win32WindowDisplay* display_ = nullptr;
    std::uint16_t modifiers_ = 0;
    bool busy_ = false;
    bool menuSuspended_ = false;
    std::int32_t kind_ = kResizable;
    std::int32_t suspendCount_ = 0;
    bool registered_ = false;
};

/// The window of the GDI display; nothing of its own.
class GDIWindow : public Win32Window {
public:
    using Win32Window::Win32Window;
};
