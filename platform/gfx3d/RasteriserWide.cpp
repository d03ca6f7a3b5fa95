/*
 * Fills one triangle into a 32-bit target in groups of pixels, eight with AVX2 or sixteen with
 * AVX-512, from exact integer weights instead of a division per pixel. RowWalk yields a row's
 * covered interval and its first two weights; the row loops spread these over vector lanes, then
 * run depth test, texture, colour, alpha test, blend and masked store in that order. A second set
 * of loops starts from kept texel samples and shares the steps after the texture. fill and
 * fillSampled pick a template instance once per call from the description's flags and the shared
 * widest switch. Callers must have seen available() return true first, since neither entry point
 * checks for AVX2 itself.
 */
#include "platform/gfx3d/RasteriserWide.h"

// GCC 12 reports the intrinsics' deliberately undefined pass-through
// operands as maybe uninitialized once they are inlined at -O2.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <cstdlib>

#include "platform/gfx3d/Gfx3d.h"
#include "platform/gfx3d/Rasteriser.h"

namespace platform::gfx3d::raster::wide {
namespace {

// Only these functions use AVX2; callers check available() first.
#define QEL_AVX2 __attribute__((target("avx2")))
// Helpers pass vectors by value, so forced inlining keeps those values in registers inside the
// loops. Such a helper can be used only from a function built for the same instructions, otherwise
// the compiler refuses to inline it.
#define QEL_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// One 32-bit pixel per lane of a 256-bit vector. The weights need 64-bit lanes, so a group of
// eight carries them as two vectors, named lo for pixels 0-3 and hi for pixels 4-7.
constexpr int kLanes = 8;

// A floor quotient with its remainder: q × divisor + r gives the numerator back exactly, with 0 <=
// r < divisor. Keeping r lets two such pairs be added with no rounding drift, because the sum of
// two remainders is below twice the divisor and so carries at most once into q.
struct Quotient {
    std::int64_t q, r;
};

/// Division by a divisor fixed for a triangle: a multiply by its reciprocal
/// and at most one correction (the estimate is low by less than one for
/// numerators below 2^63), in place of a division per row.
class Divider {
public:
    // A divisor of zero or less is replaced by 1, so building the reciprocal cannot divide by
    // zero. The reciprocal is floor((2^64 - 1) / d), rounded down, which is why the estimate in
    // quotient() can be low but not high.
    explicit Divider(std::int64_t divisor)
        : d_(static_cast<std::uint64_t>(divisor > 0 ? divisor : 1)), m_(~std::uint64_t{0} / d_) {}

    /// floor(n / d) for 0 <= n < 2^63.
    std::uint64_t quotient(std::uint64_t n) const {
        // The product of two 64-bit numbers needs 128 bits; its upper half is the estimated
        // quotient.
        std::uint64_t q = static_cast<std::uint64_t>((static_cast<unsigned __int128>(n) * m_) >> 64);
        // The correction matters for exact multiples. With d = 3 and n = 9 the upper half of the
        // product is 2, the rest 9 - 6 = 3 is not below 3, so q becomes 3. With n = 10 the
        // estimate is 3 at once and the rest of 1 leaves it alone.
        if (n - q * d_ >= d_) ++q;
        return q;
    }

    /// floor(n / d) and its remainder (0 <= remainder < d) for |n| below 2^62.
    Quotient floor(std::int64_t n) const {
        // The divisor comes back from d_, already raised to at least 1, so the remainder below
        // agrees with the division that was really made.
        const auto d = static_cast<std::int64_t>(d_);
        // A negative numerator is divided as the negated ceiling of its magnitude, because the
        // unsigned division rounds towards zero and the walks need rounding down. For n = -7 and d
        // = 3: (7 + 2) / 3 = 3, so q = -3.
        const std::int64_t q = n >= 0 ? static_cast<std::int64_t>(quotient(static_cast<std::uint64_t>(n)))
                                      : -static_cast<std::int64_t>(quotient(static_cast<std::uint64_t>(-n) + d_ - 1));
        // The remainder follows from the floor and is not negative even for a negative n: -7 - (-3
        // × 3) = 2.
        return {q, n - q * d};
    }

private:
    // The divisor, at least 1, and its reciprocal scaled by 2^64. Both stay fixed after
    // construction, so one Divider can serve all rows of a triangle.
    std::uint64_t d_, m_;
};

/// The rows' covered pixels and first weights, walked down the triangle row
/// by row with exact integer steps: each quotient by a divisor fixed for the
/// triangle moves by the row step's own quotient and remainder, carrying
/// once, so a row needs no division (a multiply only where its first pixel
/// is not the box's first).
class RowWalk {
public:
    // Places the walk on the box's top row, so the first call of next() answers for f.y0. The
    // Divider is kept by reference and must outlive the walk; the fill loops declare it before the
    // walk for that reason.
    RowWalk(const Fill& f, const Divider& byArea) : x0_(f.x0), x1_(f.x1), byArea_(byArea), area2_(f.area2) {
        // The three edges are treated alike: each narrows the same interval, so their order here
        // has no effect on the result.
        const EdgeTerms* edges[3] = {&f.e12, &f.e20, &f.e01};
        for (int e = 0; e < 3; ++e) {
            const EdgeTerms& edge = *edges[e];
            Edge& walk = edges_[e];
            walk.stepX = edge.stepX;
            walk.stepY = edge.stepY;
            // n = w - least: covered needs w >= 1, or w >= 0 on a top-left edge.
            walk.n = edge.atStart - (edge.topLeft ? 0 : 1);
            // The magnitude of the horizontal step divides n in both directions. It is 0 for a
            // horizontal edge, whose value does not change along a row: such an edge admits the
            // whole row or none of it and needs no quotient.
            walk.divisor = edge.stepX < 0 ? -edge.stepX : edge.stepX;
            if (walk.divisor != 0) {
                // These reciprocals are built once per edge during setup; the rows below them need
                // additions alone for the edge quotients.
                const Divider across(walk.divisor);
                // n and its change per row are floored by the same divisor. That makes the next
                // row's quotient the sum of the two quotients plus a possible carry, as step()
                // forms it.
                const Quotient at = across.floor(walk.n), step = across.floor(edge.stepY);
                walk.q = at.q;
                walk.r = at.r;
                walk.stepQ = step.q;
                walk.stepR = step.r;
            }
        }
        // The weights of b and c at the box's left column, and their steps.
        for (int i = 0; i < 2; ++i) {
            // Two weights are enough, since a plane is its base plus two differences times k1 and
            // k2. The weight of corner a is whatever remains to kWeightOne and is never formed.
            const EdgeTerms& edge = i == 0 ? f.e20 : f.e01;
            // The edge value is scaled by 2^20 before the division, so the quotient is the weight
            // in fixed point. The scaled value has to stay within the 2^62 that Divider::floor
            // accepts, which limits edge values to magnitudes below 2^42.
            weights_[i].at = byArea.floor(edge.atStart * kWeightOne);
            weights_[i].down = byArea.floor(edge.stepY * kWeightOne);
            weights_[i].across = byArea.floor(edge.stepX * kWeightOne);
        }
    }

    /// The next row's covered interval and the weights k1, k2 at its first
    /// pixel; false when the row covers nothing. Rows come in order from the box's top.
    [[gnu::always_inline]] bool next(std::int64_t& first, std::int64_t& last, Quotient& k1, Quotient& k2) {
        // Starts from the whole box width, both ends included, and lets the edges cut it down.
        first = x0_;
        last = x1_;
        bool empty = false;
        // Each edge moves one end of the interval. With n = 10 and stepX = -4, q is 2 and columns
        // 0 to 2 stay, since n there is 10, 6 and 2. With n = -7 and stepX = 3, q is -3, so the
        // row starts at column 3, where n is 2; at column 2 it is still -1.
        for (Edge& e : edges_) {
            if (e.n >= 0) {
                // floor(n / |stepX|) whole steps before the edge is left.
                if (e.stepX < 0) last = std::min(last, x0_ + e.q);
            } else if (e.stepX <= 0) {
                // Outside at the left column and not rising to the right, so no column of this row
                // is covered. The row is only flagged, not left early: the edges and weights must
                // still step down, or the rows after it would be answered with stale values.
                empty = true;
            } else {
                // ceil(-n / stepX) steps before the edge is reached: -floor(n / stepX).
                first = std::max(first, x0_ - e.q);
            }
            // The step to the next row comes after q has been read for this one; n and its
            // quotient move together so that q stays floor(n / divisor).
            e.n += e.stepY;
            if (e.divisor != 0) step(e.q, e.r, e.stepQ, e.stepR, e.divisor);
        }
        // Columns from the box's left edge to the first covered pixel. It is not negative, because
        // first starts at x0_ and is only raised.
        const std::int64_t offset = first - x0_;
        const bool covered = !empty && first <= last;
        // k1 and k2 are written for covered rows alone, so a caller must not read them after a
        // false answer.
        if (covered) {
            k1 = weightAt(weights_[0], offset);
            k2 = weightAt(weights_[1], offset);
        }
        // The weights walk down the box's left column, not along the slanted start of the rows.
        // Their row step is therefore the same for the whole triangle, and it runs for empty rows
        // too.
        for (Weight& w : weights_) step(w.at.q, w.at.r, w.down.q, w.down.r, area2_);
        return covered;
    }

private:
    // One edge's state for the current row. q and r are the floor quotient and remainder of n by
    // divisor, stepQ and stepR those of stepY; n itself is kept for its sign, which tells whether
    // the left column is inside.
    struct Edge {
        std::int64_t stepX = 0, stepY = 0, n = 0, divisor = 0, q = 0, r = 0, stepQ = 0, stepR = 0;
    };
    // One weight as quotients over area2: its value at the left column of the current row, and its
    // change for one row down and for one column across.
    struct Weight {
        Quotient at, down, across;
    };

    // Adds one quotient pair to another. For divisor 5, the pair (1, 3) stands for 8 and (2, 4)
    // for 14; the sum (3, 7) carries to (4, 2), which is 22. Both remainders must already be below
    // the divisor, or a single carry would not be enough.
    [[gnu::always_inline]] static void step(std::int64_t& q, std::int64_t& r, std::int64_t stepQ, std::int64_t stepR,
                                            std::int64_t divisor) {
        q += stepQ;
        r += stepR;
        // The carry is applied through selected values instead of a jump, since whether it happens
        // changes irregularly from row to row.
        const bool carry = r >= divisor;
        r -= carry ? divisor : 0;
        q += carry ? 1 : 0;
    }

    /// floor((w + stepX × offset) × kWeightOne / area2) from the left column's quotient.
    [[gnu::always_inline]] Quotient weightAt(const Weight& w, std::int64_t offset) const {
        // The common case for rows that begin at the box's left edge: the kept pair is the answer
        // and the multiplications are saved.
        if (offset == 0) return w.at;
        // The whole quotients can be multiplied and added directly; only the remainders need
        // dividing. Their sum is not negative and takes in the fractions of all the steps, so the
        // result is exact and equals a floor of the full numerator.
        const Quotient rest = byArea_.floor(w.at.r + w.across.r * offset);
        return {w.at.q + w.across.q * offset + rest.q, rest.r};
    }

