// The present seam of the memory screen: every write to the primary marks
// the screen changed, and the viewer window's poll brings it to the window.

#include <algorithm>
#include <vector>

#include "platform/gfx/GfxInternal.h"
#include "platform/gfx/Presenter.h"
#include "platform/window/Window.h"

namespace platform::gfx {
namespace {

// The state behind the poll: setScreenViewer names the window, present raises pending, and
// presentScreenChanges lowers it again. The staging buffer is kept between frames so that its
// storage can be reused.
struct Viewer {
    NativeWindow* window = nullptr;
    bool fullScreen = false;
    bool pending = false;
    std::vector<std::uint8_t> staging;
};

Viewer& viewer() {
    static Viewer v;
    return v;
}

// Argb8888 goes out as Xrgb8888, so its alpha plays no part on the window. A false answer sends
// the frame through the staging rows instead.
bool layoutOf(PixelKind kind, PixelLayout& out) {
    switch (kind) {
        case PixelKind::Rgb565:
            out = PixelLayout::Rgb565;
            return true;
        case PixelKind::Rgb555:
            out = PixelLayout::Rgb555;
            return true;
        case PixelKind::Xrgb8888:
        case PixelKind::Argb8888:
            out = PixelLayout::Xrgb8888;
            return true;
        default:
            return false;
    }
}

}  // namespace

namespace backend {

// The rectangle is ignored: ten writes between two polls cost one present of the whole visible
// area.
void present(const MemoryScreen&, const Rect&) { viewer().pending = true; }

}  // namespace backend

namespace detail {

// A fresh Viewer also forgets the window, so a viewer has to be set again after a reset.
void resetPresenter() { viewer() = Viewer{}; }

}  // namespace detail

void setScreenViewer(NativeWindow* window, bool fullScreen) {
    Viewer& v = viewer();
    v.window = window;
    v.fullScreen = fullScreen;
    // A new viewer has not been shown anything yet, so its first poll presents even if nothing is
    // written.
    v.pending = window != nullptr;
}

NativeWindow* screenViewer() { return viewer().window; }

bool presentScreenChanges() {
    Viewer& v = viewer();
    if (v.window == nullptr || !v.pending || !v.window->exists()) return false;
    const MemoryScreen& screen = detail::screen();
    const PixelKind kind = kindOf(screen.format);
    const std::int32_t bytes = bytesPerPixel(kind);
    // These early returns leave pending set, so the picture is shown once the screen has a usable
    // format and size.
    if (bytes == 0 || screen.width <= 0 || screen.height <= 0) return false;
    Rect area{0, 0, screen.width, screen.height};
    if (!v.fullScreen) {
        const WindowRect client = v.window->clientRect();
        // Minimised: nothing to show; the change stays pending.
        if (client.empty()) return false;
        // The client area is taken in screen coordinates and picks the part of the screen under
        // it.
        area = {client.left, client.top, client.right, client.bottom};
    }
    v.pending = false;
    // Only an area wholly on the screen may be read in place; otherwise the window would read
    // outside the pixel buffer.
    const bool inside = area.left >= 0 && area.top >= 0 && area.right <= screen.width && area.bottom <= screen.height;
    PixelLayout layout{};
    if (inside && layoutOf(kind, layout)) {
        const std::uint8_t* first = screen.pixels.data() + static_cast<std::size_t>(area.top) * screen.pitch +
                                    static_cast<std::size_t>(area.left) * bytes;
        v.window->present(first, screen.pitch, layout, area.width(), area.height());
        return true;
    }
    // Partly off the screen, or a layout the window does not take: 32-bit
    // rows, black where the window lies beyond the screen.
    const std::int32_t width = area.width(), height = area.height();
    const std::size_t pitch = static_cast<std::size_t>(width) * 4;
    v.staging.assign(pitch * static_cast<std::size_t>(height), 0);
    const std::int32_t left = std::max(area.left, 0), right = std::min(area.right, screen.width);
    const std::int32_t top = std::max(area.top, 0), bottom = std::min(area.bottom, screen.height);
    // The left < right test matters when the window lies wholly beside the screen: the crossed
    // edges would give convertRow a negative count.
    for (std::int32_t y = top; y < bottom && left < right; ++y) {
        const std::uint8_t* source =
            screen.pixels.data() + static_cast<std::size_t>(y) * screen.pitch + static_cast<std::size_t>(left) * bytes;
        // Offsets count from the window's corner. With area.left at -10 and a width of 100, left
        // is 0, the row starts 10 pixels (40 bytes) in, and 90 pixels are converted.
        std::uint8_t* target = v.staging.data() + static_cast<std::size_t>(y - area.top) * pitch +
                               static_cast<std::size_t>(left - area.left) * 4;
        convertRow(kind, source, PixelKind::Xrgb8888, target, right - left);
    }
    v.window->present(v.staging.data(), static_cast<int>(pitch), PixelLayout::Xrgb8888, width, height);
    return true;
}

}  // namespace platform::gfx
