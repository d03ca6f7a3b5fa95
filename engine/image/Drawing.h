#pragma once
// Drawing helpers beside the Image members: the segment clipper that lines
// (and map searches) use, and the convex polygon fill.

#include <cstdint>
#include <span>

#include "engine/image/Color.h"
#include "engine/image/Rect.h"

class Image;

/// A line segment between two points, kept in the layout of a Rect.
struct Segment {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;

    constexpr Segment() = default;
    constexpr Segment(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by)
        : x0(ax), y0(ay), x1(bx), y1(by) {}

    /// All four values 0: the answer for "nothing left".
    constexpr bool isNull() const { return x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0; }

    friend constexpr bool operator==(const Segment& a, const Segment& b) = default;
};

/// Clips the segment to the pixels of the bounds (left..right - 1,
/// top..bottom - 1); the null segment when nothing of it is inside or the
/// bounds are empty. Exact for any 32-bit coordinates.
Segment clipSegment(const Segment& segment, const Rect& bounds);

/// Fills a convex polygon whose vertices run clockwise on the screen (y
/// growing downwards) with the colour's pixel word, without blending, clipped
/// to the image and the clip rectangle. The rows from the top vertex down to,
/// not including, the bottom vertex are filled; each row from the left edge
/// (inclusive) to the right edge (exclusive). Only 16- and 32-bit images are
/// filled; the other way round nothing is drawn.
void fillPolygon(Image& image, std::span<const Point> vertices, Color color, const Rect* clip);