    // The box's first and last columns, both inclusive.
    std::int64_t x0_, x1_;
    const Divider& byArea_;
    std::int64_t area2_;
    // These change with each call of next(), so a walk runs down its triangle once and cannot be
    // restarted or asked for a row out of turn.
    Edge edges_[3];
    Weight weights_[2];
};

/// mul8 (a × b / 255 rounded) on sixteen 16-bit lanes of 0..255.
QEL_AVX2_INLINE __m256i mul8(__m256i a, __m256i b) {
    // With t = a × b + 128, (t + (t >> 8)) >> 8 is the rounded division by 255. For 200 × 128: t =
    // 25728, plus 100 is 25828, and the shift gives 100, as 25600 / 255 = 100.4 should. The
    // largest sum, for 255 × 255, is 65407, so unsigned 16 bits do not overflow.
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

/// The low halves of eight 64-bit lanes (pixels 0-3 and 4-7) as 32-bit lanes in pixel order.
QEL_AVX2_INLINE __m256i narrow(__m256i lo, __m256i hi) {
    // The low halves of hi are moved into the odd 32-bit slots and laid between those of lo,
    // giving the order 0, 4, 1, 5, 2, 6, 3, 7. The permutation then sorts them back into pixel
    // order across the two 128-bit halves.
    const __m256i mixed = _mm256_blend_epi32(lo, _mm256_slli_epi64(hi, 32), 0xAA);
    return _mm256_permutevar8x32_epi32(mixed, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
}

/// A plane whose numerator needs 64 bits (texture coordinates, depth).
struct WidePlane {
    // The value is base + d1 × k1 + d2 × k2 with kWeightBits of fraction. The differences fill
    // 64-bit lanes, but the multiplication reads their low 32 bits as signed numbers, so they and
    // the weights must fit that range.
    __m256i base, d1, d2;
};

/// Its values: the low 32 bits of the shifted numerator are those of the
/// arithmetic shift, and the values fit.
QEL_AVX2_INLINE __m256i value(const WidePlane& p, __m256i k1lo, __m256i k1hi, __m256i k2lo, __m256i k2hi) {
    // Pixels 0-3: two signed 32 × 32 bit products summed in 64 bits, so a 16.16 coordinate times a
    // 20-bit weight does not overflow.
    const __m256i lo =
        _mm256_add_epi64(p.base, _mm256_add_epi64(_mm256_mul_epi32(p.d1, k1lo), _mm256_mul_epi32(p.d2, k2lo)));
    const __m256i hi =
        _mm256_add_epi64(p.base, _mm256_add_epi64(_mm256_mul_epi32(p.d1, k1hi), _mm256_mul_epi32(p.d2, k2hi)));
    // AVX2 has no arithmetic right shift for 64-bit lanes. The logical one differs just in the
    // uppermost bits, and narrow() drops those.
    return narrow(_mm256_srli_epi64(lo, kWeightBits), _mm256_srli_epi64(hi, kWeightBits));
}

/// A colour plane: numerators below 2^30, so 32-bit lanes hold them.
struct NarrowPlane {
    // The 2^30 bound holds for weights inside the triangle. Lanes past a row's end carry
    // extrapolated weights and may give colours outside 0..255; the group's mask keeps such lanes
    // from being stored.
    __m256i base, d1, d2;
};

// Takes weights already narrowed to 32-bit lanes, so one vector serves all eight pixels. The
// arithmetic shift exists at this width and rounds towards minus infinity.
QEL_AVX2_INLINE __m256i value(const NarrowPlane& p, __m256i k1, __m256i k2) {
    return _mm256_srai_epi32(
        _mm256_add_epi32(p.base, _mm256_add_epi32(_mm256_mullo_epi32(p.d1, k1), _mm256_mullo_epi32(p.d2, k2))),
        kWeightBits);
}

/// compare() as the masks of its less, equal and greater answers.
struct Comparison {
    // Each member is all ones or all zeros in every lane, ready to be ANDed with a compare result.
    __m256i less, equal, greater;
};

// Decodes the function once per triangle so that the pixel loop needs no switch. A function three
// above kCmpNever gives bits 3, binary 011, so less and equal pass and greater fails.
QEL_AVX2 Comparison comparisonOf(std::uint32_t func) {
    // kCmpNever..kCmpAlways minus one spell less, equal and greater in their
    // low three bits; anything else passes, as compare() does.
    const std::uint32_t bits = func >= kCmpNever && func <= kCmpAlways ? func - kCmpNever : 7;
    return {_mm256_set1_epi32((bits & 1) != 0 ? -1 : 0), _mm256_set1_epi32((bits & 2) != 0 ? -1 : 0),
            _mm256_set1_epi32((bits & 4) != 0 ? -1 : 0)};
}

// The compares are signed, which suits 24-bit depths and references up to 256. AVX2 offers greater
// and equal, so less is greater with the operands exchanged.
QEL_AVX2_INLINE __m256i passes(const Comparison& c, __m256i value, __m256i reference) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(c.less, _mm256_cmpgt_epi32(reference, value)),
                                           _mm256_and_si256(c.equal, _mm256_cmpeq_epi32(value, reference))),
                           _mm256_and_si256(c.greater, _mm256_cmpgt_epi32(value, reference)));
}

/// How one axis finds its texels: clamped, wrapped by a mask on a
/// power-of-two size, or wrapped by a remainder.
struct Axis {
    // last is size - 1 and serves twice, as the upper limit when clamping and as the bit mask when
    // wrapping a power of two. inverse is read in the remainder mode alone and needs a size that
    // is not zero.
    __m256i last, size;
    __m256 inverse;
    int mode;
};
// Shared by both vector widths, though kNear is chosen by axis16Of alone; axisOf answers with one
// of the first three.
enum AxisMode { kClamp, kMask, kRemainder, kNear };

// A power of two has a single bit set, so size & (size - 1) is 0: 64 & 63 = 0 selects the mask,
// while 96 & 95 = 64 selects the remainder. Clamping is settled first because it works for both
// kinds of size.
QEL_AVX2 Axis axisOf(bool wrap, std::int32_t size) {
    const int mode = !wrap ? kClamp : (size & (size - 1)) == 0 ? kMask : kRemainder;
    return {_mm256_set1_epi32(size - 1), _mm256_set1_epi32(size), _mm256_set1_ps(1.0f / static_cast<float>(size)),
            mode};
}

/// address() on eight indices. The remainder's quotient comes from floats,
/// off by at most one for the indices the caller allows (below 2^20), and
/// is corrected.
QEL_AVX2_INLINE __m256i address(__m256i i, const Axis& axis) {
    // Indices left of or above the texture take its first texel, those beyond it the last one.
    if (axis.mode == kClamp) return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), axis.last);
    // The mask wraps negative indices correctly too, thanks to two's complement: for size 64, -1 &
    // 63 = 63.
    if (axis.mode == kMask) return _mm256_and_si256(i, axis.last);
    // The quotient is floored, not truncated, so that negative indices wrap upwards. For size 96
    // and index -10 it is -1, and -10 + 96 gives texel 86.
    const __m256i quotient = _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(i), axis.inverse)));
    __m256i m = _mm256_sub_epi32(i, _mm256_mullo_epi32(quotient, axis.size));
    // A quotient that came out one too high leaves a negative remainder; adding the size once
    // repairs it.
    m = _mm256_add_epi32(m, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), m), axis.size));
    // A quotient that came out one too low leaves a remainder of size or more. The andnot yields
    // the size exactly in the lanes where size > m is false, so those lanes lose one size.
    return _mm256_sub_epi32(m, _mm256_andnot_si256(_mm256_cmpgt_epi32(axis.size, m), axis.size));
}

/// address(i + 1) from address(i).
QEL_AVX2_INLINE __m256i nextAddress(__m256i at, __m256i i, const Axis& axis) {
    // Clamping must start again from the raw index. For i = -1 the first address is 0 and the next
    // index, 0, also gives 0; adding 1 to the clamped address would give 1 instead.
    if (axis.mode == kClamp) return address(_mm256_add_epi32(i, _mm256_set1_epi32(1)), axis);
    if (axis.mode == kMask) return _mm256_and_si256(_mm256_add_epi32(at, _mm256_set1_epi32(1)), axis.last);
    // The address is already within 0..size - 1, so its successor can exceed the range only by
    // being equal to the size, and that lane becomes 0.
    const __m256i next = _mm256_add_epi32(at, _mm256_set1_epi32(1));
    return _mm256_andnot_si256(_mm256_cmpeq_epi32(next, axis.size), next);
}

/// Eight texels by index: one load where the indices run on one by one
/// (a tile drawn texel for pixel), else a gather.
QEL_AVX2_INLINE __m256i fetch(const int* texels, __m256i index) {
    // The indices are compared with a run that starts at the first lane's index. All eight must
    // agree, including lanes that will not be drawn, because the plain load reads eight texels in
    // a row.
    const __m256i start = _mm256_broadcastd_epi32(_mm256_castsi256_si128(index));
    const __m256i run = _mm256_add_epi32(start, _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    if (_mm256_testc_si256(_mm256_cmpeq_epi32(index, run), _mm256_set1_epi32(-1)))
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + _mm256_cvtsi256_si32(index)));
    // Indices count texels, and the scale of 4 turns them into bytes. The gather has no mask, so
    // address() has to bring the indices of undrawn lanes inside the texture as well.
    return _mm256_i32gather_epi32(texels, index, 4);
}

/// Per-pixel 8-bit weights spread over the pixel's four 16-bit channels, for
/// the pixels an unpack of the low (0, 1, 4, 5) or high (2, 3, 6, 7) halves holds.
QEL_AVX2_INLINE __m256i spread(__m256i w, bool high) {
    // Copies the weight into both 16-bit halves of its 32-bit lane, 0x40 becoming 0x00400040; the
    // unpack then doubles that lane, which makes four equal channel weights per pixel.
    const __m256i twice = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    return high ? _mm256_unpackhi_epi32(twice, twice) : _mm256_unpacklo_epi32(twice, twice);
}

/// (top × (256 - fv) + bottom × fv + 32768) >> 16 in 16-bit lanes: the
/// 32-bit sums kept as high and low halves, carries found by unsigned maxima.
QEL_AVX2_INLINE __m256i column(__m256i top, __m256i bottom, __m256i gv, __m256i fv) {
    // The products reach 65280 × 256 and need more than 16 bits, so their halves are computed
    // apart and the carries between them are recovered by hand. This avoids widening to 32-bit
    // lanes.
    const __m256i highA = _mm256_mulhi_epu16(top, gv), lowA = _mm256_mullo_epi16(top, gv);
    const __m256i highB = _mm256_mulhi_epu16(bottom, fv), lowB = _mm256_mullo_epi16(bottom, fv);
    const __m256i low = _mm256_add_epi16(lowA, lowB);
    // An unsigned sum that wrapped is smaller than either operand. The maximum equals the sum
    // exactly when it did not wrap, which replaces the unsigned compare AVX2 does not have.
    const __m256i noCarry1 = _mm256_cmpeq_epi16(_mm256_max_epu16(low, lowA), low);
    const __m256i rounded = _mm256_add_epi16(low, _mm256_set1_epi16(static_cast<short>(0x8000)));
    // Adding the rounding half can wrap a second time, so it gets its own carry. For top = bottom
    // = 65280 and both weights 128, the high halves add to 254, the low halves wrap once, rounding
    // does not wrap, and the result is 255.
    const __m256i noCarry2 = _mm256_cmpeq_epi16(_mm256_max_epu16(rounded, low), rounded);
    // Each carry is 1 + its mask (-1 without a carry, 0 with one).
    return _mm256_add_epi16(_mm256_add_epi16(highA, highB),
                            _mm256_add_epi16(_mm256_set1_epi16(2), _mm256_add_epi16(noCarry1, noCarry2)));
}

// Unpacking works within each 128-bit half, so low holds pixels 0, 1, 4, 5 and high the others.
// _mm256_packus_epi16 interleaves in the same way, so packing the two results restores pixel order
// without a permutation.
QEL_AVX2_INLINE __m256i unpackHalf(bool high, __m256i t) {
    return high ? _mm256_unpackhi_epi8(t, _mm256_setzero_si256()) : _mm256_unpacklo_epi8(t, _mm256_setzero_si256());
}

/// Source alpha blend of one unpacked half over the target's.
QEL_AVX2_INLINE __m256i blendHalf(__m256i current, __m256i dest) {
    // Alpha is the fourth channel of a pixel; the two shuffles copy it over all four channels of
    // both pixels in each 128-bit half. The alpha channel is therefore blended by the same rule as
    // the colours.
    const __m256i alpha =
        _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(current, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    // The factors add up to 255, so the sum of the two products still fits a byte. For source 200,
    // target 100 and alpha 128: mul8 gives 100 and 50, together 150.
    return _mm256_add_epi16(mul8(current, alpha), mul8(dest, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha)));
}

