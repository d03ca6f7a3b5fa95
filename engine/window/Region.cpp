/*
 * Keeps a set of pixels as disjoint rectangles while areas are added, removed, clipped or moved.
 * An addition works off a stack: addRect takes the top piece, addAgainstHeld tries it on the held
 * list from the front, and whatever a cut or merge yields goes back on the stack until a piece
 * fits beside everything and is appended. Subtracting and clipping edit the list directly and do
 * not merge. Rectangles are half-open, so a shared edge is no overlap, though it can allow a
 * merge.
 */
#include "engine/window/Region.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace {

bool containsRect(const Rect& outer, const Rect& inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

std::int64_t area(const Rect& r) { return r.width() * r.height(); }

/// e is a proper rectangle with neither a point nor an edge in common with r.
bool clearOf(const Rect& e, const Rect& r) {
    const bool proper = (e.left < e.right) & (e.top < e.bottom);
    // Strict comparisons keep a touching rectangle in play: with e.right = 10 and r.left = 10 the
    // two are not apart, so the merge rules still get to see e.
    const bool apart = (e.right < r.left) | (e.left > r.right) | (e.bottom < r.top) | (e.top > r.bottom);
    return proper & apart;
}

Rect moved(const Rect& r, const Point& d) { return Rect(r.left + d.x, r.top + d.y, r.right + d.x, r.bottom + d.y); }

/// Pushes the pieces of one rule so that the first comes off the stack
/// first: each is added, with everything it gives rise to, before the next,
/// as if addRect called itself for each in turn.
void pushInOrder(std::vector<Rect>& pending, std::initializer_list<Rect> pieces) {
    for (auto it = std::rbegin(pieces); it != std::rend(pieces); ++it) pending.push_back(*it);
}

}  // namespace

Region::Region(const Region& other, const Point& offset) : rects_(other.rects_) { this->offset(offset); }

void Region::offset(const Point& delta) {
    for (Rect& r : rects_) r = moved(r, delta);
}

void Region::addRect(const Rect& r) {
    // The copy is taken before the list changes, so r may refer to a rectangle this region holds.
    std::vector<Rect> pending{r};
    while (!pending.empty()) {
        const Rect piece = pending.back();
        pending.pop_back();
        if (!addAgainstHeld(piece, pending)) rects_.push_back(piece);
    }
}

bool Region::addAgainstHeld(const Rect& r, std::vector<Rect>& pending) {
    if (r.isEmpty()) return true;
    std::size_t i = 0;
    while (i < rects_.size()) {
        // A proper held rectangle that does not even touch r meets none of
        // the rules below; a map frame holds hundreds, nearly all of them so.
        while (i < rects_.size() && clearOf(rects_[i], r)) ++i;
        if (i == rects_.size()) break;
        const Rect e = rects_[i];
        // A held rectangle inside r can go at once: r, or the pieces and merges it turns into,
        // still covers that area. The next rectangle slides into slot i, so i stays.
        if (containsRect(r, e)) {
            rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (overlaps(r, e)) {
            // Only the parts of r outside e remain; each is cut again.
            const std::int32_t bandTop = std::max(r.top, e.top);
            // Side pieces are limited to the rows shared with e, while the top and bottom ones
            // take r's full width, so the pieces do not overlap. For e (0,0,10,10) and r
            // (5,5,15,15) the rows are 5 to 10, giving (10,5,15,10) and (5,10,15,15). If e
            // contains r, no piece results.
            const std::int32_t bandBottom = std::min(r.bottom, e.bottom);
            std::vector<Rect> pieces;
            if (r.left < e.left) pieces.emplace_back(r.left, bandTop, e.left, bandBottom);
            if (e.right < r.right) pieces.emplace_back(e.right, bandTop, r.right, bandBottom);
            if (r.top < e.top) pieces.emplace_back(r.left, r.top, r.right, e.top);
            if (e.bottom < r.bottom) pieces.emplace_back(r.left, e.bottom, r.right, r.bottom);
            pending.insert(pending.end(), pieces.rbegin(), pieces.rend());
            return true;
        }
        if ((e.right == r.left || e.left == r.right) && mergeBeside(i, r, pending)) return true;
        // Equal columns and a shared edge make one taller rectangle. It goes back on the stack,
        // not into the list, because it may now line up with another held one.
        if (e.left == r.left && e.right == r.right) {
            if (e.top == r.bottom) {
                rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
                pending.push_back(Rect(e.left, r.top, e.right, e.bottom));
                return true;
            }
            if (e.bottom == r.top) {
                rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
                pending.push_back(Rect(e.left, e.top, e.right, r.bottom));
                return true;
            }
        }
        ++i;
    }
    return false;
}

bool Region::mergeBeside(std::size_t index, const Rect& r, std::vector<Rect>& pending) {
    const Rect e = rects_[index];
    // The caller has checked that one side touches, so if e is not on the left, e.left equals
    // r.right.
    const bool eLeft = e.right == r.left;
    const std::int32_t bandLeft = eLeft ? e.left : r.left;
    const std::int32_t bandRight = eLeft ? r.right : e.right;
    const bool sameTop = e.top == r.top;
    const bool sameBottom = e.bottom == r.bottom;
    if (sameTop && sameBottom) {
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(index));
        pending.push_back(Rect(bandLeft, e.top, bandRight, e.bottom));
        return true;
    }
    // A band over a shorter held rectangle would also cover the strip beside
    // it that neither rectangle covers; such a merge is left out.
    if (sameTop && e.bottom > r.bottom) {
        const Rect band(bandLeft, r.top, bandRight, r.bottom);
        // The merge is made only if the band beats e in area: e (0,0,10,15) and r (10,0,30,10)
        // give 300 against 150, while e (0,0,10,20) and r (10,0,20,10) give 200 against 200 and
        // stay apart.
        if (area(band) <= area(e)) return false;
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(index));
        pushInOrder(pending, {Rect(e.left, r.bottom, e.right, e.bottom), band});
        return true;
    }
    if (sameBottom && e.top < r.top) {
        const Rect band(bandLeft, r.top, bandRight, r.bottom);
        if (area(band) <= area(e)) return false;
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(index));
        pushInOrder(pending, {Rect(e.left, e.top, e.right, r.top), band});
        return true;
    }
    return false;
}

