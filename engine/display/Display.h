#pragma once
// The screen as the rest of the program sees it: modes, the screen image all
// software drawing goes into, draw contexts for the window tree, the drawing
// bracket, the flush of painted areas to the screen, and the mouse cursor.
// The application holds one Display from start-up to shutdown.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/image/Rect.h"
#include "engine/object/Object.h"
#include "engine/string/String.h"
#include "engine/window/Region.h"
#include "platform/gfx/Gfx.h"

class Cursor;
class Image;
class Render;
class RenderDevice;

/// One entry of a device's mode list.
struct DisplayMode {
    /// Bit 0 of flags: the windowed entry.
    static constexpr std::uint8_t kWindowed = 0x01;

    String name;  ///< "Windowed", or "<width> x <height> x <depth>"
    std::uint8_t flags = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    /// The surface description enumeration reported (zero on the windowed entry).
    platform::gfx::SurfaceDesc surfaceDesc;

    /// The windowed entry: "Windowed", flags bit 0, numbers zero.
    static DisplayMode windowed();
    /// An entry from an enumerated mode, named "<w> x <h> x <depth>".
    static DisplayMode fromSurface(const platform::gfx::SurfaceDesc& desc);
};

class Display : public Object {
public:
    String className() const override;

    /// Drops surfaces, the screen image and the native window.
    virtual void destroy() = 0;
    /// Switches to an entry of the device's mode list.
    virtual bool setMode(DisplayMode& mode) = 0;
    /// Finds a mode and switches; depth 0 asks for a window. False when the
    /// mode cannot be had (the previous mode then stays).
    virtual bool setMode(std::int32_t width, std::int32_t height, std::int32_t depth) = 0;
    /// Pointers to the device's mode entries.
    virtual void listModes(std::vector<DisplayMode*>& out) = 0;
    virtual bool canRender3D() const { return false; }
    /// It can render 3D and a 3D render is attached.
    virtual bool isRendering3D() const { return false; }
    /// The render device that suits this display for the hardware choice.
    virtual String getRenderName(bool hardware) const = 0;
    /// Whether the render device may be used with this display: by default
    /// any device that is not a hardware one.
    virtual bool acceptsRender(bool hardware, RenderDevice* device) const;
    /// The attached render does not suit the display.
    virtual bool renderMismatch() const { return false; }
    virtual void setCursorPosition(Point position) { cursorPosition_ = position; }
    Point cursorPosition() const { return cursorPosition_; }
    /// Shows the cursor (null hides it); true when the display draws it itself.
    virtual bool setCursor(Cursor* cursor);
    virtual void setCursorThreaded(bool threaded);
    /// The display can draw the mouse cursor itself.
    virtual bool hasOwnCursor() const { return false; }
    virtual void setRender(Render* render);
    /// The image software drawing goes into (not retained); null before a
    /// mode is set and after destroy.
    virtual Image* getScreenImage() = 0;
    /// The screen can be drawn this frame.
    virtual bool canDraw() = 0;
    /// Brings the given areas of the screen image to the screen.
    virtual void flush(const Region& region, const Region* more) = 0;
    /// The frame is presented by flipping between two pages.
    virtual bool isPageFlipping() const = 0;
    virtual bool isFullscreen() const = 0;
    /// The screen is a real window on a desktop (not a memory screen).
    virtual bool showsWindow() const { return false; }
    virtual String getShortName() const;
    /// A new context over the target with a copy of the region; the caller owns it.
    virtual std::unique_ptr<DrawContext> createDrawContext(Image* target, const Region& clip, Point origin);
    /// Locks the screen image for software drawing.
    virtual void beginDraw() = 0;
    virtual void endDraw() = 0;
    /// Moves screen contents through the screen image's scroll.
    virtual void scroll(const Rect& from, Point to, const Rect* clip);
    /// Whether scroll moves pixels (a memory screen's image cannot).
    virtual bool canScroll() const { return false; }
    /// Shows what the frame drew and sleeps until input comes or ms have
    /// passed (a plain sleep without a window).
    virtual void waitForInput(std::uint32_t ms);

private:
    Point cursorPosition_;
};

/// One way the program can put pixels on the screen; the display manager
/// keeps them in registration order.
class DisplayDevice : public Object {
public:
    String className() const override;

    /// A new display (the caller holds its one reference), or null.
    virtual Display* createDisplay() = 0;
    virtual String getDescription() const;
    /// The name a device is selected by.
    virtual String getName() const;
    /// The device renders through hardware 3D; the default device is the
    /// first one that does.
    virtual bool isHardware() const { return false; }
};

/// Milliseconds every display flush sleeps (0 by default; the fall-back
/// displays raise it to at least 1).
std::int32_t& displayFrameSleep();