/// The bilinear sum of sample() for the pixels of one unpacked half.
QEL_AVX2_INLINE __m256i bilinearHalf(__m256i t00, __m256i t10, __m256i t01, __m256i t11, __m256i fu, __m256i fv,
                                     bool high) {
    // The fractions are 0..255 out of 256, so the complementary weight lies in 1..256 and needs
    // the 16-bit lanes. t10 is the neighbour along u, t01 the one along v and t11 the diagonal
    // one.
    const __m256i whole = _mm256_set1_epi16(256);
    const __m256i across = spread(fu, high), down = spread(fv, high);
    const __m256i back = _mm256_sub_epi16(whole, across), up = _mm256_sub_epi16(whole, down);
    // Each row sum is at most 255 × 256: exact in unsigned 16 bits.
    const __m256i top = _mm256_add_epi16(_mm256_mullo_epi16(unpackHalf(high, t00), back),
                                         _mm256_mullo_epi16(unpackHalf(high, t10), across));
    // The lower row is summed with the same horizontal weights as the upper one. No rounding
    // happens here: column() rounds once at the end, after both directions.
    const __m256i bottom = _mm256_add_epi16(_mm256_mullo_epi16(unpackHalf(high, t01), back),
                                            _mm256_mullo_epi16(unpackHalf(high, t11), across));
    return column(top, bottom, up, down);
}

/// i steps of a weight for lanes i = 0..7 (0-3 and 4-7): quotients and remainders.
struct LaneSteps {
    // Index 0 holds lanes 0-3 and index 1 lanes 4-7. The remainders are below area2, as startLanes
    // needs for its single carry.
    __m256i q[2], r[2];
};

// The lane offsets depend on the triangle alone, so they are built once and added to every row's
// first weight. For area2 = 10 and a step of (2, 7) the lanes begin (0, 0), (2, 7), (5, 4), (8,
// 1).
QEL_AVX2 LaneSteps laneSteps(std::int64_t stepX, std::int64_t area2, const Divider& byArea) {
    alignas(32) std::int64_t q[kLanes], r[kLanes];
    // Lane i is one step on from lane i - 1, carrying at most once.
    const Quotient one = byArea.floor(stepX * kWeightOne);
    // Lane 0 is the row's first pixel itself, no step away from it.
    q[0] = r[0] = 0;
    for (int i = 1; i < kLanes; ++i) {
        q[i] = q[i - 1] + one.q;
        r[i] = r[i - 1] + one.r;
        if (r[i] >= area2) {
            r[i] -= area2;
            ++q[i];
        }
    }
    LaneSteps s;
    for (int h = 0; h < 2; ++h) {
        // The arrays are aligned to 32 bytes because these loads require it.
        s.q[h] = _mm256_load_si256(reinterpret_cast<const __m256i*>(q + 4 * h));
        s.r[h] = _mm256_load_si256(reinterpret_cast<const __m256i*>(r + 4 * h));
    }
    return s;
}

// Adds a row's first weight to the lane offsets for one half of the group. It is called anew for
// each covered row, so errors cannot build up from one row to the next.
QEL_AVX2_INLINE void startLanes(const Quotient& at, const LaneSteps& steps, __m256i area, __m256i areaLess1, __m256i& q,
                                __m256i& r, bool high) {
    const __m256i sum = _mm256_add_epi64(_mm256_set1_epi64x(at.r), steps.r[high ? 1 : 0]);
    // The signed compare knows only greater, so sum >= area is written as sum > area - 1.
    const __m256i carry = _mm256_cmpgt_epi64(sum, areaLess1);
    r = _mm256_sub_epi64(sum, _mm256_and_si256(carry, area));
    // The carry mask is -1 where a carry happened; subtracting it adds one to the quotient.
    q = _mm256_sub_epi64(_mm256_add_epi64(_mm256_set1_epi64x(at.q), steps.q[high ? 1 : 0]), carry);
}

/// Colour and depth the same over the whole triangle (a tile lit evenly,
/// drawn at one depth) are found once: the planes' values without steps.
struct Flats {
    // white implies colour. diffuse is meaningful only when colour is set, and z only when depth
    // is set; flatsOf fills them in any case and the row loops look at the flags before using
    // them.
    bool colour, white, depth;
    /// b, g, r, a as the 16-bit lanes of a pixel; the depth.
    std::uint64_t diffuse;
    std::int32_t z;
};

/// Inlined: a call from the vector loops into code built without their
/// instructions costs the processor a state change each way.
[[gnu::always_inline]] inline bool flatPlane(const PlaneTerms& p) { return p.d1 == 0 && p.d2 == 0; }
// Equals the plane's value over the triangle only when flatPlane holds; otherwise it is just the
// value where both weights are zero.
[[gnu::always_inline]] inline std::uint32_t flatValue(const PlaneTerms& p) {
    return static_cast<std::uint32_t>(p.base >> kWeightBits);
}

[[gnu::always_inline]] inline Flats flatsOf(const Fill& f) {
    const PlaneTerms* p = f.planes;
    Flats flats{};
    // Planes 0 to 3 are blue, green, red and alpha, 4 and 5 the texture coordinates, and 6 the
    // depth. The fill loops rely on the same order.
    flats.colour = flatPlane(p[0]) && flatPlane(p[1]) && flatPlane(p[2]) && flatPlane(p[3]);
    flats.white = flats.colour && flatValue(p[0]) == 255 && flatValue(p[1]) == 255 && flatValue(p[2]) == 255 &&
                  flatValue(p[3]) == 255;
    flats.depth = flatPlane(p[6]);
    // Packs the four channels into one 64-bit pixel with blue lowest and alpha highest, the layout
    // an unpacked texel has, so that mul8 can multiply the two lane by lane.
    flats.diffuse = (static_cast<std::uint64_t>(flatValue(p[2]) | (flatValue(p[3]) << 16)) << 32) |
                    (flatValue(p[0]) | (flatValue(p[1]) << 16));
    flats.z = static_cast<std::int32_t>(flatValue(p[6]));
    return flats;
}

/// The bilinear sum of bilinearHalf when one fraction is zero on every drawn
/// lane: (256 × (a × (256 - w) + b × w) + 32768) >> 16 is
/// (a × (256 - w) + b × w + 128) >> 8, and the sum stays below 2^16.
QEL_AVX2_INLINE __m256i lerpHalf(__m256i a, __m256i b, __m256i w, bool high) {
    // For a = 100, b = 200 and w = 64: 100 × 192 + 200 × 64 = 32000, plus 128 and shifted by 8
    // gives 125. Staying in 16 bits saves the high and low halves that column() has to keep.
    const __m256i toward = spread(w, high), back = _mm256_sub_epi16(_mm256_set1_epi16(256), toward);
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(unpackHalf(high, a), back),
                                         _mm256_mullo_epi16(unpackHalf(high, b), toward));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