// Trimmed rectangles keep their slot and split-off parts go to the back, where the same scan meets
// them again and finds no overlap with s.
void Region::subtractRect(const Rect& s) {
    if (s.isEmpty()) return;
    std::size_t i = 0;
    while (i < rects_.size()) {
        Rect& e = rects_[i];
        if (!overlaps(s, e)) {
            ++i;
            continue;
        }
        const bool spansWidth = s.left <= e.left && s.right >= e.right;
        const bool spansHeight = s.top <= e.top && s.bottom >= e.bottom;
        if (spansWidth) {
            if (spansHeight) {
                rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (s.top > e.top && s.bottom >= e.bottom) {
                e.bottom = s.top;
            } else if (s.top <= e.top && s.bottom < e.bottom) {
                e.top = s.bottom;
            } else {
                const Rect above(e.left, e.top, e.right, s.top);
                // e refers into the vector, so it is changed before push_back, which may move the
                // storage.
                e.top = s.bottom;
                rects_.push_back(above);
            }
            ++i;
            continue;
        }
        if (spansHeight) {
            if (s.right >= e.right) {
                e.right = s.left;
            } else if (s.left <= e.left) {
                e.left = s.right;
            } else {
                const Rect left(e.left, e.top, s.left, e.bottom);
                e.left = s.right;
                rects_.push_back(left);
            }
            ++i;
            continue;
        }
        // s takes a corner, an edge notch or a hole: e is replaced by the
        // pieces around s.
        const Rect held = e;
        // From here only the copy is used, as e's slot is gone; i stays for the rectangle that
        // moved into it.
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
        const std::int32_t bandTop = std::max(held.top, s.top);
        const std::int32_t bandBottom = std::min(held.bottom, s.bottom);
        const bool insideWidth = s.left > held.left && s.right < held.right;
        const bool insideHeight = s.top > held.top && s.bottom < held.bottom;
        const Rect above(held.left, held.top, held.right, s.top);
        const Rect below(held.left, s.bottom, held.right, held.bottom);
        std::vector<Rect> pieces;
        // s does not span the width, so at least one side strip remains. A corner cut of
        // (0,0,30,30) by (20,20,40,40) leaves the left strip (0,20,20,30) and then the part above,
        // (0,0,30,20).
        if (s.left <= held.left) {
            pieces.emplace_back(s.right, bandTop, held.right, bandBottom);
        } else {
            pieces.emplace_back(held.left, bandTop, s.left, bandBottom);
        }
        if (insideWidth) {
            pieces.emplace_back(s.right, bandTop, held.right, bandBottom);
            if (s.top > held.top) pieces.push_back(above);
            if (s.bottom < held.bottom) pieces.push_back(below);
        } else if (s.bottom >= held.bottom || insideHeight) {
            pieces.push_back(above);
            if (insideHeight) pieces.push_back(below);
        } else if (s.top <= held.top) {
            pieces.push_back(below);
        }
        for (const Rect& piece : pieces) {
            if (!piece.isEmpty()) rects_.push_back(piece);
        }
    }
}

void Region::addRegion(const Region& other) {
    // The list must not be walked while addRect edits it, and a union with itself changes nothing.
    if (&other == this) return;
    for (const Rect& r : other.rects_) addRect(r);
}

void Region::subtractRegion(const Region& other) {
    if (&other == this) {
        rects_.clear();
        return;
    }
    for (const Rect& r : other.rects_) subtractRect(r);
}

void Region::intersectRect(const Rect& r) {
    if (r.isEmpty()) {
        rects_.clear();
        return;
    }
    std::size_t kept = 0;
    for (const Rect& e : rects_) {
        if (!overlaps(e, r)) continue;
        // kept never passes the slot being read, so the list is compacted in place and in order.
        rects_[kept++] = Rect(std::max(e.left, r.left), std::max(e.top, r.top), std::min(e.right, r.right),
                              std::min(e.bottom, r.bottom));
    }
    rects_.resize(kept);
}

void Region::intersectRegion(const Region& other) {
    // Two disjoint lists give disjoint overlaps, ordered by other's rectangles first. Building the
    // result aside also lets other be this region.
    std::vector<Rect> result;
    for (const Rect& o : other.rects_) {
        for (const Rect& e : rects_) {
            if (!overlaps(e, o)) continue;
            result.emplace_back(std::max(e.left, o.left), std::max(e.top, o.top), std::min(e.right, o.right),
                                std::min(e.bottom, o.bottom));
        }
    }
    rects_ = std::move(result);
}

bool Region::intersectsRect(const Rect& r) const {
    return std::any_of(rects_.begin(), rects_.end(), [&](const Rect& e) { return overlaps(e, r); });
}
