/*
 * Draws in software into a DirectDraw back buffer and shows it by blitting it to the primary
 * surface. Setting a mode picks an entry of the device's list, restyles the window, then rebuilds
 * the DirectDraw object, both surfaces and the screen image from nothing. Full screen uses a
 * primary with one attached back buffer; a window uses a separate back buffer of the client's size
 * and a clipper. Drawing code asks canDraw, paints the screen image between beginDraw and endDraw,
 * and calls flush to present. currentMode_ and fullscreen_ steer the rebuild, so they are set
 * before it.
 */
#include "engine/display/directx3/DD3Display.h"

#include "engine/display/DirectDrawCommon.h"
#include "engine/display/DisplayEvents.h"
#include "engine/display/SurfaceImage.h"
#include "engine/display/win32/ClientBlit.h"
#include "engine/event/EventManager.h"
#include "engine/report/ErrorReporter.h"
#include "platform/os/Os.h"

namespace {

constexpr const char* kDD3DisplaySource = "display/directx3/dd3_display";
namespace gfx = platform::gfx;

}  // namespace

Display* DD3DisplayDevice::createDisplay() { return new DD3Display(this); }

// The device is held as a plain pointer and read for its modes and driver GUID, so it must outlive
// the display.
DD3Display::DD3Display(DD3DisplayDevice* device) : device_(device) {}

DD3Display::~DD3Display() { dropBuffers(); }

String DD3Display::className() const { return String("DDDisplay"); }
String DD3Display::getShortName() const { return String("ddDisplay"); }

// The image goes first because it holds a reference on the back surface, and the display mode is
// restored while the DirectDraw object still exists. Pointers from getScreenImage are stale
// afterwards. With nothing held this does nothing.
void DD3Display::dropBuffers() {
    screenImage_.reset();
    softwareSurface_.reset();
    back_.reset();
    primary_.reset();
    if (directDraw_) directDraw_->restoreDisplayMode();
    directDraw_.reset();
}

void DD3Display::destroy() {
    dropBuffers();
    window().destroyNativeWindow();
}

bool DD3Display::setMode(DisplayMode& mode) {
    // A copy, since enterMode overwrites currentMode_ and a windowed rebuild changes its size.
    const DisplayMode previous = currentMode_;
    const bool hadMode = screenImage_ != nullptr;
    if (enterMode(mode)) return true;
    // The mode before comes back: a failed switch must not leave the program without a screen.
    if (hadMode && !enterMode(previous))
        reportWarning(kDD3DisplaySource, __LINE__, "the mode before could not be restored either");
    return false;
}

bool DD3Display::enterMode(const DisplayMode& mode) {
    // Only the buffers go: the window lives through the change.
    dropBuffers();
    fullscreen_ = (mode.flags & DisplayMode::kWindowed) == 0;
    if (!window().create(Point(mode.width, mode.height), this,
                         fullscreen_ ? Win32Window::kFullScreen : Win32Window::kResizable, true)) {
        return false;
    }
    // Must precede the rebuild, which reads size and depth from currentMode_.
    currentMode_ = mode;
    return rebuildBuffers();
}

bool DD3Display::setMode(std::int32_t width, std::int32_t height, std::int32_t depth) {
    for (DisplayMode& mode : device_->modes) {
        if (mode.depth != depth) continue;
        // The size is written into the device's own entry: setMode(800, 600, 0) leaves 800 x 600
        // there for listModes and later calls, even if the switch fails.
        if (depth == 0) {
            mode.width = width;
            mode.height = height;
            return setMode(mode);
        }
        if (mode.width == width && mode.height == height) return setMode(mode);
    }
    reportWarning(kDD3DisplaySource, __LINE__, "Couldn't find mode: %d,%d : %d", static_cast<int>(width),
                  static_cast<int>(height), static_cast<int>(depth));
    return false;
}

void DD3Display::listModes(std::vector<DisplayMode*>& out) {
    out.clear();
    for (DisplayMode& mode : device_->modes) out.push_back(&mode);
}