// The eight-pixel loop. Filtering, blending and depth are template parameters, so a group does not
// test for them, while the alpha test and the flat cases are decided by values fixed for the
// triangle. Rows f.y0 to f.y1 are both included, and target, depth and texture are addressed as
// four bytes per pixel.
template <bool Linear, bool Blend, bool Depth>
QEL_AVX2 void fillRows(const Fill& f) {
    const __m256i zero = _mm256_setzero_si256();
    // Compared with the number of pixels left in the row, this yields the mask of lanes to draw.
    const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    NarrowPlane colour[4];
    for (int i = 0; i < 4; ++i) {
        colour[i] = {_mm256_set1_epi32(static_cast<std::int32_t>(f.planes[i].base)), _mm256_set1_epi32(f.planes[i].d1),
                     _mm256_set1_epi32(f.planes[i].d2)};
    }
    // In order: u, v and depth, taken from planes 4, 5 and 6.
    WidePlane coordinate[3];
    for (int i = 0; i < 3; ++i) {
        const PlaneTerms& p = f.planes[4 + i];
        coordinate[i] = {_mm256_set1_epi64x(p.base), _mm256_set1_epi64x(p.d1), _mm256_set1_epi64x(p.d2)};
    }
    const Flats flats = flatsOf(f);
    const __m256i flatDiffuse = _mm256_set1_epi64x(static_cast<long long>(flats.diffuse));
    const __m256i flatZ = _mm256_set1_epi32(flats.z);
    const Comparison alphaCompare = comparisonOf(f.alphaFunc), depthCompare = comparisonOf(f.zFunc);
    // The test is skipped when it would pass everything. Values outside the known functions still
    // run it, and comparisonOf lets them pass.
    const bool alphaTest = f.alphaFunc != kCmpAlways;
    // An alpha is at most 255, so any larger reference compares the same as 256. Limiting it also
    // prevents a large unsigned reference from turning negative in the signed compare.
    const __m256i alphaRef = _mm256_set1_epi32(static_cast<std::int32_t>(f.alphaRef < 256 ? f.alphaRef : 256));
    const __m256i width = _mm256_set1_epi32(f.width), height = _mm256_set1_epi32(f.height);
    const Axis axisU = axisOf(f.wrapU, f.width), axisV = axisOf(f.wrapV, f.height);
    const __m256i pitch = _mm256_set1_epi32(f.texelPitch);
    const __m256i halfTexel = _mm256_set1_epi32(0x8000), byteMask = _mm256_set1_epi32(0xFF);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i colourBits = _mm256_set1_epi32(0x00FFFFFF);
    const int* texels = reinterpret_cast<const int*>(f.texels);
    // One reciprocal of the doubled area serves the walk, the lane offsets and the group steps.
    const Divider byArea(f.area2);
    // The change of each weight over a whole group is floored as one number, so its remainder is
    // below the area and moving a group on needs a single carry.
    const Quotient eight1 = byArea.floor(kLanes * f.e20.stepX * kWeightOne),
                   eight2 = byArea.floor(kLanes * f.e01.stepX * kWeightOne);
    // Copies: the stores through the target could alias the description.
    const bool targetAlpha = f.targetAlpha, zWrite = f.zWrite;
    const __m256i area = _mm256_set1_epi64x(f.area2), areaLess1 = _mm256_set1_epi64x(f.area2 - 1);
    const __m256i step1q = _mm256_set1_epi64x(eight1.q), step1r = _mm256_set1_epi64x(eight1.r);
    const __m256i step2q = _mm256_set1_epi64x(eight2.q), step2r = _mm256_set1_epi64x(eight2.r);
    const LaneSteps lanes1 = laneSteps(f.e20.stepX, f.area2, byArea), lanes2 = laneSteps(f.e01.stepX, f.area2, byArea);
    // The walk's first row is f.y0, and it has to be asked exactly once for each y of the loop
    // below, so that its state and y stay on the same row.
    RowWalk rows(f, byArea);

    for (std::int64_t y = f.y0; y <= f.y1; ++y) {
        std::int64_t first, last;
        Quotient k1, k2;
        // Uncovered rows are skipped after the walk has already moved on, so continuing here loses
        // no step.
        if (!rows.next(first, last, k1, k2)) continue;
        // The weights of the first eight pixels from the first's: lane i
        // adds i steps, carrying at most once.
        __m256i k1lo, k1hi, rem1lo, rem1hi, k2lo, k2hi, rem2lo, rem2hi;
        // k1 is the weight's integer part, used by the planes; rem1 is its remainder, kept only so
        // that the following groups stay exact.
        startLanes(k1, lanes1, area, areaLess1, k1lo, rem1lo, false);
        startLanes(k1, lanes1, area, areaLess1, k1hi, rem1hi, true);
        startLanes(k2, lanes2, area, areaLess1, k2lo, rem2lo, false);
        startLanes(k2, lanes2, area, areaLess1, k2hi, rem2hi, true);

        // Both pointers start at the first covered pixel, not at the box's left edge, and advance
        // with the groups.
        std::uint8_t* at = f.target + static_cast<std::size_t>(y) * f.targetPitch + static_cast<std::size_t>(first) * 4;
        std::uint8_t* zAt =
            Depth ? f.depth + static_cast<std::size_t>(y) * f.depthPitch + static_cast<std::size_t>(first) * 4
                  : nullptr;
        for (std::int64_t x = first; x <= last; x += kLanes) {
            // With eleven pixels in a row the first group sees 11 and draws all lanes; the second
            // sees 3 and draws lanes 0 to 2.
            const std::int64_t left = last - x + 1;
            __m256i mask =
                _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(left < kLanes ? left : kLanes)), laneIndex);
            // These 32-bit copies feed the colour planes; coordinates and depth take the 64-bit
            // halves. They hide the row's Quotients of the same names inside the loop.
            const __m256i k1 = narrow(k1lo, k1hi), k2 = narrow(k2lo, k2hi);
            __m256i z = zero;
            if constexpr (Depth) {
                z = flats.depth ? flatZ : value(coordinate[2], k1lo, k1hi, k2lo, k2hi);
                // A masked load does not touch memory in lanes that are off, so a short last group
                // does not read past the row. The depth sits in the low 24 bits and the top byte
                // is left out of the compare.
                const __m256i stored =
                    _mm256_and_si256(_mm256_maskload_epi32(reinterpret_cast<const int*>(zAt), mask), colourBits);
                // From here on the mask means covered and in front; the later tests can only
                // remove further lanes.
                mask = _mm256_and_si256(mask, passes(depthCompare, z, stored));
            }
            // Groups the depth test rejects whole skip the texture.
            if (!Depth || !_mm256_testz_si256(mask, mask)) {
                const __m256i u = value(coordinate[0], k1lo, k1hi, k2lo, k2hi);
                const __m256i v = value(coordinate[1], k1lo, k1hi, k2lo, k2hi);
                __m256i texLo, texHi;
                if constexpr (Linear) {
                    // Texel centres lie at half positions, so half a texel is taken off before
                    // splitting. For u = 16384, a quarter in 16.16, and width 64: the product is
                    // 16.0 texels, less a half is 15.5, which gives index 15 and fraction 128.
                    const __m256i su = _mm256_sub_epi32(_mm256_mullo_epi32(u, width), halfTexel);
                    const __m256i sv = _mm256_sub_epi32(_mm256_mullo_epi32(v, height), halfTexel);
                    // The arithmetic shift rounds down, so a position of -0.5 becomes index -1
                    // with fraction 128 and not index 0.
                    const __m256i iu = _mm256_srai_epi32(su, 16), iv = _mm256_srai_epi32(sv, 16);
                    const __m256i fu = _mm256_and_si256(_mm256_srli_epi32(su, 8), byteMask);
                    const __m256i fv = _mm256_and_si256(_mm256_srli_epi32(sv, 8), byteMask);
                    const __m256i x0 = address(iu, axisU), y0 = address(iv, axisV);
                    // The pitch is counted in texels, so row start plus column is an index fetch()
                    // can use directly.
                    const __m256i row0 = _mm256_mullo_epi32(y0, pitch);
                    const __m256i t00 = fetch(texels, _mm256_add_epi32(row0, x0));
                    // Weights the drawn lanes share decide which texels count:
                    // a zero fraction gives the next column or row no weight.
                    const bool acrossOnly = _mm256_testz_si256(fv, mask) != 0;
                    // The test looks at the lanes in the mask alone: a fraction in a lane that is
                    // past the row's end or failed the depth test does not force the dearer sum.
                    const bool downOnly = _mm256_testz_si256(fu, mask) != 0;
                    if (acrossOnly && downOnly) {
                        // Every sample on a texel's centre: the sum is that texel.
                        texLo = _mm256_unpacklo_epi8(t00, zero);
                        texHi = _mm256_unpackhi_epi8(t00, zero);
                    } else if (acrossOnly) {
                        // Sampling exactly on a texel row: the neighbour along u is fetched and
                        // the two fetches of the next row are saved.
                        const __m256i t10 = fetch(texels, _mm256_add_epi32(row0, nextAddress(x0, iu, axisU)));
                        texLo = lerpHalf(t00, t10, fu, false);
                        texHi = lerpHalf(t00, t10, fu, true);
                    } else if (downOnly) {
                        // Sampling exactly on a texel column: only the same column one row on is
                        // needed.
                        const __m256i row1 = _mm256_mullo_epi32(nextAddress(y0, iv, axisV), pitch);
                        const __m256i t01 = fetch(texels, _mm256_add_epi32(row1, x0));
                        texLo = lerpHalf(t00, t01, fv, false);
                        texHi = lerpHalf(t00, t01, fv, true);
                    } else {
                        // The general case takes four fetches per group and is the one path that
                        // goes through column().
                        const __m256i x1 = nextAddress(x0, iu, axisU);
                        const __m256i row1 = _mm256_mullo_epi32(nextAddress(y0, iv, axisV), pitch);
                        const __m256i t10 = fetch(texels, _mm256_add_epi32(row0, x1));
                        const __m256i t01 = fetch(texels, _mm256_add_epi32(row1, x0));
                        const __m256i t11 = fetch(texels, _mm256_add_epi32(row1, x1));
                        texLo = bilinearHalf(t00, t10, t01, t11, fu, fv, false);
                        texHi = bilinearHalf(t00, t10, t01, t11, fu, fv, true);
                    }
                } else {
                    // Nearest sampling takes the texel that contains the position, so there is no
                    // half-texel shift here and no fraction to keep.
                    const __m256i tx = address(_mm256_srai_epi32(_mm256_mullo_epi32(u, width), 16), axisU);
                    const __m256i ty = address(_mm256_srai_epi32(_mm256_mullo_epi32(v, height), 16), axisV);
                    const __m256i t = fetch(texels, _mm256_add_epi32(_mm256_mullo_epi32(ty, pitch), tx));
                    texLo = _mm256_unpacklo_epi8(t, zero);
                    texHi = _mm256_unpackhi_epi8(t, zero);
                }
                __m256i currentLo = texLo, currentHi = texHi;
                // One test settles the whole triangle's colour, so evenly lit triangles skip the
                // four plane evaluations in each group.
                if (flats.colour) {
                    // White leaves the texel as it is: mul8 by 255 is the identity.
                    if (!flats.white) {
                        currentLo = mul8(texLo, flatDiffuse);
                        currentHi = mul8(texHi, flatDiffuse);
                    }
                } else {
                    // Diffuse colour in the same layout: b, g, r, a per pixel.
                    const __m256i bg =
                        _mm256_or_si256(value(colour[0], k1, k2), _mm256_slli_epi32(value(colour[1], k1, k2), 16));
                    const __m256i ra =
                        _mm256_or_si256(value(colour[2], k1, k2), _mm256_slli_epi32(value(colour[3], k1, k2), 16));
                    // Interleaving the pairs bg and ra as 32-bit units puts b, g, r, a side by
                    // side, and the low unpack selects the same pixels 0, 1, 4, 5 as the one that
                    // produced texLo.
                    currentLo = mul8(texLo, _mm256_unpacklo_epi32(bg, ra));
                    currentHi = mul8(texHi, _mm256_unpackhi_epi32(bg, ra));
                }
                if (alphaTest) {
                    const __m256i mixed =
                        _mm256_blend_epi32(_mm256_srli_epi64(currentLo, 48),
                                           _mm256_slli_epi64(_mm256_srli_epi64(currentHi, 48), 32), 0xAA);
                    // The blend leaves the alphas in the order 0, 2, 1, 3 within each 128-bit
                    // half, because the low unpack held pixels 0 and 1 and the high one 2 and 3.
                    // Exchanging the middle two lines them up with the mask.
                    const __m256i alpha = _mm256_shuffle_epi32(mixed, _MM_SHUFFLE(3, 1, 2, 0));
                    mask = _mm256_and_si256(mask, passes(alphaCompare, alpha, alphaRef));
                }
                // The alpha test may have removed the last lanes; then neither the blend nor the
                // stores are needed.
                if (!_mm256_testz_si256(mask, mask)) {
                    __m256i out = _mm256_packus_epi16(currentLo, currentHi);
                    if constexpr (Blend) {
                        // Opaque on every drawn pixel: the blend gives the source
                        // (its factors are 255 and 0), so the target is not read.
                        const __m256i solid = _mm256_cmpeq_epi32(_mm256_srli_epi32(out, 24), byteMask);
                        // True when some lane of the mask is not opaque. Lanes outside the mask do
                        // not count, so undrawn translucent pixels do not cause a read of the
                        // target.
                        if (!_mm256_testc_si256(solid, mask)) {
                            __m256i dest = _mm256_maskload_epi32(reinterpret_cast<const int*>(at), mask);
                            // The fourth byte of a target without alpha carries no meaning, so it
                            // is read as 255.
                            if (!targetAlpha) dest = _mm256_or_si256(dest, opaque);
                            out = _mm256_packus_epi16(blendHalf(currentLo, _mm256_unpacklo_epi8(dest, zero)),
                                                      blendHalf(currentHi, _mm256_unpackhi_epi8(dest, zero)));
                        }
                    }
                    // A target without alpha gets zero in its fourth byte. This comes after the
                    // blend, which still needs the source alpha.
                    if (!targetAlpha) out = _mm256_and_si256(out, colourBits);
                    _mm256_maskstore_epi32(reinterpret_cast<int*>(at), mask, out);
                    if constexpr (Depth) {
                        // Depth is stored last, under the mask that has passed the alpha test as
                        // well, so a pixel dropped there leaves the old depth in place. The whole
                        // 32-bit word is replaced.
                        if (zWrite) _mm256_maskstore_epi32(reinterpret_cast<int*>(zAt), mask, z);
                    }
                }
            }
            // Leaves before the pointers and weights move on, because nothing after this group
            // would read them.
            if (last - x < kLanes) break;
            // Eight pixels on: each remainder carries at most once.
            at += 4 * kLanes;
            if constexpr (Depth) zAt += 4 * kLanes;
            // Remainders move first, since the carries they produce are part of the quotients'
            // step below.
            rem1lo = _mm256_add_epi64(rem1lo, step1r);
            rem1hi = _mm256_add_epi64(rem1hi, step1r);
            rem2lo = _mm256_add_epi64(rem2lo, step2r);
            rem2hi = _mm256_add_epi64(rem2hi, step2r);
            // The remainder and its step are both below the area, so the sum exceeds it at most
            // once and one compare finds the carry.
            const __m256i c1lo = _mm256_cmpgt_epi64(rem1lo, areaLess1), c1hi = _mm256_cmpgt_epi64(rem1hi, areaLess1);
            const __m256i c2lo = _mm256_cmpgt_epi64(rem2lo, areaLess1), c2hi = _mm256_cmpgt_epi64(rem2hi, areaLess1);
            rem1lo = _mm256_sub_epi64(rem1lo, _mm256_and_si256(c1lo, area));
            rem1hi = _mm256_sub_epi64(rem1hi, _mm256_and_si256(c1hi, area));
            rem2lo = _mm256_sub_epi64(rem2lo, _mm256_and_si256(c2lo, area));
            rem2hi = _mm256_sub_epi64(rem2hi, _mm256_and_si256(c2hi, area));
            // Subtracting the carry mask of -1 adds the one that the remainder gave up.
            k1lo = _mm256_sub_epi64(_mm256_add_epi64(k1lo, step1q), c1lo);
            k1hi = _mm256_sub_epi64(_mm256_add_epi64(k1hi, step1q), c1hi);
            k2lo = _mm256_sub_epi64(_mm256_add_epi64(k2lo, step2q), c2lo);
            k2hi = _mm256_sub_epi64(_mm256_add_epi64(k2hi, step2q), c2hi);
        }
    }
}

// Used as a template argument, so the multiply is chosen at compile time: kWhite has none, kFlat
// multiplies by one colour, and kShaded evaluates the colour planes from kept weights.
enum SampledShade { kWhite, kFlat, kShaded };

