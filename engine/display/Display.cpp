/*
 * Holds the answers a display or device gives when its class overrides nothing, and builds mode
 * list entries. The defaults describe a plain software screen: no cursor of its own, software
 * render devices only, and scrolling by way of the screen image. The frame sleep is one static
 * value handed out by reference, so a change by one caller is seen by the others.
 */
#include "engine/display/Display.h"

#include "engine/image/Image.h"
// Only the device interface, which is header-only: nothing of the render module is linked.
#include "engine/render/RenderDevice.h"
#include "platform/os/Os.h"

String Display::className() const { return String("Display"); }

bool Display::setCursor(Cursor*) { return false; }

void Display::setCursorThreaded(bool) {}

void Display::setRender(Render*) {}

// Ignores the flag and decides by the device alone; null is refused before isHardware() is asked.
bool Display::acceptsRender(bool, RenderDevice* device) const { return device != nullptr && !device->isHardware(); }

String Display::getShortName() const { return String("unknown"); }

std::unique_ptr<DrawContext> Display::createDrawContext(Image* target, const Region& clip, Point origin) {
    return std::make_unique<DrawContext>(target, clip, origin);
}

void Display::scroll(const Rect& from, Point to, const Rect* clip) {
    // The image's scroll takes the destination first, then the source.
    if (Image* screen = getScreenImage()) screen->scroll(to, &from, clip);
}

String DisplayDevice::className() const { return String("DisplayDevice"); }

String DisplayDevice::getDescription() const { return String("Unknown Display Device"); }

String DisplayDevice::getName() const { return String("unknown"); }

std::int32_t& displayFrameSleep() {
    static std::int32_t milliseconds = 0;
    return milliseconds;
}

DisplayMode DisplayMode::windowed() {
    DisplayMode mode;
    mode.name = "Windowed";
    mode.flags = kWindowed;
    return mode;
}

DisplayMode DisplayMode::fromSurface(const platform::gfx::SurfaceDesc& desc) {
    DisplayMode mode;
    mode.width = desc.width;
    mode.height = desc.height;
    mode.depth = static_cast<std::int32_t>(desc.pixelFormat.bitCount);
    // The casts give %ld the long it expects whatever type std::int32_t is; 640 by 480 at 16 bits
    // becomes "640 x 480 x 16".
    mode.name.format("%ld x %ld x %ld", static_cast<long>(mode.width), static_cast<long>(mode.height),
                     static_cast<long>(mode.depth));
    mode.redMask = desc.pixelFormat.redMask;
    mode.greenMask = desc.pixelFormat.greenMask;
    mode.blueMask = desc.pixelFormat.blueMask;
    mode.surfaceDesc = desc;
    return mode;
}

void Display::waitForInput(std::uint32_t ms) { platform::sleepMs(ms); }
