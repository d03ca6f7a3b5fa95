/*
 * Implements drawing surfaces that either own their pixels or, for a primary, look straight into
 * the memory screen. Fills may be queued and are written only when something needs the bytes, so
 * each path that hands out or reads pixels first calls applyPendingFills. Content changes take a
 * new stamp, which lets a holder of an earlier copy see that it is out of date. Operations check
 * for loss before touching pixels, since a mode change replaces the screen under a primary. Writes
 * to a primary end in markChanged, which leads to the present.
 */
#include <algorithm>
#include <cstring>

#include "platform/gfx/GfxInternal.h"

namespace platform::gfx {

// Window 0 stands for no window: clipAreaOf then leaves the surface unclipped.
Result Clipper::setWindow(std::uintptr_t window) {
    window_ = window;
    return kOk;
}

namespace {

/// Stamps come from one counter, so a stamp names one surface's content once.
void restamp(SurfaceState& s) {
    static std::uint64_t last = 0;
    // Counting starts at 1, which leaves 0 free for primaries in contentStamp.
    s.stamp = ++last;
}

/// Fills a rectangle inside the pixels with one value: one row built, then
/// copied to every row.
void fillArea(std::uint8_t* pixels, std::int32_t pitch, std::int32_t bytes, const Rect& r, std::uint32_t value) {
    // The rectangle must already lie inside the pixels; only emptiness is tested here.
    if (r.empty()) return;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(bytes));
    for (std::int32_t x = 0; x < r.width(); ++x) detail::storePixel(line.data() + x * bytes, bytes, value);
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        std::memcpy(pixels + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(r.left) * bytes,
                    line.data(), line.size());
    }
}

/// Writes the pending fills, oldest first.
void applyPendingFills(SurfaceState& s) {
    // The order matters where fills overlap: the newest has to be written last to stay on top.
    for (const SurfaceState::PendingFill& fill : s.pendingFills)
        fillArea(s.memory.data(), s.desc.pitch, bytesPerPixel(s.kind), fill.rect, fill.value);
    s.pendingFills.clear();
}

}  // namespace

// The registry keeps the raw state pointer, which stays valid because the state lives on the heap
// until the destructor has unregistered it.
Surface::Surface(std::unique_ptr<SurfaceState> state) : state_(std::move(state)) {
    detail::registerSurface(state_.get());
    restamp(*state_);
}

Surface::~Surface() {
    // Gives back exactly what the state says was charged to its driver.
    detail::videoMemoryUsed(state_->driverIndex) -= state_->videoBytes;
    detail::unregisterSurface(state_.get());
}

namespace {

bool primaryStale(const SurfaceState& s) { return s.primary && s.screenGeneration != detail::screenGeneration(); }

// Looked up at each use, because a mode change may move the screen's buffer. Callers test isLost
// first.
std::uint8_t* pixelsOf(SurfaceState& s) { return s.primary ? detail::screen().pixels.data() : s.memory.data(); }

Rect boundsOf(const SurfaceState& s) { return {0, 0, s.desc.width, s.desc.height}; }

// Rectangles that do not meet give crossed edges: left 0 to 4 and 6 to 8 make left 6, right 4.
// Callers test the result with empty().
Rect intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// An empty rectangle is never inside, so callers that require this also refuse zero-sized areas.
bool inside(const Rect& r, const Rect& bounds) {
    return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right && r.bottom <= bounds.bottom &&
           !r.empty();
}

/// Where blits onto the surface may land: the surface, and for a primary with a clipper the window.
Rect clipAreaOf(const SurfaceState& s) {
    Rect area = boundsOf(s);
    if (s.primary && s.clipper && s.clipper->window() != 0) {
        Rect window;
        // When the window's rectangle is not known, blits may land on the whole surface.
        if (detail::windowRect(s.clipper->window(), window)) area = intersect(area, window);
    }
    return area;
}

/// Past this many, pending fills are written before another is kept.
constexpr std::size_t kMostPendingFills = 8;

bool isColourKind(PixelKind k) { return k != PixelKind::Unknown && k != PixelKind::Z16 && k != PixelKind::Z24; }

}  // namespace

