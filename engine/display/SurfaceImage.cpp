/*
 * Gives DirectDraw surfaces the image interface, so ordinary drawing code can paint on them.
 * makeSurfaceImage reads a surface's pixel format and picks one of three image classes; each joins
 * a plain image base with SurfaceHold, which does the surface work. The image base starts with
 * null pixels: lock fills in the pointer and pitch, unlock clears them, so pixel access has to
 * stay between the two. Scrolling moves pixels by a blit within the surface instead.
 */
#include "engine/display/SurfaceImage.h"

#include "engine/report/ErrorReporter.h"

namespace {

constexpr const char* kSurfaceImageSource = "display/directx7/dd7_image";
namespace gfx = platform::gfx;

Point sizeOf(const gfx::Surface& surface) { return Point(surface.width(), surface.height()); }

}  // namespace

// On failure pixels and pitch are left as they were, so the caller has to check the result before
// touching memory.
bool SurfaceHold::lockSurface(std::uint8_t*& pixels, std::ptrdiff_t& pitch) {
    gfx::LockedArea area;
    if (!surface_ || gfx::failed(surface_->lock(nullptr, gfx::kLockWait | gfx::kLockNoSysLock, area))) {
        reportWarning(kSurfaceImageSource, __LINE__, "couldn't lock surface");
        return false;
    }
    pixels = area.bits;
    // The pitch is the surface's own and can be larger than width times bytes per pixel, so rows
    // must be stepped by it.
    pitch = area.pitch;
    return true;
}

void SurfaceHold::unlockSurface(std::uint8_t*& pixels, std::ptrdiff_t& pitch) {
    if (surface_) surface_->unlock();
    // The next lock may return another address, so the old one must not linger.
    pixels = nullptr;
    pitch = 0;
}

void SurfaceHold::scrollSurface(const Image& image, Point destination, const Rect* source, const Rect* clip) {
    const Image::CopyRects rects = image.clipCopyRects(image, destination, source, clip);
    if (rects.source.isEmpty() || rects.destination.isEmpty()) return;
    const gfx::Rect from{rects.source.left, rects.source.top, rects.source.right, rects.source.bottom};
    surface_->bltFast(rects.destination.left, rects.destination.top, surface_.get(), &from, gfx::kBltFastWait);
}

// The image base is initialised before SurfaceHold, so sizeOf still sees the pointer that
// std::move then empties; swapping the bases would break this. The surface must not be null.
SurfaceImage16::SurfaceImage16(std::shared_ptr<gfx::Surface> surface, const PixelFormat& format,
                               SurfaceGeneration generation)
    : Image16(format, sizeOf(*surface), nullptr), SurfaceHold(std::move(surface)), generation_(generation) {}
SurfaceImage16::~SurfaceImage16() = default;
String SurfaceImage16::className() const {
    return String(generation_ == SurfaceGeneration::DirectDraw7 ? "DD7Image16" : "DDImage16");
}
Image& SurfaceImage16::scroll(Point destination, const Rect* source, const Rect* clip) {
    scrollSurface(*this, destination, source, clip);
    return *this;
}

SurfaceImage32::SurfaceImage32(std::shared_ptr<gfx::Surface> surface, SurfaceGeneration generation)
    : Image32(sizeOf(*surface), nullptr), SurfaceHold(std::move(surface)), generation_(generation) {}
SurfaceImage32::~SurfaceImage32() = default;
String SurfaceImage32::className() const {
    return String(generation_ == SurfaceGeneration::DirectDraw7 ? "DD7Image32" : "DDImage32");
}
Image& SurfaceImage32::scroll(Point destination, const Rect* source, const Rect* clip) {
    scrollSurface(*this, destination, source, clip);
    return *this;
}

SurfaceImage32Masked::SurfaceImage32Masked(std::shared_ptr<gfx::Surface> surface, const PixelFormat& format,
                                           SurfaceGeneration generation)
    : Image32Masked(format, sizeOf(*surface), nullptr), SurfaceHold(std::move(surface)), generation_(generation) {}
SurfaceImage32Masked::~SurfaceImage32Masked() = default;
// Same names as SurfaceImage32, so the class name does not tell the two apart.
String SurfaceImage32Masked::className() const {
    return String(generation_ == SurfaceGeneration::DirectDraw7 ? "DD7Image32" : "DDImage32");
}
Image& SurfaceImage32Masked::scroll(Point destination, const Rect* source, const Rect* clip) {
    scrollSurface(*this, destination, source, clip);
    return *this;
}

Ref<Image> makeSurfaceImage(const std::shared_ptr<gfx::Surface>& surface, SurfaceGeneration generation) {
    if (!surface) return Ref<Image>();
    gfx::SurfaceDesc desc;
    surface->getSurfaceDesc(desc);
    const gfx::PixelFormat& f = desc.pixelFormat;
    if (f.bitCount == 16) {
        return makeRef<SurfaceImage16>(surface, PixelFormat(16, f.redMask, f.greenMask, f.blueMask), generation);
    }
    if (f.bitCount == 32) {
        // Only these exact masks get SurfaceImage32; with red at 0xFF and blue at 0xFF0000 the
        // masked class is used.
        if (f.redMask == 0xFF0000 && f.greenMask == 0xFF00 && f.blueMask == 0xFF) {
            return makeRef<SurfaceImage32>(surface, generation);
        }
        return makeRef<SurfaceImage32Masked>(surface, PixelFormat(32, f.redMask, f.greenMask, f.blueMask), generation);
    }
    return Ref<Image>();
}
