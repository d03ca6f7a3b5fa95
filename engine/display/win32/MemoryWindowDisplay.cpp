/*
 * Keeps a screen image in memory and shows it through a native window. setMode checks the request,
 * opens the window and makes a 16- or 32-bit image; painting goes into that image between
 * beginDraw and endDraw, and flush passes it to presentAll. When the client area changes size,
 * rebuildBuffers swaps in a new image of the same depth, so a pointer from getScreenImage is good
 * only until the next swap or destroy.
 */
#include "engine/display/win32/MemoryWindowDisplay.h"

#include "engine/display/DisplayEvents.h"
#include "engine/display/DisplayManager.h"
#include "engine/display/HeadlessDisplay.h"
#include "engine/event/EventManager.h"
#include "engine/image/Image16.h"
#include "engine/image/Image32.h"
#include "engine/image/PixelFormat.h"
#include "platform/os/Os.h"

namespace {

class MemoryWindowDisplayDevice : public DisplayDevice {
public:
    String className() const override { return String("MemoryWindowDisplayDevice"); }
    String deviceName() const override { return String("window"); }
    bool hasHardware() const override { return false; }
    Display* createDisplay(bool fullScreen) override { return new MemoryWindowDisplay(fullScreen); }
};

}  // namespace

void registerMemoryWindowDisplayDevice(DisplayManager& manager) {
    Ref<MemoryWindowDisplayDevice> device = makeRef<MemoryWindowDisplayDevice>();
    manager.addDevice(device.get());
}

MemoryWindowDisplay::MemoryWindowDisplay(bool fullScreen, Ref<Win32Window> window)
    : Win32WindowDisplay(std::move(window)), fullScreen_(fullScreen) {
    DisplayMode windowed;
    windowed.name = "Windowed";
    windowed.flags = DisplayMode::kWindowed;
    modes_.push_back(windowed);
    // The sizes of the memory screen's list, at both depths.
    std::vector<DisplayMode*> listed;
    HeadlessDisplay headless(true);
    headless.listModes(listed);
    for (const DisplayMode* mode : listed) {
        // Copied by value, because the headless display ends with this constructor. Its windowed
        // entries are left out, since the list already opens with one.
        if ((mode->flags & DisplayMode::kWindowed) == 0) modes_.push_back(*mode);
    }
}

String MemoryWindowDisplay::className() const { return String("MemoryWindowDisplay"); }

void MemoryWindowDisplay::listModes(std::vector<DisplayMode*>& out) {
    out.clear();
    // The pointers lead into modes_, which only the constructor fills, so they stay valid as long
    // as the display lives.
    for (DisplayMode& mode : modes_) out.push_back(&mode);
}

bool MemoryWindowDisplay::setMode(DisplayMode& mode) {
    const bool windowed = (mode.flags & DisplayMode::kWindowed) != 0;
    return setMode(mode.width, mode.height, windowed ? 0 : mode.depth);
}

bool MemoryWindowDisplay::setMode(std::int32_t width, std::int32_t height, std::int32_t depth) {
    if (width <= 0 || height <= 0) return false;
    if (depth != 0 && depth != 16 && depth != 32) return false;
    // A depth alone does not give full screen: setMode(800, 600, 16) on a display made with
    // fullScreen false opens a resizable window with a 16-bit image, and the size need not be a
    // listed one.
    const bool full = fullScreen_ && depth != 0;
    if (full && !HeadlessDisplay::isListedSize(width, height)) return false;
    if (!window().create(Point(width, height), this, full ? Win32Window::kFullScreen : Win32Window::kResizable, true)) {
        return false;
    }
    return makeScreen(width, height, depth == 0 ? 32 : depth);
}

bool MemoryWindowDisplay::makeScreen(std::int32_t width, std::int32_t height, std::int32_t depth) {
    Ref<Image> image;
    if (depth == 16) {
        image = makeRef<Image16>(PixelFormat::rgb565(), Point(width, height));
    } else {
        image = makeRef<Image32>(Point(width, height));
    }
    // Checked before the members change, so a failed allocation leaves the earlier image and its
    // depth in use.
    if (image->pixels() == nullptr) return false;
    screen_ = std::move(image);
    depth_ = depth;
    return true;
}

bool MemoryWindowDisplay::rebuildBuffers() {
    if (!window().hasNativeWindow()) return false;
    const Rect& client = window().clientRect();
    // An empty client area, as a minimized window may have, keeps the present image.
    if (client.left >= client.right || client.top >= client.bottom) return false;
    // Full screen keeps the mode's size; the window scales it.
    if (window().kind() == Win32Window::kFullScreen && screen_ != nullptr) return true;
    const std::int32_t width = client.right - client.left;
    const std::int32_t height = client.bottom - client.top;
    // An unchanged size must not replace the image or post an event.
    if (screen_ != nullptr && screen_->width() == width && screen_->height() == height) return true;
    if (!makeScreen(width, height, depth_)) return false;
    // Posted once screen_ holds the new image, so a listener that asks for the screen image gets
    // the new one.
    DisplayChangeEvent change(this);
    eventManager().postEvent(&change);
    return true;
}

bool MemoryWindowDisplay::canDraw() {
    // Frames at most every 10 ms: an idle window must not spin a core.
    const std::uint32_t now = platform::tickCount();
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFFC to 3 gives 7 elapsed,
    // so the pause is 3 ms.
    const std::uint32_t elapsed = now - lastFrameTick_;
    if (elapsed < kFrameMs) platform::sleepMs(kFrameMs - elapsed);
    // Read again after the pause, so that the next interval does not count the time slept.
    lastFrameTick_ = platform::tickCount();
    return screen_ != nullptr && window().active();
}

void MemoryWindowDisplay::flush(const Region& region, const Region* more) {
    // The window manager flushes every frame; nothing painted, nothing to show.
    if (region.empty() && (more == nullptr || more->empty())) return;
    // The regions only decide whether to present; their rectangles are not used.
    presentAll();
}

void MemoryWindowDisplay::presentAll() {
    platform::NativeWindow* native = window().nativeWindow();
    if (native == nullptr || !native->exists()) return;
    if (!screen_) {
        native->clear();
        return;
    }
    // Must match what makeScreen builds: RGB 5-6-5 at 16 bits, Image32 otherwise.
    const platform::PixelLayout layout =
        screen_->format().bitsPerPixel == 16 ? platform::PixelLayout::Rgb565 : platform::PixelLayout::Xrgb8888;
    screen_->beginPixelAccess();
    native->present(screen_->pixels(), static_cast<int>(screen_->pitch()), layout, screen_->width(), screen_->height());
    screen_->endPixelAccess();
}

void MemoryWindowDisplay::beginDraw() {
    if (screen_) screen_->beginPixelAccess();
}

void MemoryWindowDisplay::endDraw() {
    // The image may have been replaced since beginDraw, so the lock is released only if this one
    // holds any.
    if (screen_ && screen_->lockCount() > 0) screen_->endPixelAccess();
}

void MemoryWindowDisplay::destroy() {
    screen_.reset();
    window().destroyNativeWindow();
}
