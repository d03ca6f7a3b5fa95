// Drawing primitives of every image kind, written on getPixel and setPixel,
// and the segment clipper that lines share with the map code.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/font/Font.h"
#include "engine/image/Drawing.h"
#include "engine/image/Image.h"
#include "engine/math/Saturate.h"
#include "engine/report/ErrorReporter.h"

namespace {

/// Corner radii beyond this are refused: the arc tracer walks every step of
/// the radius, and its decision terms must stay well inside 64 bits.
constexpr std::int64_t kMaxEllipseRadius = std::int64_t{1} << 18;

std::uint64_t magnitude(std::int64_t v) {
    return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

/// a * b / c truncated toward zero, as integer division does. The factors are
/// differences of 32-bit values, below 2^32 in magnitude, so their product
/// fits 64 unsigned bits. A zero divisor gives 0.
std::int64_t mulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (c == 0) return 0;
    const std::uint64_t q = magnitude(a) * magnitude(b) / magnitude(c);
    const std::int64_t clamped =
        static_cast<std::int64_t>(std::min<std::uint64_t>(q, std::numeric_limits<std::int64_t>::max()));
    return ((a < 0) != (b < 0)) != (c < 0) ? -clamped : clamped;
}

bool outside(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, const Rect& b) {
    return (x0 < b.left && x1 < b.left) || (x0 >= b.right && x1 >= b.right) || (y0 < b.top && y1 < b.top) ||
           (y0 >= b.bottom && y1 >= b.bottom);
}

}  // namespace

Segment clipSegment(const Segment& segment, const Rect& bounds) {
    // Empty bounds hold no pixel; the interpolations below also rely on them
    // not being empty to stay between the end points.
    if (bounds.isEmpty()) return Segment();
    const std::int64_t X0 = segment.x0, Y0 = segment.y0, X1 = segment.x1, Y1 = segment.y1;
    if (outside(X0, Y0, X1, Y1, bounds)) return Segment();

    const std::int64_t left = bounds.left, top = bounds.top, right = bounds.right, bottom = bounds.bottom;
    std::int64_t x0 = X0, y0 = Y0, x1 = X1, y1 = Y1;
    if (x0 < left) {
        y0 = Y0 + mulDiv(left - X0, Y1 - Y0, X1 - X0);
        x0 = left;
    }
    if (x1 < left) {
        y1 = Y1 + mulDiv(left - X1, Y0 - Y1, X0 - X1);
        x1 = left;
    }
    if (x0 >= right) {
        y0 = Y1 + mulDiv(right - X1 - 1, Y0 - Y1, X0 - X1);
        x0 = right - 1;
    }
    if (x1 >= right) {
        y1 = Y0 + mulDiv(right - X0 - 1, Y1 - Y0, X1 - X0);
        x1 = right - 1;
    }
    if (y0 < top) {
        x0 = X0 + mulDiv(top - Y0, X1 - X0, Y1 - Y0);
        y0 = top;
    }
    if (y1 < top) {
        x1 = X1 + mulDiv(top - Y1, X0 - X1, Y0 - Y1);
        y1 = top;
    }
    if (y0 >= bottom) {
        x0 = X1 + mulDiv(bottom - Y1 - 1, X0 - X1, Y0 - Y1);
        y0 = bottom - 1;
    }
    if (y1 >= bottom) {
        x1 = X0 + mulDiv(bottom - Y0 - 1, X1 - X0, Y1 - Y0);
        y1 = bottom - 1;
    }
    if (outside(x0, y0, x1, y1, bounds)) return Segment();
    // Truncation can put an end outside when the segment grazes a corner
    // (even far outside: an end moved along the top edge of a nearly level
    // segment); callers index with the result, so it is kept inside.
    x0 = std::clamp(x0, left, right - 1);
    x1 = std::clamp(x1, left, right - 1);
    y0 = std::clamp(y0, top, bottom - 1);
    y1 = std::clamp(y1, top, bottom - 1);
    return Segment(static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1),
                   static_cast<std::int32_t>(y1));
}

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

Image& Image::drawText(Point position, Font& font, const String& text, const Rect* clip) {
    font.drawText(this, position, text, clip);
    return *this;
}

Image& Image::line(Point a, Point b, Color c, const Rect* clip) {
    c.a = 255;
    // The pixel after the last column or row of the 32-bit range is never in
    // an image, so saturating there loses nothing.
    if (a == b)
        return rect(Rect(a.x, a.y, saturateToInt32(std::int64_t{a.x} + 1), saturateToInt32(std::int64_t{a.y} + 1)), c,
                    true, clip);
    if (a.x == b.x)
        return rect(Rect(a.x, std::min(a.y, b.y), saturateToInt32(std::int64_t{a.x} + 1), std::max(a.y, b.y)), c, true,
                    clip);
    if (a.y == b.y)
        return rect(Rect(std::min(a.x, b.x), a.y, std::max(a.x, b.x), saturateToInt32(std::int64_t{a.y} + 1)), c, true,
                    clip);

    const Rect usable = usableArea(clip);
    const Segment s = clipSegment(Segment(a.x, a.y, b.x, b.y), usable);
    if (s.isNull()) return *this;
    ImageLock lock(*this);
    if (!lock) return *this;

    const bool xMajor = magnitude(std::int64_t{s.x1} - s.x0) >= magnitude(std::int64_t{s.y1} - s.y0);
    std::int64_t majorStart = xMajor ? s.x0 : s.y0;
    std::int64_t majorEnd = xMajor ? s.x1 : s.y1;
    std::int64_t minorStart = xMajor ? s.y0 : s.x0;
    std::int64_t minorEnd = xMajor ? s.y1 : s.x1;
    if (majorStart > majorEnd) {
        std::swap(majorStart, majorEnd);
        std::swap(minorStart, minorEnd);
    }
    // 16.16 fixed point in 64 bits: a clipped span can be wider than 2^15.
    const std::int64_t count = majorEnd - majorStart + 1;
    const std::int64_t step = (minorEnd - minorStart) * 65536 / count;
    std::int64_t minor = minorStart * 65536;
    for (std::int64_t major = majorStart; major <= majorEnd; ++major, minor += step) {
        const std::int32_t m = static_cast<std::int32_t>(minor >> 16);
        const std::int32_t n = static_cast<std::int32_t>(major);
        const Point p = xMajor ? Point(n, m) : Point(m, n);
        // The clipped ends are inside; the test costs little and setPixel has none.
        if (usable.contains(p)) setPixel(p, c);
    }
    return *this;
}

