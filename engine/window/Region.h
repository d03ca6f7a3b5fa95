#pragma once
// A set of screen areas kept as an ordered list of non-overlapping, non-empty
// rectangles: the dirty region of the window manager, a window's visible
// area, a draw context's clip. Adding merges neighbours that line up so the
// list stays short; every operation scans from the front and appends new
// rectangles at the back, so the order is part of the result.

#include <cstddef>
#include <vector>

#include "engine/image/Rect.h"

class Region {
public:
    Region() = default;
    Region(const Region& other) = default;
    Region& operator=(const Region& other) = default;
    Region(Region&& other) noexcept = default;
    Region& operator=(Region&& other) noexcept = default;
    /// A copy with every rectangle moved by the offset.
    Region(const Region& other, const Point& offset);

    /// Moves every rectangle in place.
    void offset(const Point& delta);

    /// Adds an area, cutting it against the held rectangles and merging
    /// neighbours; never covers more than the union.
    void addRect(const Rect& r);
    /// Removes an area.
    void subtractRect(const Rect& s);
    void addRegion(const Region& other);
    void subtractRegion(const Region& other);
    /// Keeps only what lies inside r; an empty r empties the region.
    void intersectRect(const Rect& r);
    /// Keeps only what lies inside the other region.
    void intersectRegion(const Region& other);
    /// Whether any rectangle overlaps r (touching edges do not count).
    bool intersectsRect(const Rect& r) const;

    const std::vector<Rect>& rects() const { return rects_; }
    std::size_t count() const { return rects_.size(); }
    bool empty() const { return rects_.empty(); }
    void clear() { rects_.clear(); }

    auto begin() const { return rects_.begin(); }
    auto end() const { return rects_.end(); }

    /// The overlap rule of regions: shared area, not just a shared edge.
    static bool overlaps(const Rect& a, const Rect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    }

private:
    /// One step of addRect: true when r was taken care of (merged, cut into
    /// pieces pushed on pending, or already covered), false when it is to be
    /// appended.
    bool addAgainstHeld(const Rect& r, std::vector<Rect>& pending);
    /// The side-merge rule for a held rectangle e directly beside r (left
    /// or right); true when it merged.
    bool mergeBeside(std::size_t index, const Rect& r, std::vector<Rect>& pending);

    std::vector<Rect> rects_;
};
