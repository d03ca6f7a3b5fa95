/*
 * Draws into a target image through a clip region kept in the context's own coordinates. A shape,
 * text or image is drawn once for each clip rectangle, whole and at the same place, with
 * targetClip() supplying the area that may change, so the pieces join into one picture. Pixel
 * access stops at the first rectangle holding the point. The target is a plain pointer, so the
 * image must outlive the context's use of it; with a null target nothing is drawn.
 */
#include "engine/display/DrawContext.h"

#include "engine/font/Font.h"
#include "engine/image/Drawing.h"
#include "engine/image/Image.h"

DrawContext::DrawContext(Image* target, const Region& clip, Point origin)
    : clip_(clip), origin_(origin), target_(target) {}

DrawContext::DrawContext(Image* target, const Rect& clip) : target_(target) { clip_.addRect(clip); }

void DrawContext::assign(const DrawContext& other) {
    clip_ = other.clip_;
    origin_ = other.origin_;
    target_ = other.target_;
}

std::unique_ptr<DrawContext> DrawContext::createOffset(Point offset) const {
    // The two shifts cancel out: with origin (5, 5) and offset (20, 10) the child's origin is (25,
    // 15), and its point (0, 0) lands where the parent's (20, 10) does.
    return std::make_unique<DrawContext>(target_, Region(clip_, Point(-offset.x, -offset.y)),
                                         Point(origin_.x + offset.x, origin_.y + offset.y));
}

// Makes a plain DrawContext even from a derived object; a derived class that must keep its type
// has to override this.
std::unique_ptr<DrawContext> DrawContext::clone() const { return std::make_unique<DrawContext>(*this); }

Rect DrawContext::targetClip(const Rect& clipRect, const Rect* clip) const {
    Rect r = toTarget(clipRect);
    // The engine's rule: an all-zero clip is empty and empties the result.
    if (clip != nullptr) r = clip->isNull() ? Rect() : r.intersected(toTarget(*clip));
    return r;
}

Color DrawContext::getPixel(Point p) const {
    if (target_ != nullptr) {
        for (const Rect& r : clip_) {
            if (!r.contains(p)) continue;
            const Rect clip = toTarget(r);
            return target_->getPixelClipped(toTarget(p), &clip);
        }
    }
    return Color::black;
}

void DrawContext::setPixel(Point p, Color color, const Rect* clip) {
    if (target_ == nullptr) return;
    for (const Rect& r : clip_) {
        if (!r.contains(p)) continue;
        const Rect area = targetClip(r, clip);
        if (!area.isEmpty()) target_->setPixelClipped(toTarget(p), color, &area);
        // The first rectangle settles it even when the clip left nothing to draw, so the pixel is
        // never written twice.
        return;
    }
}

void DrawContext::drawText(Point at, Font* font, const String& text, const Rect* clip) {
    if (target_ == nullptr || font == nullptr) return;
    for (const Rect& r : clip_) {
        const Rect area = targetClip(r, clip);
        if (!area.isEmpty()) target_->drawText(toTarget(at), *font, text, &area);
    }
}

void DrawContext::line(Point from, Point to, Color color, const Rect* clip) {
    if (target_ == nullptr) return;
    for (const Rect& r : clip_) {
        const Rect area = targetClip(r, clip);
        if (!area.isEmpty()) target_->line(toTarget(from), toTarget(to), color, &area);
    }
}

void DrawContext::ellipse(const Rect& shape, Color color, bool filled, const Rect* clip) {
    if (target_ == nullptr) return;
    for (const Rect& r : clip_) {
        const Rect area = targetClip(r, clip);
        if (!area.isEmpty()) target_->ellipse(toTarget(shape), color, filled, &area);
    }
}

void DrawContext::ellipse(const Rect& shape, Point radii, Color color, bool filled, const Rect* clip) {
    if (target_ == nullptr) return;
    for (const Rect& r : clip_) {
        const Rect area = targetClip(r, clip);
        if (!area.isEmpty()) target_->ellipse(toTarget(shape), radii, color, filled, &area, false);
    }
}

void DrawContext::rect(const Rect& shape, Color color, int mode, const Rect* clip) {
    if (target_ == nullptr) return;
    for (const Rect& r : clip_) {
        const Rect area = targetClip(r, clip);
        if (!area.isEmpty()) target_->rect(toTarget(shape), color, mode != 0, &area);
    }
}

void DrawContext::drawImage(Image* source, Point at, const Rect* sourceRect, const Rect* clip) {
    if (target_ == nullptr || source == nullptr) return;
    for (const Rect& r : clip_) {
        const Rect area = targetClip(r, clip);
        if (!area.isEmpty()) source->copyTo(*target_, toTarget(at), sourceRect, &area);
    }
}

void DrawContext::drawImageDithered(Image* source, Point at, const Rect* sourceRect, const Rect* clip) {
    if (target_ == nullptr || source == nullptr) return;
    for (const Rect& r : clip_) {
        const Rect area = targetClip(r, clip);
        if (!area.isEmpty()) source->copyDithered(*target_, toTarget(at), sourceRect, &area);
    }
}

namespace {

/// The first tile position: the largest anchor + k * size (k >= 0) not past
/// the start, or the anchor itself when the start lies before it.
std::int64_t firstTile(std::int64_t anchor, std::int64_t size, std::int64_t start) {
    // Tiles before the anchor would lie left of or above the target, so the pattern starts at the
    // anchor.
    if (start <= anchor) return anchor;
    // The difference is positive here, so the division rounds down: anchor -10, size 32 and start
    // 50 give 60 / 32 = 1 and a first tile at 22.
    return anchor + (start - anchor) / size * size;
}

}  // namespace

void DrawContext::tile(Image* source, const Rect& area) {
    // A zero size would divide by zero in firstTile() and keep the loops below from advancing; a
    // null target is left to drawImage().
    if (source == nullptr || source->width() <= 0 || source->height() <= 0 || area.isEmpty()) return;
    const std::int64_t w = source->width();
    const std::int64_t h = source->height();
    // The target's corner lies at minus the origin in context coordinates, which makes that the
    // anchor, so contexts with different origins continue one pattern. The 64-bit steps cannot
    // overflow near the ends of the 32-bit range.
    for (std::int64_t y = firstTile(-std::int64_t{origin_.y}, h, area.top); y <= area.bottom; y += h) {
        for (std::int64_t x = firstTile(-std::int64_t{origin_.x}, w, area.left); x <= area.right; x += w) {
            // The area serves as the clip, which trims the tiles that stick out at its edges.
            drawImage(source, Point(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)), nullptr, &area);
        }
    }
}

void DrawContext::polygon(const std::vector<Point>& points, Color color, const Rect* clip) {
    if (target_ == nullptr || points.empty()) return;
    std::vector<Point> moved;
    moved.reserve(points.size());
    for (const Point& p : points) moved.push_back(toTarget(p));
    for (const Rect& r : clip_) {
        const Rect area = targetClip(r, clip);
        if (!area.isEmpty()) fillPolygon(*target_, moved, color, &area);
    }
}

Rect DrawContext::getBounds() const {
    const std::int32_t w = target_ != nullptr ? target_->width() : 0;
    const std::int32_t h = target_ != nullptr ? target_->height() : 0;
    // With origin (30, 20) a 640 by 480 target gives (-30, -20, 610, 460); without a target the
    // two corners coincide.
    return Rect(-origin_.x, -origin_.y, w - origin_.x, h - origin_.y);
}