// desc is taken by value, so the caps edits stay here. With kVideoMemory, a surface other than the
// primary is tried again in system memory; a primary gets one attempt. Needs directDraw_ and
// returns null on failure.
std::shared_ptr<gfx::Surface> DD3Display::createSurface(gfx::SurfaceDesc desc, std::uint32_t flags) {
    std::shared_ptr<gfx::Surface> surface;
    desc.flags |= gfx::kSdCaps;
    if ((flags & ddcommon::kVideoMemory) != 0) desc.caps |= gfx::kCapsVideoMemory;
    gfx::Result made = directDraw_->createSurface(desc, surface);
    if (gfx::failed(made) && (flags & ddcommon::kVideoMemory) != 0 && (desc.caps & gfx::kCapsPrimarySurface) == 0) {
        reportWarning(kDD3DisplaySource, __LINE__, "failed to create surface in video memory");
        desc.caps = (desc.caps & ~gfx::kCapsVideoMemory) | gfx::kCapsSystemMemory;
        made = directDraw_->createSurface(desc, surface);
    }
    if (gfx::failed(made)) return nullptr;
    if ((flags & ddcommon::kClear) != 0) surface->blt(nullptr, nullptr, nullptr, gfx::kBltColorFill | gfx::kBltWait, 0);
    return surface;
}

// Changing the cooperative level or display mode can send messages to the window; a nested call
// arriving through them returns false here instead of dropping the surfaces being built.
bool DD3Display::rebuildBuffers() {
    if (rebuilding_) return false;
    rebuilding_ = true;
    const bool rebuilt = rebuild();
    rebuilding_ = false;
    return rebuilt;
}

bool DD3Display::rebuild() {
    dropBuffers();
    if (gfx::failed(gfx::createDirectDraw(&device_->driverGuid, gfx::Level::DirectDraw3, directDraw_))) return false;
    const std::uintptr_t handle = ddcommon::windowHandle(window());
    if (fullscreen_) {
        window().setBusy(true);
        const gfx::Result level = directDraw_->setCooperativeLevel(handle, gfx::kCoopFullscreen | gfx::kCoopExclusive);
        // Cleared before the result is looked at, so a failure does not leave the window busy.
        window().setBusy(false);
        if (gfx::failed(level)) {
            reportWarning(kDD3DisplaySource, __LINE__, "Could not set cooperative level");
            return false;
        }
        if (gfx::failed(directDraw_->setDisplayMode(currentMode_.width, currentMode_.height, currentMode_.depth))) {
            reportWarning(kDD3DisplaySource, __LINE__, "Could not set display mode");
            return false;
        }
        gfx::SurfaceDesc chain;
        chain.flags = gfx::kSdCaps | gfx::kSdBackBufferCount;
        chain.caps = gfx::kCapsPrimarySurface | gfx::kCapsFlip | gfx::kCapsComplex | gfx::kCapsVideoMemory;
        chain.backBufferCount = 1;
        primary_ = createSurface(chain, ddcommon::kClear);
        if (primary_ && gfx::failed(primary_->getAttachedSurface(gfx::kCapsBackBuffer, back_))) {
            reportWarning(kDD3DisplaySource, __LINE__, "Could not get attached backbuffer");
            primary_.reset();
        }
        if (!primary_) {
            reportWarning(kDD3DisplaySource, __LINE__, "Could not create primary flipping surfaces");
            return false;
        }
        // createSurface cleared just the primary; the attached back buffer needs its own fill.
        back_->blt(nullptr, nullptr, nullptr, gfx::kBltColorFill | gfx::kBltWait, 0);
        pageFlipping_ = true;
    } else {
        const Rect client = window().clientRect();
        // The real client area wins over the requested size, so back buffer and client match pixel
        // for pixel. A minimised window has an empty client and is refused below.
        currentMode_.width = client.right - client.left;
        currentMode_.height = client.bottom - client.top;
        if (currentMode_.width < 1 || currentMode_.height < 1) {
            reportWarning(kDD3DisplaySource, __LINE__, "Invalid windowed mode dimensions (%d,%d)",
                          static_cast<int>(currentMode_.width), static_cast<int>(currentMode_.height));
            return false;
        }
        if (gfx::failed(directDraw_->setCooperativeLevel(handle, gfx::kCoopNormal))) {
            reportWarning(kDD3DisplaySource, __LINE__, "Could not set cooperative level");
            return false;
        }
        gfx::SurfaceDesc primaryDesc;
        primaryDesc.caps = gfx::kCapsPrimarySurface | gfx::kCapsVideoMemory;
        primary_ = createSurface(primaryDesc, 0);
        gfx::SurfaceDesc backDesc;
        backDesc.flags = gfx::kSdWidth | gfx::kSdHeight;
        backDesc.width = currentMode_.width;
        backDesc.height = currentMode_.height;
        backDesc.caps = gfx::kCapsOffscreenPlain;
        if (primary_) back_ = createSurface(backDesc, ddcommon::kVideoMemory | ddcommon::kClear);
        if (!primary_ || !back_) {
            reportWarning(kDD3DisplaySource, __LINE__, "failed to create blitting backbuffer");
            reportWarning(kDD3DisplaySource, __LINE__, "Could not create primary blitting surfaces");
            primary_.reset();
            return false;
        }
        // The clipper keeps blits to the primary inside the visible part of the window; without it
        // they would paint over other windows.
        std::shared_ptr<gfx::Clipper> clipper;
        if (gfx::failed(directDraw_->createClipper(clipper))) {
            reportWarning(kDD3DisplaySource, __LINE__, "Could not create clipper");
            return false;
        }
        if (gfx::failed(clipper->setWindow(handle))) {
            reportWarning(kDD3DisplaySource, __LINE__, "Could not associate clipper with window handle");
            return false;
        }
        if (gfx::failed(primary_->setClipper(clipper))) {
            reportWarning(kDD3DisplaySource, __LINE__, "Could not set the primary surface clipper");
            return false;
        }
        pageFlipping_ = false;
    }
    // The same surface under a second name: painting the screen image fills the back buffer
    // directly, and isPageFlipping and flush compare the two.
    softwareSurface_ = back_;
    if (!softwareSurface_) {
        reportWarning(kDD3DisplaySource, __LINE__, "Could not create software blitting surface");
        return false;
    }
    // Null for depths other than 16 and 32, for instance a window on a 24-bit desktop.
    screenImage_ = makeSurfaceImage(softwareSurface_, SurfaceGeneration::DirectDraw3);
    if (!screenImage_) {
        dropBuffers();
        return false;
    }
    DisplayChangeEvent change(this);
    eventManager().postEvent(&change);
    return true;
}

