// Convex polygon fill: two edges walk down from the top vertex, the left one
// backwards through the vertex list and the right one forwards, and each row
// between them is filled with the colour's pixel word.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/image/Drawing.h"
#include "engine/image/Image.h"
#include "engine/profile/Profile.h"

namespace {

/// One side of the polygon: the vertex chain from the top vertex to the
/// bottom one in one direction, one straight edge at a time.
class EdgeWalker {
public:
    EdgeWalker(std::span<const Point> vertices, std::size_t bottom, bool forwards)
        : vertices_(vertices), bottom_(bottom), forwards_(forwards) {}

    /// Sets up the edge leaving vertex s, passing over horizontal edges;
    /// false at the bottom vertex. An edge that climbs (only in a polygon
    /// that is not convex) ends the walk too.
    bool setUp(std::size_t s) {
        std::size_t e = 0;
        for (;;) {
            if (s == bottom_) return false;
            e = next(s);
            if (vertices_[e].y != vertices_[s].y) break;
            s = e;
        }
        if (vertices_[e].y < vertices_[s].y) return false;
        end_ = e;
        startY_ = vertices_[s].y;
        height_ = std::int64_t{vertices_[e].y} - vertices_[s].y;
        const std::int64_t w = std::int64_t{vertices_[e].x} - vertices_[s].x;
        rising_ = w > 0;
        width_ = rising_ ? w : -w;
        startX_ = rising_ ? std::int64_t{vertices_[s].x} + 1 : vertices_[s].x;
        return true;
    }

    /// Sets up the following edges until one covers row y; false when the
    /// chain ends first.
    bool reach(std::int64_t y) {
        while (y >= startY_ + height_) {
            if (!setUp(end_)) return false;
        }
        return true;
    }

    /// The edge's x on row y. The same as stepping x by w / h per row with
    /// the error term 1 - h growing by w % h and carrying one pixel whenever
    /// it turns positive, but exact at any row, so rows above the clip are
    /// passed over in one go.
    std::int64_t xAt(std::int64_t y) const {
        // Both factors are below 2^32, so the product fits 64 unsigned bits.
        const std::uint64_t rows = static_cast<std::uint64_t>(y - startY_);
        const std::int64_t moved =
            static_cast<std::int64_t>(rows * static_cast<std::uint64_t>(width_) / static_cast<std::uint64_t>(height_));
        return rising_ ? startX_ + moved : startX_ - moved;
    }

private:
    std::size_t next(std::size_t i) const {
        if (forwards_) return i + 1 == vertices_.size() ? 0 : i + 1;
        return i == 0 ? vertices_.size() - 1 : i - 1;
    }

    std::span<const Point> vertices_;
    std::size_t bottom_;
    bool forwards_;
    std::size_t end_ = 0;
    std::int64_t startX_ = 0;
    std::int64_t startY_ = 0;
    std::int64_t width_ = 0;
    std::int64_t height_ = 0;
    bool rising_ = false;
};

void fillSpan(Image& image, std::int32_t y, std::int32_t left, std::int32_t right, std::uint32_t word, Color color) {
    if (image.pixels() == nullptr) {
        // A kind without pixel rows of its own goes pixel by pixel.
        for (std::int32_t x = left; x < right; ++x) image.setPixel(Point(x, y), color);
        return;
    }
    std::uint8_t* out = image.row(y);
    if (image.format().bitsPerPixel == 32) {
        for (std::int32_t x = left; x < right; ++x) std::memcpy(out + static_cast<std::ptrdiff_t>(x) * 4, &word, 4);
        return;
    }
    for (std::int32_t x = left; x < right; ++x) {
        std::uint8_t* at = out + static_cast<std::ptrdiff_t>(x) * 2;
        at[0] = static_cast<std::uint8_t>(word);
        at[1] = static_cast<std::uint8_t>(word >> 8);
    }
}

}  // namespace

void fillPolygon(Image& image, std::span<const Point> vertices, Color color, const Rect* clip) {
    static Profile section("DrawPolygon");
    ProfileScope scope(&section);

    if (vertices.size() < 3) return;
    const Rect usable = image.usableArea(clip);

    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::size_t top = kNone;
    std::size_t bottom = kNone;
    std::int32_t topY = 32767;
    std::int32_t bottomY = -32768;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (vertices[i].y < topY) {
            topY = vertices[i].y;
            top = i;
        }
        if (vertices[i].y > bottomY) {
            bottomY = vertices[i].y;
            bottom = i;
        }
    }
    if (top == kNone || bottom == kNone || topY >= bottomY) return;

    const PixelFormat& format = image.format();
    if (format.bitsPerPixel != 16 && format.bitsPerPixel != 32) return;
    if (usable.isEmpty()) return;
    ImageLock lock(image);
    if (!lock) return;
    const std::uint32_t word = format.imageWord(color);

    EdgeWalker left(vertices, bottom, false);
    EdgeWalker right(vertices, bottom, true);
    if (!left.setUp(top) || !right.setUp(top)) return;
    for (std::int64_t y = std::max<std::int64_t>(topY, usable.top); y < usable.bottom; ++y) {
        if (!left.reach(y) || !right.reach(y)) return;
        const std::int64_t from = std::max<std::int64_t>(left.xAt(y), usable.left);
        const std::int64_t to = std::min<std::int64_t>(right.xAt(y), usable.right);
        if (to > from)
            fillSpan(image, static_cast<std::int32_t>(y), static_cast<std::int32_t>(from),
                     static_cast<std::int32_t>(to), word, color);
    }
}
