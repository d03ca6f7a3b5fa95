#pragma once
// Integer points and half-open rectangles in pixels. A Rect covers x from left
// to right - 1 and y from top to bottom - 1; the all-zero rectangle is the null
// rectangle, which means "nothing" wherever a rectangle is expected.

#include <algorithm>
#include <cstdint>

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr Point() = default;
    constexpr Point(std::int32_t px, std::int32_t py) : x(px), y(py) {}

    friend constexpr bool operator==(const Point& a, const Point& b) = default;
};

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    constexpr Rect() = default;
    constexpr Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
        : left(l), top(t), right(r), bottom(b) {}

    /// All four values 0.
    constexpr bool isNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    /// Covers no pixel.
    constexpr bool isEmpty() const { return left >= right || top >= bottom; }
    /// Width and height as 64-bit values, so extreme rectangles cannot overflow.
    constexpr std::int64_t width() const { return std::int64_t{right} - left; }
    constexpr std::int64_t height() const { return std::int64_t{bottom} - top; }
    constexpr bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    /// The larger left and top, the smaller right and bottom; null when either is null.
    constexpr Rect intersected(const Rect& other) const {
        if (isNull() || other.isNull()) return Rect();
        return Rect(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                    std::min(bottom, other.bottom));
    }

    friend constexpr bool operator==(const Rect& a, const Rect& b) = default;
};
