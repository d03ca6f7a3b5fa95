#pragma once
// The screen: a display device's mode, its screen surface and its state. The
// application holds one Display from start-up to shutdown.

#include <cstdint>

#include "engine/object/Object.h"
#include "engine/string/String.h"

class Image;

class Display : public Object {
public:
    String className() const override;

    /// Frees the display's surfaces (the first step of shutdown).
    virtual void destroy() = 0;
    /// Sets the screen mode; depth 0 keeps the desktop's depth. False when
    /// the mode cannot be had (the previous mode then stays).
    virtual bool setMode(std::int32_t width, std::int32_t height, std::int32_t depth) = 0;
    /// True only when a hardware 3D render draws to this display.
    virtual bool usesHardware3D() const = 0;
    /// The current screen surface; null before a mode is set and after destroy.
    virtual Image* screenImage() = 0;
    /// Whether the surfaces exist and can be drawn to.
    virtual bool canDraw() const = 0;
    virtual bool isFullScreen() const = 0;
    /// Whether the display can show a cursor drawn by the hardware.
    virtual bool hasHardwareCursor() const { return false; }
    /// The render device this display wants for the hardware choice; empty
    /// when any render device it accepts will do.
    virtual String renderDeviceName(bool hardware) const;
};

/// One kind of display the platform offers; the display manager keeps them.
class DisplayDevice : public Object {
public:
    String className() const override;

    /// The name a settings file or command line can ask for.
    virtual String deviceName() const = 0;
    /// Whether the device draws with hardware help; the default device is
    /// the first one that does.
    virtual bool hasHardware() const = 0;
    /// A new display (the caller holds its one reference), or null.
    virtual Display* createDisplay(bool fullScreen) = 0;
};
