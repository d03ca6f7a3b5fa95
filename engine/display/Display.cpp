#include "engine/display/Display.h"

#include "engine/image/Image.h"
// Only the device interface, which is header-only: nothing of the render module is linked.
#include "engine/render/RenderDevice.h"

String Display::className() const { return String("Display"); }

bool Display::setCursor(Cursor*) { return false; }

void Display::setCursorThreaded(bool) {}

void Display::setRender(Render*) {}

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