Image& Image::ellipse(const Rect& r, Color c, bool filled, const Rect* clip) {
    return ellipse(r, Point(static_cast<std::int32_t>(r.width() / 2), static_cast<std::int32_t>(r.height() / 2)), c,
                   filled, clip, false);
}

Image& Image::ellipse(const Rect& r, Point radii, Color c, bool filled, const Rect* clip, bool noEdges) {
    if (r.isEmpty()) return *this;
    const Rect usable = usableArea(clip);
    ImageLock lock(*this);
    if (!lock) return *this;

    const std::int64_t w = r.width();
    const std::int64_t h = r.height();
    const std::int64_t rx = std::clamp<std::int64_t>(radii.x, 0, w / 2);
    const std::int64_t ry = std::clamp<std::int64_t>(radii.y, 0, h / 2);
    if (rx > kMaxEllipseRadius || ry > kMaxEllipseRadius) return *this;

    // Centres of the four corner arcs.
    const std::int64_t leftX = r.left + rx;
    const std::int64_t rightX = std::int64_t{r.right} - rx - 1;
    const std::int64_t topY = r.top + ry;
    const std::int64_t bottomY = std::int64_t{r.bottom} - ry - 1;

    const auto plot = [&](std::int64_t px, std::int64_t py) {
        if (px >= usable.left && px < usable.right && py >= usable.top && py < usable.bottom)
            setPixel(Point(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)), c);
    };
    const auto plotFour = [&](std::int64_t x, std::int64_t y) {
        plot(leftX - x, topY - y);
        plot(rightX + x, topY - y);
        plot(leftX - x, bottomY + y);
        plot(rightX + x, bottomY + y);
    };
    const auto spans = [&](std::int64_t x, std::int64_t y) {
        line(Point(saturateToInt32(leftX - x), saturateToInt32(topY - y)),
             Point(saturateToInt32(rightX + x), saturateToInt32(topY - y)), c, clip);
        line(Point(saturateToInt32(leftX - x), saturateToInt32(bottomY + y)),
             Point(saturateToInt32(rightX + x), saturateToInt32(bottomY + y)), c, clip);
    };

    // Midpoint ellipse, x from 0 to rx and y from ry down to 0.
    const std::int64_t rx2 = rx * rx;
    const std::int64_t ry2 = ry * ry;
    std::int64_t x = 0;
    std::int64_t y = ry;
    std::int64_t dx = 0;
    std::int64_t dy = 2 * rx2 * ry;
    std::int64_t d = ry2 - rx2 * ry + rx2 / 4;
    while (dx < dy) {
        if (!filled && x > 0) plotFour(x, y);
        if (d > 0) {
            if (filled) spans(x, y);
            y -= 1;
            dy -= 2 * rx2;
            d -= dy;
        }
        x += 1;
        dx += 2 * ry2;
        d += dx + ry2;
    }
    d += ((3 * (rx2 - ry2)) / 2 - dy - dx) / 2;
    while (y >= 0) {
        if (y > 0) {
            if (filled)
                spans(x, y);
            else
                plotFour(x, y);
        }
        if (d < 0) {
            x += 1;
            dx += 2 * ry2;
            d += dx;
        }
        y -= 1;
        dy -= 2 * rx2;
        d += rx2 - dy;
    }

    // The middle pixels of odd sides, which no arc reaches.
    if (w % 2 == 1 && rx == w / 2) {
        setPixelClipped(Point(static_cast<std::int32_t>(leftX), r.top), c, clip);
        setPixelClipped(Point(static_cast<std::int32_t>(leftX), r.bottom - 1), c, clip);
    }
    if (h % 2 == 1 && ry == h / 2) {
        setPixelClipped(Point(r.left, static_cast<std::int32_t>(topY)), c, clip);
        setPixelClipped(Point(r.right - 1, static_cast<std::int32_t>(topY)), c, clip);
    }

    const std::int32_t left = static_cast<std::int32_t>(leftX);
    const std::int32_t right = static_cast<std::int32_t>(rightX);
    const std::int32_t top = static_cast<std::int32_t>(topY);
    const std::int32_t bottom = static_cast<std::int32_t>(bottomY);
    if (filled) {
        rect(Rect(r.left, top, r.right, bottom + 1), c, true, clip);
    } else if (!noEdges) {
        const bool across = leftX < rightX;
        const bool down = topY < bottomY;
        if (across) line(Point(left, r.top), Point(right, r.top), c, clip);
        if (down) line(Point(r.left, top), Point(r.left, bottom), c, clip);
        if (across) line(Point(left, r.bottom - 1), Point(right, r.bottom - 1), c, clip);
        if (down) line(Point(r.right - 1, top), Point(r.right - 1, bottom), c, clip);
    }
    return *this;
}