Result Surface::getSurfaceDesc(SurfaceDesc& out) const {
    out = state_->desc;
    return kOk;
}

PixelKind Surface::kind() const { return state_->kind; }
bool Surface::isPrimary() const { return state_->primary; }
// There are two ways to be lost: the flag set by loseAllSurfaces, and for a primary a screen made
// anew since it was created or last restored.
bool Surface::isLost() const { return state_->lost || primaryStale(*state_); }
// The caller may write through the pointer, so the content takes a new stamp at once. Writes made
// later through a kept pointer are not noticed; ask again for each round of writing.
std::uint8_t* Surface::rawPixels() {
    if (isLost()) return nullptr;
    applyPendingFills(*state_);
    restamp(*state_);
    return pixelsOf(*state_);
}
// Writing the queued fills changes the bytes but not the picture they stand for, so the stamp
// stays as it is.
const std::uint8_t* Surface::readPixels() const {
    if (isLost()) return nullptr;
    applyPendingFills(*state_);
    return pixelsOf(*state_);
}

// Keeps the fill for later instead of touching the pixels. A primary, a lost surface or a
// rectangle not wholly inside is passed over without a report.
void Surface::fillLater(const Rect& rect, std::uint32_t value) {
    SurfaceState& s = *state_;
    if (s.primary || isLost() || !inside(rect, boundsOf(s))) return;
    restamp(s);
    // With eight queued, the ninth fill first writes those eight and is then the only one kept.
    if (s.pendingFills.size() >= kMostPendingFills) applyPendingFills(s);
    // Fills the new one covers whole would be overwritten by it.
    std::erase_if(s.pendingFills, [&rect](const SurfaceState::PendingFill& f) { return inside(f.rect, rect); });
    s.pendingFills.push_back({rect, value});
    // Whoever holds the lock reads the pixels directly.
    if (s.locked) applyPendingFills(s);
}

// Tells whether the whole rectangle is known to hold one queued value, without writing anything.
// The search runs from newest to oldest: a fill that covers the rectangle decides it, while one
// that only touches it means mixed content and ends the search. False therefore means unknown, not
// that no fill is there.
bool Surface::pendingFillOver(const Rect& rect, std::uint32_t& value) const {
    if (rect.empty()) return false;
    for (auto f = state_->pendingFills.rbegin(); f != state_->pendingFills.rend(); ++f) {
        if (inside(rect, f->rect)) {
            value = f->value;
            return true;
        }
        if (!intersect(rect, f->rect).empty()) return false;
    }
    return false;
}
// A primary's pixels can change through the screen without passing this surface, so it offers no
// stamp to compare.
std::uint64_t Surface::contentStamp() const { return state_->primary ? 0 : state_->stamp; }
std::int32_t Surface::rawPitch() const { return state_->desc.pitch; }
std::int32_t Surface::width() const { return state_->desc.width; }
std::int32_t Surface::height() const { return state_->desc.height; }

void Surface::markChanged(const Rect& rect) {
    if (state_->primary && !rect.empty()) detail::notifyScreenChanged(rect);
}

Result Surface::lock(const Rect* rect, std::uint32_t flags, LockedArea& out) {
    // Cleared before any check, so a refused lock leaves no old pointer in the caller's hands.
    out = LockedArea{};
    if (isLost()) return kErrSurfaceLost;
    if (state_->locked) return kErrSurfaceBusy;
    const Rect area = rect ? *rect : boundsOf(*state_);
    if (!inside(area, boundsOf(*state_))) return kErrInvalidParams;
    // Needed even for a read-only lock, since the holder reads the bytes directly.
    applyPendingFills(*state_);
    const std::int32_t bytes = bytesPerPixel(state_->kind);
    // The pointer is to the first pixel of the locked rectangle, but the pitch remains that of the
    // whole surface.
    out.bits = pixelsOf(*state_) + static_cast<std::size_t>(area.top) * state_->desc.pitch +
               static_cast<std::size_t>(area.left) * bytes;
    out.pitch = state_->desc.pitch;
    out.width = area.width();
    out.height = area.height();
    out.format = state_->desc.pixelFormat;
    state_->locked = true;
    state_->lockedRect = area;
    state_->lockedReadOnly = (flags & kLockReadOnly) != 0;
    // Stamped here and again in unlock, because the holder can write at any moment between; a copy
    // taken during the lock must not pass for the final content.
    if (!state_->lockedReadOnly) restamp(*state_);
    return kOk;
}

