#pragma once
// Ground rectangles of the room builder: a union kept as non-overlapping
// rectangles in the order their pieces were added.

#include <cstdint>
#include <vector>

#include "engine/image/Rect.h"

/// Overlap with a shared area on both axes (touching edges do not count).
constexpr bool overlapsStrictly(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

class RectUnion {
public:
    /// Adds the part of r not yet covered, as whole rectangles appended after
    /// the existing ones; an empty r adds nothing.
    void add(const Rect& r) {
        if (r.isEmpty()) return;
        std::vector<Rect> pieces{r};
        for (const Rect& existing : rects_) {
            std::vector<Rect> next;
            for (const Rect& piece : pieces) subtract(piece, existing, next);
            pieces.swap(next);
            if (pieces.empty()) return;
        }
        rects_.insert(rects_.end(), pieces.begin(), pieces.end());
    }

    /// True when r shares area with the union.
    bool meets(const Rect& r) const {
        for (const Rect& existing : rects_) {
            if (overlapsStrictly(existing, r)) return true;
        }
        return false;
    }

    const std::vector<Rect>& rects() const { return rects_; }
    bool empty() const { return rects_.empty(); }

private:
    /// Appends piece minus cut as up to four rectangles: the band above, the
    /// band below, then the left and right parts of the middle band.
    static void subtract(const Rect& piece, const Rect& cut, std::vector<Rect>& out) {
        if (!overlapsStrictly(piece, cut)) {
            out.push_back(piece);
            return;
        }
        if (piece.top < cut.top) out.push_back(Rect(piece.left, piece.top, piece.right, cut.top));
        if (cut.bottom < piece.bottom) out.push_back(Rect(piece.left, cut.bottom, piece.right, piece.bottom));
        const std::int32_t top = piece.top > cut.top ? piece.top : cut.top;
        const std::int32_t bottom = piece.bottom < cut.bottom ? piece.bottom : cut.bottom;
        if (piece.left < cut.left) out.push_back(Rect(piece.left, top, cut.left, bottom));
        if (cut.right < piece.right) out.push_back(Rect(cut.right, top, piece.right, bottom));
    }

    std::vector<Rect> rects_;
};