/// The tail of fillRows over samples taken before: no texel addressing, one
/// depth, the colour's weights read where it varies.
template <bool Blend, bool Depth, int Shade>
QEL_AVX2 void fillSampled8(const SampledFill& f) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    NarrowPlane colour[4];
    // The planes are set for the shaded instance alone; the other two do not read them.
    if constexpr (Shade == kShaded) {
        for (int i = 0; i < 4; ++i) {
            colour[i] = {_mm256_set1_epi32(static_cast<std::int32_t>(f.colour[i].base)),
                         _mm256_set1_epi32(f.colour[i].d1), _mm256_set1_epi32(f.colour[i].d2)};
        }
    }
    // Spreads a packed colour over 16-bit lanes, lowest byte first. 0x80FF4020 becomes
    // 0x008000FF00400020: blue 0x20, green 0x40, red 0xFF, alpha 0x80, the order of an unpacked
    // texel.
    const __m256i diffuse = _mm256_set1_epi64x(static_cast<long long>(
        (static_cast<std::uint64_t>(((f.diffuse >> 16) & 0xFF) | ((f.diffuse >> 24) << 16)) << 32) |
        ((f.diffuse & 0xFF) | (((f.diffuse >> 8) & 0xFF) << 16))));
    const __m256i flatZ = _mm256_set1_epi32(static_cast<std::int32_t>(f.z));
    const Comparison alphaCompare = comparisonOf(f.alphaFunc), depthCompare = comparisonOf(f.zFunc);
    const bool alphaTest = f.alphaFunc != kCmpAlways;
    const bool targetAlpha = f.targetAlpha, zWrite = f.zWrite;
    const __m256i alphaRef = _mm256_set1_epi32(static_cast<std::int32_t>(f.alphaRef < 256 ? f.alphaRef : 256));
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i colourBits = _mm256_set1_epi32(0x00FFFFFF), byteMask = _mm256_set1_epi32(0xFF);
    for (std::int64_t y = f.y0; y <= f.y1; ++y) {
        // A kept row is three numbers: its first and last column relative to originX, and the
        // index of its first sample. Rows are counted from originY, so y0 and y1 must lie within
        // the kept shape.
        const std::int32_t* run = f.rows + 3 * (y - f.originY);
        const std::int64_t runFirst = f.originX + run[0];
        // The kept run is clipped to the box. With originX 100, a run of {2, 9, 40} and x0 = 105,
        // the row covers 102 to 109 and drawing starts at 105.
        const std::int64_t first = std::max(runFirst, f.x0), last = std::min(f.originX + run[1], f.x1);
        if (first > last) continue;
        // Samples cut off on the left are skipped here too, so that pixel and sample stay paired:
        // in that example 40 + 3 = 43.
        const std::int64_t start = run[2] + (first - runFirst);
        const int* from = reinterpret_cast<const int*>(f.samples + start);
        // Weights are stored one per sample under the same index, and are read only when the
        // colour varies; otherwise the pointers stay null.
        const int* k1At = Shade == kShaded ? f.k1 + start : nullptr;
        const int* k2At = Shade == kShaded ? f.k2 + start : nullptr;
        int* at = reinterpret_cast<int*>(f.target + static_cast<std::size_t>(y) * f.targetPitch +
                                         static_cast<std::size_t>(first) * 4);
        int* zAt = Depth ? reinterpret_cast<int*>(f.depth + static_cast<std::size_t>(y) * f.depthPitch +
                                                  static_cast<std::size_t>(first) * 4)
                         : nullptr;
        for (std::int64_t x = first; x <= last; x += kLanes) {
            const std::int64_t left = last - x + 1;
            __m256i mask =
                _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(left < kLanes ? left : kLanes)), laneIndex);
            if constexpr (Depth) {
                const __m256i stored = _mm256_and_si256(_mm256_maskload_epi32(zAt, mask), colourBits);
                mask = _mm256_and_si256(mask, passes(depthCompare, flatZ, stored));
            }
            if (!_mm256_testz_si256(mask, mask)) {
                // Loaded under the mask, so the last group does not read past the samples, and
                // lanes that failed the depth test come in as zero.
                const __m256i texels = _mm256_maskload_epi32(from, mask);
                __m256i currentLo = _mm256_unpacklo_epi8(texels, zero), currentHi = _mm256_unpackhi_epi8(texels, zero);
                // For white the packed texel is already the result. The unpacked halves are still
                // prepared, because a blend would need them.
                __m256i out = texels;
                if constexpr (Shade == kFlat) {
                    currentLo = mul8(currentLo, diffuse);
                    currentHi = mul8(currentHi, diffuse);
                    out = _mm256_packus_epi16(currentLo, currentHi);
                } else if constexpr (Shade == kShaded) {
                    // The kept weights are already 32 bits wide, so no narrowing from 64-bit
                    // halves is needed.
                    const __m256i k1 = _mm256_maskload_epi32(k1At, mask), k2 = _mm256_maskload_epi32(k2At, mask);
                    const __m256i bg =
                        _mm256_or_si256(value(colour[0], k1, k2), _mm256_slli_epi32(value(colour[1], k1, k2), 16));
                    const __m256i ra =
                        _mm256_or_si256(value(colour[2], k1, k2), _mm256_slli_epi32(value(colour[3], k1, k2), 16));
                    currentLo = mul8(currentLo, _mm256_unpacklo_epi32(bg, ra));
                    currentHi = mul8(currentHi, _mm256_unpackhi_epi32(bg, ra));
                    out = _mm256_packus_epi16(currentLo, currentHi);
                }
                // The packed pixels are at hand here, so alpha is simply their top byte and needs
                // none of the reordering fillRows does.
                if (alphaTest)
                    mask = _mm256_and_si256(mask, passes(alphaCompare, _mm256_srli_epi32(out, 24), alphaRef));
                if (!_mm256_testz_si256(mask, mask)) {
                    if constexpr (Blend) {
                        const __m256i solid = _mm256_cmpeq_epi32(_mm256_srli_epi32(out, 24), byteMask);
                        // As in fillRows, the target is read only if a drawn pixel is translucent;
                        // for such a group all drawn lanes go through the blend, which leaves
                        // opaque ones unchanged.
                        if (!_mm256_testc_si256(solid, mask)) {
                            __m256i dest = _mm256_maskload_epi32(at, mask);
                            if (!targetAlpha) dest = _mm256_or_si256(dest, opaque);
                            out = _mm256_packus_epi16(blendHalf(currentLo, _mm256_unpacklo_epi8(dest, zero)),
                                                      blendHalf(currentHi, _mm256_unpackhi_epi8(dest, zero)));
                        }
                    }
                    if (!targetAlpha) out = _mm256_and_si256(out, colourBits);
                    _mm256_maskstore_epi32(at, mask, out);
                    if constexpr (Depth) {
                        if (zWrite) _mm256_maskstore_epi32(zAt, mask, flatZ);
                    }
                }
            }
            if (last - x < kLanes) break;
            at += kLanes;
            from += kLanes;
            if constexpr (Depth) zAt += kLanes;
            // The weights advance in step with the samples; falling out of step would shade pixels
            // with their neighbours' colours.
            if constexpr (Shade == kShaded) {
                k1At += kLanes;
                k2At += kLanes;
            }
        }
    }
}

// ---- Sixteen pixels at a time (AVX-512) -------------------------------------------

#define QEL_AVX512 __attribute__((target("avx512f,avx512bw")))
// Both sets are named because the 16-bit arithmetic on 512-bit vectors belongs to avx512bw, while
// masks, gathers and 32- and 64-bit lanes belong to avx512f. widestAvailable() tests for the same
// two.
#define QEL_AVX512_INLINE __attribute__((target("avx512f,avx512bw"), always_inline)) inline

// Sixteen 32-bit pixels per vector. As in the eight-pixel loop the 64-bit weights take two
// vectors, here for pixels 0-7 and 8-15.
constexpr int kWideLanes = 16;

QEL_AVX512_INLINE __m512i mul8x32(__m512i a, __m512i b) {
    const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(a, b), _mm512_set1_epi16(128));
    return _mm512_srli_epi16(_mm512_add_epi16(t, _mm512_srli_epi16(t, 8)), 8);
}

/// The low halves of sixteen 64-bit lanes (pixels 0-7 and 8-15) in pixel order.
QEL_AVX512_INLINE __m512i narrow16(__m512i lo, __m512i hi) {
    // Indices from 16 upwards select from the second operand, so one permutation gathers the even
    // 32-bit halves of both vectors, already in pixel order.
    const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    return _mm512_permutex2var_epi32(lo, even, hi);
}

/// A plane whose numerator needs 64 bits; a zero difference is skipped (most
/// of a map tile's triangles have one in each texture coordinate).
struct WidePlane16 {
    // uses1 and uses2 tell whether the matching difference is non-zero. They hold for the whole
    // triangle, so the branches on them go the same way in each group.
    __m512i base, d1, d2;
    bool uses1, uses2;
};

QEL_AVX512_INLINE __m512i value16(const WidePlane16& p, __m512i k1lo, __m512i k1hi, __m512i k2lo, __m512i k2hi) {
    // Starting from the base means a plane with neither difference still gives its constant value.
    __m512i lo = p.base, hi = p.base;
    if (p.uses1) {
        lo = _mm512_add_epi64(lo, _mm512_mul_epi32(p.d1, k1lo));
        hi = _mm512_add_epi64(hi, _mm512_mul_epi32(p.d1, k1hi));
    }
    if (p.uses2) {
        lo = _mm512_add_epi64(lo, _mm512_mul_epi32(p.d2, k2lo));
        hi = _mm512_add_epi64(hi, _mm512_mul_epi32(p.d2, k2hi));
    }
    return narrow16(_mm512_srli_epi64(lo, kWeightBits), _mm512_srli_epi64(hi, kWeightBits));
}

struct NarrowPlane16 {
    __m512i base, d1, d2;
};

QEL_AVX512_INLINE __m512i value16(const NarrowPlane16& p, __m512i k1, __m512i k2) {
    return _mm512_srai_epi32(
        _mm512_add_epi32(p.base, _mm512_add_epi32(_mm512_mullo_epi32(p.d1, k1), _mm512_mullo_epi32(p.d2, k2))),
        kWeightBits);
}

/// compare() as which of less, equal and greater pass.
struct Comparison16 {
    // One bit per lane, either all set or all clear, so they combine with the compare masks by
    // plain integer operations.
    __mmask16 less, equal, greater;
};

// Works on ordinary integers and uses no vector instruction, so it needs no target attribute. The
// decoding must stay the same as in comparisonOf, or the two widths would draw differently.
[[gnu::always_inline]] inline Comparison16 comparison16Of(std::uint32_t func) {
    const std::uint32_t bits = func >= kCmpNever && func <= kCmpAlways ? func - kCmpNever : 7;
    const auto all = [bits](std::uint32_t bit) { return static_cast<__mmask16>((bits & bit) != 0 ? 0xFFFF : 0); };
    return {all(1), all(2), all(4)};
}

QEL_AVX512_INLINE __mmask16 passes16(const Comparison16& c, __m512i value, __m512i reference) {
    return static_cast<__mmask16>((c.less & _mm512_cmplt_epi32_mask(value, reference)) |
                                  (c.equal & _mm512_cmpeq_epi32_mask(value, reference)) |
                                  (c.greater & _mm512_cmpgt_epi32_mask(value, reference)));
}

// As Axis, with the extra mode kNear possible. The inverse is read by the remainder mode alone.
struct Axis16 {
    __m512i last, size;
    __m512 inverse;
    int mode;
};

/// The texel indices a plane's coordinate gives inside the triangle: the
/// coordinate there is a weighted mean of the corners', so it lies between
/// their least and greatest; false when they wrap more than once either way.
[[gnu::always_inline]] inline bool indicesNear(const PlaneTerms& p, std::int32_t size, bool linear) {
    // The plane's value where both weights are zero, which is one corner. Adding d1 or d2 gives
    // the other two, because a full weight of kWeightOne cancels the shift.
    const std::int64_t corner = p.base >> kWeightBits;
    const std::int64_t least = std::min({corner, corner + p.d1, corner + p.d2}),
                       most = std::max({corner, corner + p.d1, corner + p.d2});
    // Linear filtering moves the position back by half a texel, so the bound has to include that
    // shift as the fill does.
    const std::int64_t shift = linear ? 0x8000 : 0;
    const auto index = [size, shift](std::int64_t u) { return (u * size - shift) >> 16; };
    // The added 1 leaves room for the neighbour that linear filtering fetches. For size 96 the
    // indices must lie in -96..190; one add or subtract of 96 then lands in 0..95.
    return index(least) >= -std::int64_t{size} && index(most) + 1 < 2 * std::int64_t{size};
}