Result Surface::unlock() {
    if (!state_->locked) return kErrNotLocked;
    state_->locked = false;
    if (!state_->lockedReadOnly) restamp(*state_);
    // If the mode changed during the lock, the rectangle belongs to a screen that is gone and must
    // not be reported.
    if (!isLost() && !state_->lockedReadOnly) markChanged(state_->lockedRect);
    return kOk;
}

// Fills or copies with clipping, conversion and stretching. The checks come before the first
// write, so a refused call leaves the target as it was.
Result Surface::blt(const Rect* target, Surface* source, const Rect* sourceRect, std::uint32_t flags,
                    std::uint32_t fillColour) {
    SurfaceState& t = *state_;
    if (isLost()) return kErrSurfaceLost;
    if (t.locked) return kErrSurfaceBusy;
    const Rect wanted = target ? *target : boundsOf(t);
    if (wanted.empty()) return kErrInvalidParams;
    // wanted stays unclipped because the source mapping is measured from it; only area is written.
    const Rect area = intersect(wanted, clipAreaOf(t));
    const std::int32_t outBytes = bytesPerPixel(t.kind);
    std::uint8_t* outPixels = pixelsOf(t);

    if (flags & kBltColorFill) {
        // A target clipped away entirely is success, not an error.
        if (area.empty()) return kOk;
        applyPendingFills(t);
        restamp(t);
        fillArea(outPixels, t.desc.pitch, outBytes, area, fillColour);
        markChanged(area);
        return kOk;
    }

    if (source == nullptr) return kErrInvalidParams;
    SurfaceState& s = *source->state_;
    if (source->isLost()) return kErrSurfaceLost;
    // A blit within one surface needs no second test, as its own lock was checked above.
    if (source != this && s.locked) return kErrSurfaceBusy;
    const Rect from = sourceRect ? *sourceRect : boundsOf(s);
    if (!inside(from, boundsOf(s))) return kErrInvalidParams;
    const bool sameKind = s.kind == t.kind;
    // Depth values copy only between equal kinds; there is no conversion between depth formats or
    // to colour.
    if (!sameKind && (!isColourKind(s.kind) || !isColourKind(t.kind))) return kErrUnsupported;
    if (area.empty()) return kOk;
    applyPendingFills(t);
    restamp(t);

    const std::int32_t inBytes = bytesPerPixel(s.kind);
    const std::size_t rowBytes = static_cast<std::size_t>(from.width()) * inBytes;
    // The source may have queued fills of its own, and the rows below are read straight from its
    // memory.
    applyPendingFills(s);
    const std::uint8_t* inPixels = pixelsOf(s);
    // Two surfaces over the same pixels (one surface, or two views of the
    // screen) read through a copy of the source rectangle, so that an
    // overlapping blit is safe; any other source is read in place, which
    // spares a whole-screen copy on every presented frame.
    std::vector<std::uint8_t> copy;
    const std::uint8_t* lines =
        inPixels + static_cast<std::size_t>(from.top) * s.desc.pitch + static_cast<std::size_t>(from.left) * inBytes;
    std::size_t linePitch = static_cast<std::size_t>(s.desc.pitch);
    if (inPixels == outPixels) {
        copy.resize(rowBytes * static_cast<std::size_t>(from.height()));
        for (std::int32_t y = 0; y < from.height(); ++y)
            std::memcpy(copy.data() + y * rowBytes, lines + static_cast<std::size_t>(y) * linePitch, rowBytes);
        lines = copy.data();
        // Copied rows are packed without padding, so the step from line to line changes along with
        // the pointer.
        linePitch = rowBytes;
    }
    const std::int64_t ww = wanted.width(), wh = wanted.height();
    const bool stretch = ww != from.width() || wh != from.height();
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        // Rounds down to the source row. Measuring from wanted.top keeps the picture in place when
        // the top is clipped: for 1 source row onto 2, both rows give 0.
        const std::int64_t sy = (std::int64_t{y - wanted.top} * from.height()) / wh;
        const std::uint8_t* line = lines + static_cast<std::size_t>(sy) * linePitch;
        std::uint8_t* out = outPixels + static_cast<std::size_t>(y) * t.desc.pitch;
        if (!stretch) {
            // If wanted.left is -5 and the area starts at 0, the first 5 source pixels are
            // skipped.
            const std::int32_t sx = area.left - wanted.left;
            convertRow(s.kind, line + static_cast<std::size_t>(sx) * inBytes, t.kind,
                       out + static_cast<std::size_t>(area.left) * outBytes, area.width());
            continue;
        }
        for (std::int32_t x = area.left; x < area.right; ++x) {
            // Each target pixel takes one source pixel without blending: from 2 wide to 4, x = 0,
            // 1, 2, 3 reads 0, 0, 1, 1.
            const std::int64_t sx = (std::int64_t{x - wanted.left} * from.width()) / ww;
            convertRow(s.kind, line + sx * inBytes, t.kind, out + static_cast<std::size_t>(x) * outBytes, 1);
        }
    }
    markChanged(area);
    return kOk;
}