// More than a query: lost surfaces are restored here. Restoring brings back the memory but not its
// contents, so a change event follows a successful restore.
bool DD3Display::canDraw() {
    if (!screenImage_ || !primary_ || !window().active()) return false;
    auto anyLost = [this]() {
        return primary_->isLost() || (back_ && back_->isLost()) || (softwareSurface_ && softwareSurface_->isLost());
    };
    if (!anyLost()) return true;
    primary_->restore();
    if (back_) back_->restore();
    if (softwareSurface_) softwareSurface_->restore();
    if (anyLost()) return false;
    DisplayChangeEvent change(this);
    eventManager().postEvent(&change);
    return true;
}

void DD3Display::blitBackToClient() {
    const Rect client = window().getClientRect();
    blitWholeTo(*primary_, *back_, Point(client.left, client.top));
}

void DD3Display::flush(const Region& region, const Region* more) {
    if (!window().active() || !primary_ || !back_) return;
    // The rectangles decide whether to present and what to copy back; the blit itself moves the
    // whole back buffer.
    std::vector<Rect> rects(region.begin(), region.end());
    if (more != nullptr) rects.insert(rects.end(), more->begin(), more->end());
    // An idle frame leaves the screen as it is: nothing to blit or present.
    if (rects.empty()) return;
    blitBackToClient();
    if (softwareSurface_ == back_ && pageFlipping_) {
        // What the region painted stays in the back buffer for the next frame.
        for (const Rect& r : rects) {
            // bltFast does not clip, so the part outside is cut off: on 640 x 480,
            // (600,400)-(700,500) becomes (600,400)-(640,480).
            const Rect on = r.intersected(Rect(0, 0, back_->width(), back_->height()));
            if (on.isEmpty()) continue;
            const gfx::Rect area{on.left, on.top, on.right, on.bottom};
            back_->bltFast(on.left, on.top, primary_.get(), &area, gfx::kBltFastWait);
        }
    }
    // At least 1 ms: a negative value would turn into a huge unsigned wait.
    platform::sleepMs(static_cast<std::uint32_t>(std::max(displayFrameSleep(), 1)));
}

void DD3Display::presentAll() {
    if (!primary_ || !back_) return;
    if (!fullscreen_) {
        const Rect client = window().getClientRect();
        // While the window's size differs from the back buffer, say 1000 x 700 against 800 x 600,
        // nothing is shown until a rebuild makes them equal.
        if (client.right - client.left != currentMode_.width || client.bottom - client.top != currentMode_.height) {
            return;
        }
    }
    blitBackToClient();
}

// Makes the surface GDI draws on the visible one, so dialogs can be seen; a window needs no such
// step.
void DD3Display::flipToGDI() {
    if (fullscreen_ && directDraw_) directDraw_->flipToGdiSurface();
}

void DD3Display::beginDraw() {
    if (screenImage_) screenImage_->beginPixelAccess();
}

void DD3Display::endDraw() {
    if (screenImage_ && screenImage_->lockCount() > 0) screenImage_->endPixelAccess();
}