/// near: wrapped indices of covered pixels lie within one size of the
/// texture (indicesNear), so one add or subtract wraps them.
QEL_AVX512 Axis16 axis16Of(bool wrap, std::int32_t size, bool near) {
    // The near answer matters only for a wrapped size that is not a power of two; clamping and
    // masking are exact for any index and cheaper.
    const int mode = !wrap ? kClamp : (size & (size - 1)) == 0 ? kMask : near ? kNear : kRemainder;
    return {_mm512_set1_epi32(size - 1), _mm512_set1_epi32(size), _mm512_set1_ps(1.0f / static_cast<float>(size)),
            mode};
}

QEL_AVX512_INLINE __m512i address16(__m512i i, const Axis16& axis) {
    if (axis.mode == kClamp) return _mm512_min_epi32(_mm512_max_epi32(i, _mm512_setzero_si512()), axis.last);
    if (axis.mode == kMask) return _mm512_and_si512(i, axis.last);
    // Replaces the float quotient by two masked corrections. For size 96, index -10 becomes 86 and
    // 100 becomes 4.
    if (axis.mode == kNear) {
        // Exact for covered pixels; the clamp keeps the other lanes' loads in the texture.
        __m512i m = _mm512_mask_add_epi32(i, _mm512_cmplt_epi32_mask(i, _mm512_setzero_si512()), i, axis.size);
        m = _mm512_mask_sub_epi32(m, _mm512_cmpge_epi32_mask(m, axis.size), m, axis.size);
        // Lanes beyond the row's end extrapolate the coordinate and can miss the range that
        // indicesNear proved. Their texel is not stored, but it is still loaded, so its index has
        // to be valid.
        return _mm512_min_epi32(_mm512_max_epi32(m, _mm512_setzero_si512()), axis.last);
    }
    // Rounding to minus infinity gives the floor that negative indices need, as in address().
    const __m512i quotient = _mm512_cvttps_epi32(_mm512_roundscale_ps(
        _mm512_mul_ps(_mm512_cvtepi32_ps(i), axis.inverse), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    __m512i m = _mm512_sub_epi32(i, _mm512_mullo_epi32(quotient, axis.size));
    // The two masked steps repair a quotient that is off by one in either direction, leaving
    // 0..size - 1.
    m = _mm512_mask_add_epi32(m, _mm512_cmplt_epi32_mask(m, _mm512_setzero_si512()), m, axis.size);
    return _mm512_mask_sub_epi32(m, _mm512_cmpge_epi32_mask(m, axis.size), m, axis.size);
}

QEL_AVX512_INLINE __m512i nextAddress16(__m512i at, __m512i i, const Axis16& axis) {
    const __m512i one = _mm512_set1_epi32(1);
    if (axis.mode == kClamp) return address16(_mm512_add_epi32(i, one), axis);
    if (axis.mode == kMask) return _mm512_and_si512(_mm512_add_epi32(at, one), axis.last);
    // Serves both kNear and kRemainder, since either leaves the address within 0..size - 1 and one
    // step can reach the size at most.
    const __m512i next = _mm512_add_epi32(at, one);
    return _mm512_maskz_mov_epi32(_mm512_cmpneq_epi32_mask(next, axis.size), next);
}

QEL_AVX512_INLINE __m512i fetch16(const int* texels, __m512i index) {
    const __m512i start = _mm512_broadcastd_epi32(_mm512_castsi512_si128(index));
    const __m512i run =
        _mm512_add_epi32(start, _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    // All sixteen lanes have to run on one by one before the plain load may stand in for the
    // gather.
    if (_mm512_cmpeq_epi32_mask(index, run) == 0xFFFF)
        return _mm512_loadu_si512(texels + _mm_cvtsi128_si32(_mm512_castsi512_si128(index)));
    return _mm512_i32gather_epi32(index, texels, 4);
}

QEL_AVX512_INLINE __m512i spread16(__m512i w, bool high) {
    const __m512i twice = _mm512_or_si512(w, _mm512_slli_epi32(w, 16));
    return high ? _mm512_unpackhi_epi32(twice, twice) : _mm512_unpacklo_epi32(twice, twice);
}

// The same sum as column(), but AVX-512 has unsigned 16-bit compares: a sum smaller than one of
// its operands has wrapped, and the mask adds the carry directly.
QEL_AVX512_INLINE __m512i column16(__m512i top, __m512i bottom, __m512i gv, __m512i fv) {
    const __m512i one = _mm512_set1_epi16(1);
    const __m512i lowA = _mm512_mullo_epi16(top, gv);
    const __m512i low = _mm512_add_epi16(lowA, _mm512_mullo_epi16(bottom, fv));
    const __m512i rounded = _mm512_add_epi16(low, _mm512_set1_epi16(static_cast<short>(0x8000)));
    __m512i high = _mm512_add_epi16(_mm512_mulhi_epu16(top, gv), _mm512_mulhi_epu16(bottom, fv));
    high = _mm512_mask_add_epi16(high, _mm512_cmplt_epu16_mask(low, lowA), high, one);
    return _mm512_mask_add_epi16(high, _mm512_cmplt_epu16_mask(rounded, low), high, one);
}

QEL_AVX512_INLINE __m512i unpackHalf16(bool high, __m512i t) {
    return high ? _mm512_unpackhi_epi8(t, _mm512_setzero_si512()) : _mm512_unpacklo_epi8(t, _mm512_setzero_si512());
}

// Mirrors blendHalf lane for lane; a change to the rounding in one must be made in the other for
// both widths to draw the same bytes.
QEL_AVX512_INLINE __m512i blendHalf16(__m512i current, __m512i dest) {
    const __m512i alpha =
        _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(current, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    return _mm512_add_epi16(mul8x32(current, alpha), mul8x32(dest, _mm512_sub_epi16(_mm512_set1_epi16(255), alpha)));
}

QEL_AVX512_INLINE __m512i bilinearHalf16(__m512i t00, __m512i t10, __m512i t01, __m512i t11, __m512i fu, __m512i fv,
                                         bool high) {
    const __m512i whole = _mm512_set1_epi16(256);
    const __m512i across = spread16(fu, high), down = spread16(fv, high);
    const __m512i back = _mm512_sub_epi16(whole, across), up = _mm512_sub_epi16(whole, down);
    const __m512i top = _mm512_add_epi16(_mm512_mullo_epi16(unpackHalf16(high, t00), back),
                                         _mm512_mullo_epi16(unpackHalf16(high, t10), across));
    const __m512i bottom = _mm512_add_epi16(_mm512_mullo_epi16(unpackHalf16(high, t01), back),
                                            _mm512_mullo_epi16(unpackHalf16(high, t11), across));
    return column16(top, bottom, up, down);
}

/// The bilinear sum of bilinearHalf16 when one fraction is zero on every
/// drawn lane: (256 × (a × (256 - w) + b × w) + 32768) >> 16 is
/// (a × (256 - w) + b × w + 128) >> 8, and the sum stays below 2^16.
QEL_AVX512_INLINE __m512i lerpHalf16(__m512i a, __m512i b, __m512i w, bool high) {
    const __m512i toward = spread16(w, high), back = _mm512_sub_epi16(_mm512_set1_epi16(256), toward);
    const __m512i sum = _mm512_add_epi16(_mm512_mullo_epi16(unpackHalf16(high, a), back),
                                         _mm512_mullo_epi16(unpackHalf16(high, b), toward));
    return _mm512_srli_epi16(_mm512_add_epi16(sum, _mm512_set1_epi16(128)), 8);
}

// Index 0 holds lanes 0-7 and index 1 lanes 8-15, with remainders below the area.
struct LaneSteps16 {
    __m512i q[2], r[2];
};

/// Adds x to the quotients and remainders of the lanes given.
QEL_AVX512_INLINE void addSteps16(__m512i& q, __m512i& r, __mmask8 lanes, const Quotient& x, __m512i area) {
    // Remainders are added first because the carry is found from them. The carry test runs over
    // all lanes, which is harmless: a lane not selected kept a remainder below the area.
    r = _mm512_mask_add_epi64(r, lanes, r, _mm512_set1_epi64(x.r));
    q = _mm512_mask_add_epi64(q, lanes, q, _mm512_set1_epi64(x.q));
    const __mmask8 carry = _mm512_cmpge_epi64_mask(r, area);
    r = _mm512_mask_sub_epi64(r, carry, r, area);
    q = _mm512_mask_add_epi64(q, carry, q, _mm512_set1_epi64(1));
}

/// Lane i's steps are i single steps: the lanes whose index has bit b set
/// add 2^b steps, each sum of two remainders carrying at most once. Built
/// in registers: scalars stored and loaded as vectors waited for the stores.
QEL_AVX512 LaneSteps16 laneSteps16(std::int64_t stepX, std::int64_t area2, const Divider& byArea) {
    const Quotient one = byArea.floor(stepX * kWeightOne);
    // Doubling a remainder below area2 stays below twice area2, so one subtraction brings it back
    // into range.
    const auto twice = [area2](const Quotient& x) {
        Quotient y{2 * x.q, 2 * x.r};
        if (y.r >= area2) {
            y.r -= area2;
            ++y.q;
        }
        return y;
    };
    const Quotient two = twice(one), four = twice(two), eight = twice(four);
    const __m512i area = _mm512_set1_epi64(area2);
    __m512i q = _mm512_setzero_si512(), r = _mm512_setzero_si512();
    // The masks pick lanes by the bits of their index: 0xAA the odd lanes, 0xCC lanes 2, 3, 6, 7,
    // and 0xF0 lanes 4 to 7. Lane 6, binary 110, receives two steps and four steps.
    addSteps16(q, r, 0xAA, one, area);
    addSteps16(q, r, 0xCC, two, area);
    addSteps16(q, r, 0xF0, four, area);
    LaneSteps16 s;
    s.q[0] = q;
    s.r[0] = r;
    // Lanes 8 to 15 are the first eight moved by eight more steps, so the registers are reused
    // after the first half has been saved.
    addSteps16(q, r, 0xFF, eight, area);
    s.q[1] = q;
    s.r[1] = r;
    return s;
}

// half selects which eight lanes of the offsets to add, 0 for the first and 1 for the second. Both
// remainders are below the area, so one conditional subtraction suffices.
QEL_AVX512_INLINE void startLanes16(const Quotient& at, const LaneSteps16& steps, __m512i area, __m512i& q, __m512i& r,
                                    int half) {
    const __m512i sum = _mm512_add_epi64(_mm512_set1_epi64(at.r), steps.r[half]);
    const __mmask8 carry = _mm512_cmpge_epi64_mask(sum, area);
    r = _mm512_mask_sub_epi64(sum, carry, sum, area);
    q = _mm512_add_epi64(_mm512_set1_epi64(at.q), steps.q[half]);
    q = _mm512_mask_add_epi64(q, carry, q, _mm512_set1_epi64(1));
}

/// Steps sixteen pixels on: each remainder carries at most once.
QEL_AVX512_INLINE void advance16(__m512i& q, __m512i& r, __m512i stepQ, __m512i stepR, __m512i area) {
    // The pair passed in must belong together: the carry found in the remainder is what keeps the
    // quotient an exact floor.
    r = _mm512_add_epi64(r, stepR);
    const __mmask8 carry = _mm512_cmpge_epi64_mask(r, area);
    r = _mm512_mask_sub_epi64(r, carry, r, area);
    q = _mm512_add_epi64(q, stepQ);
    q = _mm512_mask_add_epi64(q, carry, q, _mm512_set1_epi64(1));
}

// The sixteen-pixel counterpart of fillRows, with the same order of tests and the same arithmetic.
// Lane selection uses bit masks in place of vector masks, and zero differences and near indices
// get shorter paths.
template <bool Linear, bool Blend, bool Depth>
QEL_AVX512 void fillRows16(const Fill& f) {
    const __m512i zero = _mm512_setzero_si512();
    NarrowPlane16 colour[4];
    for (int i = 0; i < 4; ++i) {
        colour[i] = {_mm512_set1_epi32(static_cast<std::int32_t>(f.planes[i].base)), _mm512_set1_epi32(f.planes[i].d1),
                     _mm512_set1_epi32(f.planes[i].d2)};
    }
    WidePlane16 coordinate[3];
    for (int i = 0; i < 3; ++i) {
        const PlaneTerms& p = f.planes[4 + i];
        coordinate[i] = {_mm512_set1_epi64(p.base), _mm512_set1_epi64(p.d1), _mm512_set1_epi64(p.d2), p.d1 != 0,
                         p.d2 != 0};
    }
    const Flats flats = flatsOf(f);
    const bool flatColour = flats.colour, white = flats.white, flatDepth = flats.depth;
    const __m512i flatDiffuse = _mm512_set1_epi64(static_cast<long long>(flats.diffuse));
    const __m512i flatZ = _mm512_set1_epi32(flats.z);
    const Comparison16 alphaCompare = comparison16Of(f.alphaFunc), depthCompare = comparison16Of(f.zFunc);
    const bool alphaTest = f.alphaFunc != kCmpAlways;
    const bool targetAlpha = f.targetAlpha, zWrite = f.zWrite;
    const __m512i alphaRef = _mm512_set1_epi32(static_cast<std::int32_t>(f.alphaRef < 256 ? f.alphaRef : 256));
    const __m512i width = _mm512_set1_epi32(f.width), height = _mm512_set1_epi32(f.height);
    // The index bound is taken per axis, from plane 4 for u and plane 5 for v, so one axis may use
    // the short wrap while the other needs the remainder.
    const Axis16 axisU = axis16Of(f.wrapU, f.width, indicesNear(f.planes[4], f.width, Linear)),
                 axisV = axis16Of(f.wrapV, f.height, indicesNear(f.planes[5], f.height, Linear));
    const __m512i pitch = _mm512_set1_epi32(f.texelPitch);
    const __m512i halfTexel = _mm512_set1_epi32(0x8000), byteMask = _mm512_set1_epi32(0xFF);
    const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512i colourBits = _mm512_set1_epi32(0x00FFFFFF);
    const int* texels = reinterpret_cast<const int*>(f.texels);
    const Divider byArea(f.area2);
    // As in fillRows, the step of a whole group is floored in one piece, here for sixteen columns.
    const Quotient sixteen1 = byArea.floor(kWideLanes * f.e20.stepX * kWeightOne),
                   sixteen2 = byArea.floor(kWideLanes * f.e01.stepX * kWeightOne);
    const __m512i area = _mm512_set1_epi64(f.area2);
    const __m512i step1q = _mm512_set1_epi64(sixteen1.q), step1r = _mm512_set1_epi64(sixteen1.r);
    const __m512i step2q = _mm512_set1_epi64(sixteen2.q), step2r = _mm512_set1_epi64(sixteen2.r);
    const LaneSteps16 lanes1 = laneSteps16(f.e20.stepX, f.area2, byArea),
                      lanes2 = laneSteps16(f.e01.stepX, f.area2, byArea);

    RowWalk rows(f, byArea);

    for (std::int64_t y = f.y0; y <= f.y1; ++y) {
        std::int64_t first, last;
        Quotient k1, k2;
        // next() has already stepped to the following row when it answers false, so skipping is
        // enough.
        if (!rows.next(first, last, k1, k2)) continue;
        __m512i k1lo, k1hi, rem1lo, rem1hi, k2lo, k2hi, rem2lo, rem2hi;
        startLanes16(k1, lanes1, area, k1lo, rem1lo, 0);
        startLanes16(k1, lanes1, area, k1hi, rem1hi, 1);
        startLanes16(k2, lanes2, area, k2lo, rem2lo, 0);
        startLanes16(k2, lanes2, area, k2hi, rem2hi, 1);
        int* at = reinterpret_cast<int*>(f.target + static_cast<std::size_t>(y) * f.targetPitch +
                                         static_cast<std::size_t>(first) * 4);
        int* zAt = Depth ? reinterpret_cast<int*>(f.depth + static_cast<std::size_t>(y) * f.depthPitch +
                                                  static_cast<std::size_t>(first) * 4)
                         : nullptr;
        for (std::int64_t x = first; x <= last; x += kWideLanes) {
            const std::int64_t left = last - x + 1;
            // For 5 pixels left the mask is (1 << 5) - 1 = 0x1F. A full group is handled apart,
            // because left can be far larger than the shift allows.
            __mmask16 mask =
                left >= kWideLanes ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1);
            __m512i z = zero;
            if constexpr (Depth) {
                z = flatDepth ? flatZ : value16(coordinate[2], k1lo, k1hi, k2lo, k2hi);
                // The masked load suppresses faults in lanes that are off and returns zero there,
                // so the end of a row can lie at the end of the buffer.
                const __m512i stored = _mm512_and_si512(_mm512_maskz_loadu_epi32(mask, zAt), colourBits);
                mask = static_cast<__mmask16>(mask & passes16(depthCompare, z, stored));
            }
            // Without a depth test this holds for each group, as at least one pixel is left
            // whenever the loop body runs.
            if (mask != 0) {
                const __m512i u = value16(coordinate[0], k1lo, k1hi, k2lo, k2hi);
                const __m512i v = value16(coordinate[1], k1lo, k1hi, k2lo, k2hi);
                __m512i texLo, texHi;
                if constexpr (Linear) {
                    // Position in texels less one half, split below into a floored index and eight
                    // bits of fraction, as in fillRows.
                    const __m512i su = _mm512_sub_epi32(_mm512_mullo_epi32(u, width), halfTexel);
                    const __m512i sv = _mm512_sub_epi32(_mm512_mullo_epi32(v, height), halfTexel);
                    const __m512i iu = _mm512_srai_epi32(su, 16), iv = _mm512_srai_epi32(sv, 16);
                    const __m512i fu = _mm512_and_si512(_mm512_srli_epi32(su, 8), byteMask);
                    const __m512i fv = _mm512_and_si512(_mm512_srli_epi32(sv, 8), byteMask);
                    const __m512i x0 = address16(iu, axisU), y0 = address16(iv, axisV);
                    const __m512i row0 = _mm512_mullo_epi32(y0, pitch);
                    const __m512i t00 = fetch16(texels, _mm512_add_epi32(row0, x0));
                    // Weights the drawn lanes share decide which texels count:
                    // a zero fraction gives the next column or row no weight.
                    const bool acrossOnly = _mm512_mask_test_epi32_mask(mask, fv, fv) == 0;
                    // The mask limits the test to lanes still to be drawn, so stray fractions
                    // beyond the row's end do not matter.
                    const bool downOnly = _mm512_mask_test_epi32_mask(mask, fu, fu) == 0;
                    if (acrossOnly && downOnly) {
                        texLo = _mm512_unpacklo_epi8(t00, zero);
                        texHi = _mm512_unpackhi_epi8(t00, zero);
                    } else if (acrossOnly) {
                        const __m512i t10 = fetch16(texels, _mm512_add_epi32(row0, nextAddress16(x0, iu, axisU)));
                        texLo = lerpHalf16(t00, t10, fu, false);
                        texHi = lerpHalf16(t00, t10, fu, true);
                    } else if (downOnly) {
                        const __m512i row1 = _mm512_mullo_epi32(nextAddress16(y0, iv, axisV), pitch);
                        const __m512i t01 = fetch16(texels, _mm512_add_epi32(row1, x0));
                        texLo = lerpHalf16(t00, t01, fv, false);
                        texHi = lerpHalf16(t00, t01, fv, true);
                    } else {
                        const __m512i x1 = nextAddress16(x0, iu, axisU);
                        const __m512i row1 = _mm512_mullo_epi32(nextAddress16(y0, iv, axisV), pitch);
                        const __m512i t10 = fetch16(texels, _mm512_add_epi32(row0, x1));
                        const __m512i t01 = fetch16(texels, _mm512_add_epi32(row1, x0));
                        const __m512i t11 = fetch16(texels, _mm512_add_epi32(row1, x1));
                        texLo = bilinearHalf16(t00, t10, t01, t11, fu, fv, false);
                        texHi = bilinearHalf16(t00, t10, t01, t11, fu, fv, true);
                    }
                } else {
                    const __m512i tx = address16(_mm512_srai_epi32(_mm512_mullo_epi32(u, width), 16), axisU);
                    const __m512i ty = address16(_mm512_srai_epi32(_mm512_mullo_epi32(v, height), 16), axisV);
                    const __m512i t = fetch16(texels, _mm512_add_epi32(_mm512_mullo_epi32(ty, pitch), tx));
                    texLo = _mm512_unpacklo_epi8(t, zero);
                    texHi = _mm512_unpackhi_epi8(t, zero);
                }
                __m512i currentLo = texLo, currentHi = texHi;
                if (flatColour) {
                    // White leaves the texel as it is: mul8 by 255 is the identity.
                    if (!white) {
                        currentLo = mul8x32(texLo, flatDiffuse);
                        currentHi = mul8x32(texHi, flatDiffuse);
                    }
                } else {
                    // The weights are narrowed only when a colour varies, since coordinates and
                    // depth work from the 64-bit halves.
                    const __m512i k1 = narrow16(k1lo, k1hi), k2 = narrow16(k2lo, k2hi);
                    const __m512i bg =
                        _mm512_or_si512(value16(colour[0], k1, k2), _mm512_slli_epi32(value16(colour[1], k1, k2), 16));
                    const __m512i ra =
                        _mm512_or_si512(value16(colour[2], k1, k2), _mm512_slli_epi32(value16(colour[3], k1, k2), 16));
                    currentLo = mul8x32(texLo, _mm512_unpacklo_epi32(bg, ra));
                    currentHi = mul8x32(texHi, _mm512_unpackhi_epi32(bg, ra));
                }
                if (alphaTest) {
                    const __m512i mixed =
                        _mm512_mask_blend_epi32(0xAAAA, _mm512_srli_epi64(currentLo, 48),
                                                _mm512_slli_epi64(_mm512_srli_epi64(currentHi, 48), 32));
                    // Exchanges the middle two lanes in each 128-bit part, turning the order 0, 2,
                    // 1, 3 left by the unpacks back into pixel order.
                    const __m512i alpha = _mm512_shuffle_epi32(mixed, _MM_PERM_DBCA);
                    mask = static_cast<__mmask16>(mask & passes16(alphaCompare, alpha, alphaRef));
                }
                if (mask != 0) {
                    __m512i out = _mm512_packus_epi16(currentLo, currentHi);
                    if constexpr (Blend) {
                        // Opaque on every drawn pixel: the blend gives the source
                        // (its factors are 255 and 0), so the target is not read.
                        if (_mm512_mask_cmplt_epu32_mask(mask, out, opaque) != 0) {
                            // Reached when a drawn pixel's packed value is below 0xFF000000; read
                            // as an unsigned number that means an alpha under 255.
                            __m512i dest = _mm512_maskz_loadu_epi32(mask, at);
                            if (!targetAlpha) dest = _mm512_or_si512(dest, opaque);
                            out = _mm512_packus_epi16(blendHalf16(currentLo, _mm512_unpacklo_epi8(dest, zero)),
                                                      blendHalf16(currentHi, _mm512_unpackhi_epi8(dest, zero)));
                        }
                    }
                    if (!targetAlpha) out = _mm512_and_si512(out, colourBits);
                    _mm512_mask_storeu_epi32(at, mask, out);
                    if constexpr (Depth) {
                        // Written under the mask that survived both tests, so pixels the alpha
                        // test dropped do not change the depth.
                        if (zWrite) _mm512_mask_storeu_epi32(zAt, mask, z);
                    }
                }
            }
            // Most rows of a tile's triangles are one group: the last needs no step.
            if (last - x < kWideLanes) break;
            at += kWideLanes;
            if constexpr (Depth) zAt += kWideLanes;
            // Each weight half has its own remainder vector but shares the step with the other
            // half, as all lanes move by sixteen columns.
            advance16(k1lo, rem1lo, step1q, step1r, area);
            advance16(k1hi, rem1hi, step1q, step1r, area);
            advance16(k2lo, rem2lo, step2q, step2r, area);
            advance16(k2hi, rem2hi, step2q, step2r, area);
        }
    }
}

/// The tail of fillRows16 over samples taken before: no texel addressing,
/// one depth, the colour's weights read where it varies.
template <bool Blend, bool Depth, int Shade>
QEL_AVX512 void fillSampled16(const SampledFill& f) {
    const __m512i zero = _mm512_setzero_si512();
    NarrowPlane16 colour[4];
    if constexpr (Shade == kShaded) {
        for (int i = 0; i < 4; ++i) {
            colour[i] = {_mm512_set1_epi32(static_cast<std::int32_t>(f.colour[i].base)),
                         _mm512_set1_epi32(f.colour[i].d1), _mm512_set1_epi32(f.colour[i].d2)};
        }
    }
    const __m512i diffuse = _mm512_set1_epi64(static_cast<long long>(
        (static_cast<std::uint64_t>(((f.diffuse >> 16) & 0xFF) | ((f.diffuse >> 24) << 16)) << 32) |
        ((f.diffuse & 0xFF) | (((f.diffuse >> 8) & 0xFF) << 16))));
    const __m512i flatZ = _mm512_set1_epi32(static_cast<std::int32_t>(f.z));
    const Comparison16 alphaCompare = comparison16Of(f.alphaFunc), depthCompare = comparison16Of(f.zFunc);
    const bool alphaTest = f.alphaFunc != kCmpAlways;
    const bool targetAlpha = f.targetAlpha, zWrite = f.zWrite;
    const __m512i alphaRef = _mm512_set1_epi32(static_cast<std::int32_t>(f.alphaRef < 256 ? f.alphaRef : 256));
    const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512i colourBits = _mm512_set1_epi32(0x00FFFFFF);
    // The alpha test's answer for an opaque pixel is the same in all lanes, so it is found once
    // before the rows. Without an alpha test the function is kCmpAlways and this is true.
    const bool opaquePasses = passes16(alphaCompare, _mm512_set1_epi32(255), alphaRef) != 0;
    for (std::int64_t y = f.y0; y <= f.y1; ++y) {
        const std::int32_t* run = f.rows + 3 * (y - f.originY);
        const std::int64_t runFirst = f.originX + run[0];
        const std::int64_t first = std::max(runFirst, f.x0), last = std::min(f.originX + run[1], f.x1);
        if (first > last) continue;
        // Skipping the clipped part keeps samples, weights and pixels aligned, just as in
        // fillSampled8.
        const std::int64_t start = run[2] + (first - runFirst);
        const int* from = reinterpret_cast<const int*>(f.samples + start);
        const int* k1At = Shade == kShaded ? f.k1 + start : nullptr;
        const int* k2At = Shade == kShaded ? f.k2 + start : nullptr;
        int* at = reinterpret_cast<int*>(f.target + static_cast<std::size_t>(y) * f.targetPitch +
                                         static_cast<std::size_t>(first) * 4);
        // Rows lie a pitch apart, too far for the processor's own fetching:
        // ask now for the target two rows down, which blending there reads.
        const std::uintptr_t ahead =
            reinterpret_cast<std::uintptr_t>(at) + 2 * static_cast<std::uintptr_t>(f.targetPitch);
        // The address is computed as an integer because two rows further down may lie outside the
        // target; a prefetch of such an address does not fault. The second argument announces a
        // write.
        __builtin_prefetch(reinterpret_cast<const void*>(ahead), 1);
        // The row's last pixel can lie on a different cache line from its first, so both ends are
        // asked for.
        __builtin_prefetch(reinterpret_cast<const void*>(ahead + static_cast<std::uintptr_t>(4 * (last - first))), 1);
        // The samples run on from row to row: ask for the lines a few rows on.
        const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(from) + 256;
        // 256 bytes are 64 samples ahead, and the second request takes the cache line after that
        // one.
        __builtin_prefetch(reinterpret_cast<const void*>(next));
        __builtin_prefetch(reinterpret_cast<const void*>(next + 64));
        int* zAt = Depth ? reinterpret_cast<int*>(f.depth + static_cast<std::size_t>(y) * f.depthPitch +
                                                  static_cast<std::size_t>(first) * 4)
                         : nullptr;
        for (std::int64_t x = first; x <= last; x += kWideLanes) {
            const std::int64_t left = last - x + 1;
            __mmask16 mask =
                left >= kWideLanes ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1);
            if constexpr (Depth) {
                const __m512i stored = _mm512_and_si512(_mm512_maskz_loadu_epi32(mask, zAt), colourBits);
                mask = static_cast<__mmask16>(mask & passes16(depthCompare, flatZ, stored));
            }
            if (mask != 0) {
                const __m512i texels = _mm512_maskz_loadu_epi32(mask, from);
                __m512i currentLo = _mm512_unpacklo_epi8(texels, zero), currentHi = _mm512_unpackhi_epi8(texels, zero);
                __m512i out = texels;
                if constexpr (Shade == kFlat) {
                    currentLo = mul8x32(currentLo, diffuse);
                    currentHi = mul8x32(currentHi, diffuse);
                    out = _mm512_packus_epi16(currentLo, currentHi);
                } else if constexpr (Shade == kShaded) {
                    const __m512i k1 = _mm512_maskz_loadu_epi32(mask, k1At), k2 = _mm512_maskz_loadu_epi32(mask, k2At);
                    const __m512i bg =
                        _mm512_or_si512(value16(colour[0], k1, k2), _mm512_slli_epi32(value16(colour[1], k1, k2), 16));
                    const __m512i ra =
                        _mm512_or_si512(value16(colour[2], k1, k2), _mm512_slli_epi32(value16(colour[3], k1, k2), 16));
                    currentLo = mul8x32(currentLo, _mm512_unpacklo_epi32(bg, ra));
                    currentHi = mul8x32(currentHi, _mm512_unpackhi_epi32(bg, ra));
                    out = _mm512_packus_epi16(currentLo, currentHi);
                }
                // Most of a tile is opaque: there the alpha test answers as it
                // does for 255 and the blend gives the source.
                const __mmask16 translucent =
                    Blend || alphaTest ? _mm512_mask_cmplt_epu32_mask(mask, out, opaque) : mask;
                // All drawn pixels are opaque, so one answer covers the group: it is kept whole or
                // dropped whole. With neither blend nor alpha test translucent equals the non-zero
                // mask, and this branch is not taken.
                if (translucent == 0) {
                    if (!opaquePasses) mask = 0;
                } else if (alphaTest) {
                    // A group with any translucent pixel is tested lane by lane, opaque lanes
                    // included.
                    mask = static_cast<__mmask16>(mask & passes16(alphaCompare, _mm512_srli_epi32(out, 24), alphaRef));
                }
                if (mask != 0) {
                    if constexpr (Blend) {
                        // Looked at again after the alpha test, which may have removed the
                        // translucent pixels; if just opaque ones remain, the target need not be
                        // read.
                        if ((translucent & mask) != 0) {
                            __m512i dest = _mm512_maskz_loadu_epi32(mask, at);
                            if (!targetAlpha) dest = _mm512_or_si512(dest, opaque);
                            out = _mm512_packus_epi16(blendHalf16(currentLo, _mm512_unpacklo_epi8(dest, zero)),
                                                      blendHalf16(currentHi, _mm512_unpackhi_epi8(dest, zero)));
                        }
                    }
                    if (!targetAlpha) out = _mm512_and_si512(out, colourBits);
                    _mm512_mask_storeu_epi32(at, mask, out);
                    if constexpr (Depth) {
                        if (zWrite) _mm512_mask_storeu_epi32(zAt, mask, flatZ);
                    }
                }
            }
            // Ends the row before the steps, which the next row would overwrite anyway by setting
            // the pointers afresh.
            if (last - x < kWideLanes) break;
            at += kWideLanes;
            from += kWideLanes;
            if constexpr (Depth) zAt += kWideLanes;
            if constexpr (Shade == kShaded) {
                k1At += kWideLanes;
                k2At += kWideLanes;
            }
        }
    }
}

// Turns the run-time shade and vector width into template arguments. It is built without a vector
// target of its own, so AVX-512 code is entered only when sixteen is set.
template <bool Blend, bool Depth>
void fillSampledFor(const SampledFill& f, bool sixteen) {
    // White leaves the texel as it is: mul8 by 255 is the identity.
    const int shade = f.shaded ? kShaded : f.diffuse == 0xFFFFFFFFu ? kWhite : kFlat;
    // sixteen comes from fillSampled and already includes the processor check, so it is not
    // repeated here.
    if (sixteen) {
        if (shade == kShaded) return fillSampled16<Blend, Depth, kShaded>(f);
        return shade == kWhite ? fillSampled16<Blend, Depth, kWhite>(f) : fillSampled16<Blend, Depth, kFlat>(f);
    }
    if (shade == kShaded) return fillSampled8<Blend, Depth, kShaded>(f);
    shade == kWhite ? fillSampled8<Blend, Depth, kWhite>(f) : fillSampled8<Blend, Depth, kFlat>(f);
}

// A null depth pointer selects the instance without depth test and depth store; the other instance
// reads the pointer without checking it.
template <bool Linear>
void fill16For(const Fill& f) {
    const bool depth = f.depth != nullptr;
    if (f.blend) return depth ? fillRows16<Linear, true, true>(f) : fillRows16<Linear, true, false>(f);
    return depth ? fillRows16<Linear, false, true>(f) : fillRows16<Linear, false, false>(f);
}

// The same choice as fill16For for the eight-pixel loops; the two must map the flags alike.
template <bool Linear>
void fillFor(const Fill& f) {
    const bool depth = f.depth != nullptr;
    if (f.blend) return depth ? fillRows<Linear, true, true>(f) : fillRows<Linear, true, false>(f);
    return depth ? fillRows<Linear, false, true>(f) : fillRows<Linear, false, false>(f);
}

// Switch for the sixteen-pixel loops, shared by fill and fillSampled and read at the start of each
// call, so a change takes effect with the next triangle. It can only turn the wider loops off:
// both readers also require widestAvailable().
bool widest = true;

}  // namespace

// The processor is asked once, on the first call, and the answer is kept in a static; later calls
// cost no more than reading it.
bool available() {
    static const bool supported = [] {
        // Fills in the data that __builtin_cpu_supports reads, which matters if this runs before
        // the program's constructors have.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return supported;
}

// Independent of the widest switch: it reports what the processor can do, not what is in use.
bool widestAvailable() {
    static const bool supported = [] {
        __builtin_cpu_init();
        // Both are needed, since a processor may have avx512f without the 16-bit operations of
        // avx512bw.
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
    }();
    return supported;
}

void setWidest(bool on) { widest = on; }

// Draws a shape from samples taken earlier. The samples, and the weights when shaded is set, must
// stay valid for the call; filter and wrapping play no part, as they are already contained in the
// samples.
void fillSampled(const SampledFill& f) {
    const bool depth = f.depth != nullptr, sixteen = widest && widestAvailable();
    if (f.blend) return depth ? fillSampledFor<true, true>(f, sixteen) : fillSampledFor<true, false>(f, sixteen);
    depth ? fillSampledFor<false, true>(f, sixteen) : fillSampledFor<false, false>(f, sixteen);
}

// Draws one triangle from its set-up description. Filtering is decided here, blend and depth one
// level down, which together select one of eight instances for the chosen width.
void fill(const Fill& f) {
    if (widest && widestAvailable()) return f.linear ? fill16For<true>(f) : fill16For<false>(f);
    f.linear ? fillFor<true>(f) : fillFor<false>(f);
}

}  // namespace platform::gfx3d::raster::wide

#undef QEL_AVX2
#undef QEL_AVX2_INLINE
#undef QEL_AVX512
#undef QEL_AVX512_INLINE

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