Result Surface::bltFast(std::int32_t x, std::int32_t y, Surface* source, const Rect* sourceRect, std::uint32_t) {
    if (source == nullptr) return kErrInvalidParams;
    const Rect from = sourceRect ? *sourceRect : Rect{0, 0, source->width(), source->height()};
    const Rect to{x, y, x + from.width(), y + from.height()};
    // No clipping here: the whole rectangle must fit.
    if (!inside(to, boundsOf(*state_))) return kErrInvalidParams;
    // Sizes are equal, so blt takes its unstretched path; loss and locks are checked there.
    return blt(&to, source, &from, 0);
}

// Makes a lost surface usable again. One that is not lost is left untouched, so its picture
// survives the call.
Result Surface::restore() {
    SurfaceState& s = *state_;
    if (!isLost()) return kOk;
    if (hooks().refuseRestore) return kErrRefused;
    if (s.primary) {
        const MemoryScreen& screen = detail::screen();
        // A primary can only return to a screen of its old size and format, because its
        // description and pitch are fixed from creation.
        if (screen.width != s.desc.width || screen.height != s.desc.height || !(screen.format == s.desc.pixelFormat)) {
            return kErrWrongMode;
        }
        s.screenGeneration = detail::screenGeneration();
    } else {
        // A restored surface holds no picture any more.
        s.pendingFills.clear();
        std::fill(s.memory.begin(), s.memory.end(), std::uint8_t{0});
    }
    s.lost = false;
    restamp(s);
    return kOk;
}

Result Surface::getAttachedSurface(std::uint32_t caps, std::shared_ptr<Surface>& out) const {
    out.reset();
    for (const std::shared_ptr<Surface>& a : state_->attached) {
        // All requested bits must be present, and the first match in attachment order wins.
        if ((a->state_->desc.caps & caps) == caps) {
            out = a;
            return kOk;
        }
    }
    return kErrNotFound;
}

// Accepts depth buffers only, of equal size and at most one per surface. The shared pointer keeps
// the buffer alive as long as this surface.
Result Surface::addAttachedSurface(const std::shared_ptr<Surface>& surface) {
    if (!surface || surface.get() == this) return kErrInvalidParams;
    const bool zBuffer = (surface->state_->desc.caps & kCapsZBuffer) != 0;
    if (!zBuffer) return kErrUnsupported;
    if (surface->width() != width() || surface->height() != height()) return kErrInvalidParams;
    for (const std::shared_ptr<Surface>& a : state_->attached) {
        if (a->state_->desc.caps & kCapsZBuffer) return kErrSurfaceBusy;
    }
    state_->attached.push_back(surface);
    return kOk;
}

std::shared_ptr<Surface> Surface::attachedZBuffer() const {
    std::shared_ptr<Surface> z;
    // The result can be ignored, since z is null when none is found.
    getAttachedSurface(kCapsZBuffer, z);
    return z;
}

Result Surface::setClipper(const std::shared_ptr<Clipper>& clipper) {
    // A null clipper removes the clipping.
    state_->clipper = clipper;
    return kOk;
}

}  // namespace platform::gfx
