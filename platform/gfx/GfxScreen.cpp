/*
 * Keeps one in-memory picture that stands for the display, together with the machine settings,
 * hooks and surface registry that the rest of the graphics code shares. The picture is made on
 * first use from the machine's desktop mode and made anew at each mode change, which raises a
 * generation number so that views of the old picture can tell they are stale. Bitmap blits write
 * into it and then call notifyScreenChanged, which informs the listener and the presenter. The
 * desktop probe reads and writes single pixels of the same picture.
 */
#include <algorithm>
#include <cstring>

#include "platform/gfx/GfxInternal.h"

namespace platform::gfx {
namespace {

// One instance holds the whole state. The surfaces vector does not own its entries; each Surface
// adds its state on construction and removes it on destruction.
struct Globals {
    Machine machine = backend::defaultMachine();
    Hooks hooks;
    MemoryScreen screen;
    bool screenMade = false;
    std::uint64_t generation = 1;
    std::function<void(const Rect&)> presentListener;
    std::function<bool(std::uintptr_t, Rect&)> windowRectSource;
    std::vector<std::uint64_t> videoUsed;
    std::vector<SurfaceState*> surfaces;
};

// A function-local static is built at the first call, so code that runs during static
// initialisation elsewhere can use it too.
Globals& globals() {
    static Globals g;
    return g;
}

void makeScreen(std::int32_t width, std::int32_t height, const PixelFormat& format) {
    MemoryScreen& s = globals().screen;
    // Negative sizes become 0, which gives an empty buffer instead of a huge unsigned allocation.
    s.width = std::max(width, 0);
    s.height = std::max(height, 0);
    s.format = format;
    // At least one byte per pixel is reserved, so a format without pixel bytes still gets a pitch
    // that is not 0 for a screen with width.
    s.pitch = s.width * std::max<std::int32_t>(bytesPerPixel(kindOf(format)), 1);
    // The buffer may move here, so a pixel pointer taken before a mode change must not be used
    // after it.
    s.pixels.assign(static_cast<std::size_t>(s.pitch) * static_cast<std::size_t>(s.height), 0);
    ++s.changeCount;
    // Primary surfaces compare this number with the one they recorded, and count as lost when it
    // differs.
    ++globals().generation;
    globals().screenMade = true;
}

/// The screen's bytes of the pixel, or null off the screen or for a format without pixel bytes.
std::uint8_t* pixelBytes(MemoryScreen& s, std::int32_t x, std::int32_t y, std::int32_t bytes) {
    // The bounds test comes before the address is formed, so callers may pass coordinates that lie
    // anywhere.
    if (x < 0 || y < 0 || x >= s.width || y >= s.height || bytes == 0) return nullptr;
    return s.pixels.data() + static_cast<std::size_t>(y) * s.pitch + static_cast<std::size_t>(x) * bytes;
}

}  // namespace

// Changing the desktop fields here does not touch a screen that is already made; applyDesktop
// rebuilds it from them.
Machine& machine() { return globals().machine; }
Hooks& hooks() { return globals().hooks; }
void applyDesktop() { detail::restoreDesktopMode(); }

namespace detail {

MemoryScreen& screen() {
    // makeScreen works on the globals directly and not through this function, otherwise the first
    // use would recurse without end.
    if (!globals().screenMade) restoreDesktopMode();
    return globals().screen;
}

std::uint64_t screenGeneration() {
    // The screen is made before the number is read. Making it moves the generation from 1 to 2, so
    // a surface that had recorded 1 would look lost as soon as the screen was touched.
    screen();
    return globals().generation;
}

void setScreenMode(std::int32_t width, std::int32_t height, const PixelFormat& format) {
    makeScreen(width, height, format);
}

void restoreDesktopMode() {
    const Machine& m = globals().machine;
    makeScreen(m.desktopWidth, m.desktopHeight, m.desktopFormat);
}

// Call this after the pixels are written: the listener runs inside the call and may read the
// screen. The change count goes up even when no listener is set.
void notifyScreenChanged(const Rect& rect) {
    MemoryScreen& s = screen();
    ++s.changeCount;
    if (globals().presentListener) globals().presentListener(rect);
    backend::present(s, rect);
}

// False when no source is set or the source does not know the window; out should be used only on
// true.
bool windowRect(std::uintptr_t window, Rect& out) {
    return globals().windowRectSource && globals().windowRectSource(window, out);
}

// The counter is created at 0 on first use. The reference points into a vector, so a later call
// with a higher index may invalidate it.
std::uint64_t& videoMemoryUsed(std::size_t driverIndex) {
    std::vector<std::uint64_t>& used = globals().videoUsed;
    if (used.size() <= driverIndex) used.resize(driverIndex + 1, 0);
    return used[driverIndex];
}

std::uint64_t videoMemoryLimit(std::size_t driverIndex) {
    const Machine& m = globals().machine;
    // An index past the driver list has no video memory at all.
    std::uint64_t limit = driverIndex < m.drivers.size() ? m.drivers[driverIndex].videoMemory : 0;
    // A negative cap means no cap. A cap can only lower the limit, never raise it above what the
    // driver has.
    if (globals().hooks.videoMemoryCap >= 0) {
        limit = std::min(limit, static_cast<std::uint64_t>(globals().hooks.videoMemoryCap));
    }
    return limit;
}

void registerSurface(SurfaceState* state) { globals().surfaces.push_back(state); }

void unregisterSurface(SurfaceState* state) {
    std::vector<SurfaceState*>& all = globals().surfaces;
    // Removing a pointer that is not in the list does nothing.
    all.erase(std::remove(all.begin(), all.end(), state), all.end());
}

}  // namespace detail

const MemoryScreen& memoryScreen() { return detail::screen(); }

std::uint32_t screenPixel(std::int32_t x, std::int32_t y) {
    MemoryScreen& s = detail::screen();
    const PixelKind kind = kindOf(s.format);
    const std::int32_t bytes = bytesPerPixel(kind);
    const std::uint8_t* at = pixelBytes(s, x, y, bytes);
    // Off the screen the answer is 0, which differs from black on a format without alpha: that
    // unpacks to 0xFF000000.
    if (at == nullptr) return 0;
    return unpackPixel(kind, detail::loadPixel(at, bytes));
}

void setPresentListener(std::function<void(const Rect&)> listener) { globals().presentListener = std::move(listener); }

void setWindowRectSource(std::function<bool(std::uintptr_t, Rect&)> source) {
    globals().windowRectSource = std::move(source);
}

// Only the flag is set. The pixels stay until restore() clears them, and a lost primary needs
// restore() as well.
void loseAllSurfaces() {
    for (SurfaceState* s : globals().surfaces) s->lost = true;
}

// The machine is replaced before restoreDesktopMode, which reads the desktop size and format from
// it. The surface list and the video memory counts are left alone, because surfaces still alive
// take themselves out of both; clearing the counts would make those subtractions wrap below 0.
void resetForTests() {
    Globals& g = globals();
    g.machine = backend::defaultMachine();
    g.hooks = Hooks{};
    g.presentListener = nullptr;
    g.windowRectSource = nullptr;
    detail::resetPresenter();
    detail::restoreDesktopMode();
}

SurfaceDesc modeDesc(std::int32_t width, std::int32_t height, const PixelFormat& format) {
    SurfaceDesc d;
    d.flags = kSdWidth | kSdHeight | kSdPitch | kSdPixelFormat | kSdRefreshRate;
    d.width = width;
    d.height = height;
    // Taken from the bit count and not from the pixel kind, since the 8-bit palette format has no
    // kind of its own. A width of 640 gives 640 bytes at 8 bits, 1280 at 16 and 2560 at 32.
    d.pitch = width * static_cast<std::int32_t>((format.bitCount + 7) / 8);
    d.refreshRate = 60;
    d.pixelFormat = format;
    return d;
}

// Ordered by format first, then by size: three formats times five sizes make 15 modes.
std::vector<SurfaceDesc> standardModes() {
    static const std::int32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
    std::vector<SurfaceDesc> modes;
    for (const PixelFormat& format : {PixelFormat::palette8(), PixelFormat::rgb565(), PixelFormat::xrgb8888()}) {
        for (const auto& size : sizes) modes.push_back(modeDesc(size[0], size[1], format));
    }
    return modes;
}

// GDI desktop probe.

std::int32_t desktopBitsPerPixel() { return static_cast<std::int32_t>(detail::screen().format.bitCount); }

namespace {

/// A 16-bit desktop keeps each channel truncated to its bits and answers a read in steps of eight, the way
/// the drivers the probe was written for do: 5-5-5 reads (8, 8, 8) back as black, 5-6-5 as (0, 8, 0).
std::uint32_t quantize(std::uint32_t value, std::uint32_t bits) { return value * ((1u << bits) - 1) / 255; }

}  // namespace

void desktopSetPixel(std::int32_t x, std::int32_t y, std::uint32_t rgb) {
    MemoryScreen& s = detail::screen();
    const PixelKind kind = kindOf(s.format);
    const std::int32_t bytes = bytesPerPixel(kind);
    std::uint8_t* at = pixelBytes(s, x, y, bytes);
    if (at == nullptr) return;
    const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    std::uint32_t v;
    // With the value 8, five bits give 8 * 31 / 255 = 0 and six bits give 8 * 63 / 255 = 1. That
    // is why a dark grey keeps a trace of green on 5-6-5 and vanishes on 5-5-5.
    if (kind == PixelKind::Rgb565) {
        v = (quantize(r, 5) << 11) | (quantize(g, 6) << 5) | quantize(b, 5);
    } else if (kind == PixelKind::Rgb555) {
        v = (quantize(r, 5) << 10) | (quantize(g, 5) << 5) | quantize(b, 5);
    } else {
        v = packPixel(kind, rgb);
    }
    detail::storePixel(at, bytes, v);
}

std::uint32_t desktopGetPixel(std::int32_t x, std::int32_t y) {
    MemoryScreen& s = detail::screen();
    const PixelKind kind = kindOf(s.format);
    const std::int32_t bytes = bytesPerPixel(kind);
    const std::uint8_t* at = pixelBytes(s, x, y, bytes);
    if (at == nullptr) return 0;
    const std::uint32_t v = detail::loadPixel(at, bytes);
    std::uint32_t answer;
    if (kind == PixelKind::Rgb565 || kind == PixelKind::Rgb555) {
        const bool wideGreen = kind == PixelKind::Rgb565;
        const std::uint32_t r = (v >> (wideGreen ? 11 : 10)) & 31, g = (v >> 5) & (wideGreen ? 63 : 31), b = v & 31;
        // Six-bit green runs to 63 * 8 = 504, hence the limit of 255. Five-bit channels reach 248
        // at most.
        answer = (std::min(r * 8, 255u) << 16) | (std::min(g * 8, 255u) << 8) | std::min(b * 8, 255u);
    } else {
        answer = unpackPixel(kind, v) & 0xFFFFFF;
    }
    // The hook gets the computed answer and may replace it; the mask keeps the result to 24 bits.
    // A pixel off the screen returns before the hook is asked.
    if (hooks().desktopProbeAnswer) return hooks().desktopProbeAnswer(answer) & 0xFFFFFF;
    return answer;
}

// Device-independent bitmaps.

Result createDib(std::int32_t width, std::int32_t height, const PixelFormat& format, std::shared_ptr<Dib>& out) {
    // Cleared first, so a failed call does not leave the caller with an old bitmap.
    out.reset();
    // The side limit also keeps the int arithmetic for the pitch far from overflow: 16384 pixels
    // of 4 bytes are 65536 bytes.
    constexpr std::int32_t kMaxSide = 16384;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return kErrInvalidParams;
    const PixelKind kind = kindOf(format);
    if (kind != PixelKind::Rgb565 && kind != PixelKind::Rgb555 && kind != PixelKind::Rgb888 &&
        kind != PixelKind::Xrgb8888) {
        return kErrInvalidPixelFormat;
    }
    auto dib = std::make_shared<Dib>();
    dib->width_ = width;
    dib->height_ = height;
    // Rows of a device-independent bitmap are padded to four bytes.
    dib->pitch_ = (width * bytesPerPixel(kind) + 3) & ~3;
    dib->format_ = format;
    // A 3-pixel row at 16 bits takes 6 bytes and is padded to 8, so two rows need 16 bytes.
    dib->pixels_.assign(static_cast<std::size_t>(dib->pitch_) * static_cast<std::size_t>(height), 0);
    out = std::move(dib);
    return kOk;
}

Result Dib::blitToWindow(const Rect& rect, std::int32_t windowX, std::int32_t windowY) const {
    MemoryScreen& s = detail::screen();
    const PixelKind from = kindOf(format_), to = kindOf(s.format);
    if (bytesPerPixel(to) == 0) return kErrUnsupported;
    // The first cut is against the bitmap, in bitmap coordinates. The later ones move the same
    // rectangle until its place on the screen fits too.
    Rect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, width_), std::min(rect.bottom, height_)};
    // Keep the screen rectangle on the screen.
    const std::int64_t sx0 = std::int64_t{r.left} + windowX, sy0 = std::int64_t{r.top} + windowY;
    // Sums are taken in 64 bits so that extreme window offsets cannot overflow. A screen position
    // of -1 moves the source edge in by 1, so the remaining pixels keep their place.
    if (sx0 < 0) r.left -= static_cast<std::int32_t>(sx0);
    if (sy0 < 0) r.top -= static_cast<std::int32_t>(sy0);
    r.right = static_cast<std::int32_t>(std::min<std::int64_t>(r.right, std::int64_t{s.width} - windowX));
    r.bottom = static_cast<std::int32_t>(std::min<std::int64_t>(r.bottom, std::int64_t{s.height} - windowY));
    // Nothing visible counts as success, and no change is reported.
    if (r.empty()) return kOk;
    const std::int32_t inBytes = bytesPerPixel(from), outBytes = bytesPerPixel(to);
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        const std::uint8_t* source =
            pixels_.data() + static_cast<std::size_t>(y) * pitch_ + static_cast<std::size_t>(r.left) * inBytes;
        std::uint8_t* target = s.pixels.data() + static_cast<std::size_t>(y + windowY) * s.pitch +
                               static_cast<std::size_t>(r.left + windowX) * outBytes;
        convertRow(from, source, to, target, r.width());
    }
    // The cut rectangle is reported in screen coordinates, once for the whole blit.
    detail::notifyScreenChanged({r.left + windowX, r.top + windowY, r.right + windowX, r.bottom + windowY});
    return kOk;
}

}  // namespace platform::gfx
