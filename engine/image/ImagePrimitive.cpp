// Drawing primitives of every image kind, written on getPixel and setPixel.

#include "engine/image/Image.h"
#include "engine/report/ErrorReporter.h"

Rect Image::fillArea(const Rect& r, const Rect* clip) const {
    const Rect usable = usableArea(clip);
    if (width_ == 0 || height_ == 0 || usable.isNull()) return Rect();
    return r.intersected(usable);
}

Image& Image::rect(const Rect& r, Color c, bool filled, const Rect* clip) {
    const Rect area = fillArea(r, clip);
    if (area.isEmpty()) return *this;
    if (!filled) {
        // Each side is clipped on its own and drawn by the kind's filled rect.
        rect(Rect(r.left, r.top, r.left + 1, r.bottom), c, true, clip);
        rect(Rect(r.left + 1, r.top, r.right, r.top + 1), c, true, clip);
        rect(Rect(r.right - 1, r.top + 1, r.right, r.bottom), c, true, clip);
        rect(Rect(r.left + 1, r.bottom - 1, r.right - 1, r.bottom), c, true, clip);
        return *this;
    }
    ImageLock lock(*this);
    if (!lock) return *this;
    if (c.a == 255) {
        reportWarning("image/image-primitive", 455, "Performance issue: unoptimized rect()");
        for (std::int32_t y = area.top; y < area.bottom; ++y)
            for (std::int32_t x = area.left; x < area.right; ++x) setPixel(Point(x, y), c);
        return *this;
    }
    const unsigned a = c.a;
    const auto blend = [a](std::uint8_t old, std::uint8_t top) {
        return static_cast<std::uint8_t>((old * (255u - a) + top * a) >> 8);
    };
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        for (std::int32_t x = area.left; x < area.right; ++x) {
            const Point p(x, y);
            const Color old = getPixel(p);
            setPixel(p, Color(blend(old.b, c.b), blend(old.g, c.g), blend(old.r, c.r), 255));
        }
    }
    return *this;
}

// Text, lines and ellipses come with the drawing module that is not part of
// the build yet; until then they draw nothing and say so.

Image& Image::drawText(Point, Font&, const String&, const Rect*) {
    reportWarning("image/image-primitive", __LINE__, "drawText(): text drawing is not available");
    return *this;
}

Image& Image::line(Point, Point, Color, const Rect*) {
    reportWarning("image/image-primitive", __LINE__, "line(): line drawing is not available");
    return *this;
}

Image& Image::ellipse(const Rect& r, Color c, bool filled, const Rect* clip) {
    return ellipse(r, Point(static_cast<std::int32_t>(r.width() / 2), static_cast<std::int32_t>(r.height() / 2)), c,
                   filled, clip, false);
}

Image& Image::ellipse(const Rect&, Point, Color, bool, const Rect*, bool) {
    reportWarning("image/image-primitive", __LINE__, "ellipse(): ellipse drawing is not available");
    return *this;
}
