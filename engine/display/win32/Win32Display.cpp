/*
 * Paints through a bitmap whose memory the screen image shares, so drawing into the image fills
 * the bitmap directly. setMode drops the old pair, sets up the window and calls rebuildBuffers,
 * which finds the desktop's format, creates the bitmap and lays a 16- or 32-bit image over its
 * pixels. Both flush and presentAll copy through blitRegion; only flush adds the frame sleep.
 * bitmap_ must outlive screenImage_'s use of its pixels, so the two are dropped together.
 */
#include "engine/display/win32/Win32Display.h"

#include "engine/display/DisplayEvents.h"
#include "engine/event/EventManager.h"
#include "engine/image/GDIImage.h"
#include "engine/image/PixelFormat.h"
#include "engine/report/ErrorReporter.h"
#include "platform/os/Os.h"

namespace {

constexpr const char* kWin32DisplaySource = "display/win32/win32_display";
namespace gfx = platform::gfx;

}  // namespace

String Win32DisplayDevice::className() const { return String("Win32DisplayDevice"); }
Display* Win32DisplayDevice::createDisplay() { return new Win32Display(); }
String Win32DisplayDevice::getDescription() const { return String("GDI Display"); }
String Win32DisplayDevice::getName() const { return String("GDIDisplayDevice"); }

Win32Display::Win32Display() : Win32WindowDisplay(makeRef<GDIWindow>()) {
    windowedMode_.name = "Windowed";
    windowedMode_.flags = DisplayMode::kWindowed;
}

String Win32Display::className() const { return String("Win32Display"); }
String Win32Display::getShortName() const { return String("GDI Display"); }

void Win32Display::dropBuffers() {
    // The image goes first, because it was built on the pixels that bitmap_ holds.
    screenImage_.reset();
    bitmap_.reset();
}

void Win32Display::destroy() {
    dropBuffers();
    window().destroyNativeWindow();
}

bool Win32Display::setMode(DisplayMode& mode) { return setMode(mode.width, mode.height, mode.depth); }

bool Win32Display::setMode(std::int32_t width, std::int32_t height, std::int32_t) {
    // Only the bitmap goes: the window lives through the change.
    dropBuffers();
    window().create(Point(width, height), this, Win32Window::kResizable, true);
    if (!window().hasNativeWindow()) return false;
    return rebuildBuffers();
}

void Win32Display::listModes(std::vector<DisplayMode*>& out) { out.assign(1, &windowedMode_); }

// A depth of 16 bits does not tell 5-5-5 from 5-6-5, so a probe pixel decides. Dark gray 0x080808
// is written to the desktop's corner and read back: 0 is taken as 5-5-5, while 0x000800, where
// only green survived, points to the sixth green bit of 5-6-5. Another answer gives the empty
// format.
gfx::PixelFormat Win32Display::desktopFormat() {
    const std::int32_t bits = gfx::desktopBitsPerPixel();
    if (bits == 16) {
        const std::uint32_t before = gfx::desktopGetPixel(0, 0);
        gfx::desktopSetPixel(0, 0, 0x080808);
        const std::uint32_t answer = gfx::desktopGetPixel(0, 0);
        // The old pixel is put back before the answer is judged, so each return below leaves the
        // corner as it was.
        gfx::desktopSetPixel(0, 0, before);
        if (answer == 0) return gfx::PixelFormat::rgb555();
        if (answer == 0x000800) return gfx::PixelFormat::rgb565();
        return gfx::PixelFormat{};
    }
    if (bits == 24) return gfx::PixelFormat::rgb888();
    if (bits == 32) return gfx::PixelFormat::xrgb8888();
    return gfx::PixelFormat{};
}

bool Win32Display::rebuildBuffers() {
    dropBuffers();
    const Rect& client = window().clientRect();
    width_ = client.right - client.left;
    height_ = client.bottom - client.top;
    const gfx::PixelFormat format = desktopFormat();
    // On failure width_ and height_ already hold the new size, but both buffers are gone, so
    // canDraw answers false and blitRegion copies nothing.
    if (gfx::failed(gfx::createDib(width_, height_, format, bitmap_))) {
        reportWarning(kWin32DisplaySource, __LINE__, "CreateDIBSection failed");
        // The window stays for a retry at another size.
        return false;
    }
    // The bitmap's rows are padded to four bytes; the images walk its pitch.
    const Point size(width_, height_);
    // The pitch can exceed the pixel bytes: a 16-bit row of 5 pixels fills 10 bytes but takes 12.
    if (format.bitCount == 16) {
        PixelFormat masks = PixelFormat::rgb565();
        // The bit count is 16 for both layouts, so the whole format is compared to choose the
        // masks.
        if (format == gfx::PixelFormat::rgb555()) masks = PixelFormat::rgb555();
        screenImage_ = makeRef<GDIImage16>(masks, size, bitmap_->pixels(), bitmap_->pitch());
    } else if (format.bitCount == 32) {
        screenImage_ = makeRef<GDIImage32>(size, bitmap_->pixels(), bitmap_->pitch());
    }
    DisplayChangeEvent change(this);
    eventManager().postEvent(&change);
    return true;
}

bool Win32Display::blitRegion(const Region& region, const Region* more) {
    if (!window().active() || !screenImage_ || !bitmap_) return false;
    const Rect client = window().getClientRect();
    auto blit = [&](const Rect& r) {
        // The rectangle is in bitmap coordinates; the client corner goes along separately as the
        // place in the window.
        bitmap_->blitToWindow({r.left, r.top, r.right, r.bottom}, client.left, client.top);
    };
    for (const Rect& r : region) blit(r);
    if (more != nullptr) {
        for (const Rect& r : *more) blit(r);
    }
    return true;
}

void Win32Display::flush(const Region& region, const Region* more) {
    // Every flush gives the frame sleep, as the other displays do.
    if (blitRegion(region, more) && displayFrameSleep() > 0) {
        platform::sleepMs(static_cast<std::uint32_t>(displayFrameSleep()));
    }
}

void Win32Display::presentAll() {
    Region all;
    all.addRect(Rect(0, 0, width_, height_));
    blitRegion(all, nullptr);
}

void Win32Display::beginDraw() {
    if (screenImage_) screenImage_->beginPixelAccess();
}

void Win32Display::endDraw() {
    // rebuildBuffers may have put in a new image since beginDraw, and a lock it does not hold must
    // not be released.
    if (screenImage_ && screenImage_->lockCount() > 0) screenImage_->endPixelAccess();
}
