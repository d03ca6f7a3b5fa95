#pragma once
// The lane arithmetic of the AVX-512 ImageZAR runs, shared by both AVX-512
// paths: it needs F, BW and VL only (but for ByteTable16, the VBMI lookup),
// so code compiled with or without the byte permutes inlines it.

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/image/ImageZAR.h"

#define QEL_LANES512 __attribute__((target("avx512f,avx512bw,avx512vl")))
// Only for the byte-permute lookup below, called on the VBMI path alone.
#define QEL_LANES512_VBMI __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

namespace zarlanes512 {

template <std::uint32_t Mask>
QEL_LANES512 inline __m512i masked(__m512i v) {
    return _mm512_and_si512(v, _mm512_set1_epi32(static_cast<int>(Mask)));
}

/// ((c & M) * s) >> 16; a channel in bits 16-23 is its byte * s (see the scalar loop).
template <std::uint32_t M>
QEL_LANES512 inline __m512i shadedChannelLanes(__m512i c, __m512i s) {
    if constexpr (M == 0xFF0000u) {
        return _mm512_mullo_epi32(_mm512_and_si512(_mm512_srli_epi32(c, 16), _mm512_set1_epi32(0xFF)), s);
    } else {
        return _mm512_srli_epi32(_mm512_mullo_epi32(masked<M>(c), s), 16);
    }
}

/// (((d & M) * (255 - w) + c * w) >> 8) & M.
template <std::uint32_t M>
QEL_LANES512 inline __m512i blendChannelLanes(__m512i d, __m512i c, __m512i w, __m512i inverse) {
    const __m512i sum = _mm512_add_epi32(_mm512_mullo_epi32(masked<M>(d), inverse), _mm512_mullo_epi32(c, w));
    return masked<M>(_mm512_srli_epi32(sum, 8));
}

/// A table the 32-bit runs gather from.
struct Table32 {
    const std::uint8_t* table;
    explicit Table32(const std::uint8_t* t) : table(t) {}
};

/// The weights of an unshaded 16-bit blend (w at most 255 in each lane) as
/// byte pairs for blendFields16: w in the low byte, 255 - w in the high one.
QEL_LANES512 inline __m512i blendWeights16(__m512i w) {
    return _mm512_or_si512(w, _mm512_slli_epi16(_mm512_sub_epi16(_mm512_set1_epi16(255), w), 8));
}

/// Field M of c and of d as the low and high byte of each 16-bit lane.
template <std::uint32_t M>
QEL_LANES512 inline __m512i fieldPair16(__m512i c, __m512i d) {
    constexpr int kShift = std::countr_zero(M);
    constexpr std::uint32_t kField = M >> kShift;
    const __m512i low = kShift == 0 ? c : _mm512_srli_epi16(c, kShift);
    __m512i high = d;
    if constexpr (kShift < 8) high = _mm512_slli_epi16(d, 8 - kShift);
    if constexpr (kShift > 8) high = _mm512_srli_epi16(d, kShift - 8);
    const __m512i pair = _mm512_mask_blend_epi8(static_cast<__mmask64>(0xAAAAAAAAAAAAAAAAull), low, high);
    return _mm512_and_si512(pair, _mm512_set1_epi16(static_cast<short>(kField | kField << 8)));
}

/// (sum >> 8) back in field M, sum being at most 255 times the field's largest value.
template <std::uint32_t M>
QEL_LANES512 inline __m512i fieldOfSum16(__m512i sum) {
    constexpr int kShift = std::countr_zero(M);
    __m512i v = sum;
    if constexpr (kShift < 8) v = _mm512_srli_epi16(sum, 8 - kShift);
    if constexpr (kShift > 8) v = _mm512_slli_epi16(sum, kShift - 8);
    return _mm512_and_si512(v, _mm512_set1_epi16(static_cast<short>(M)));
}

/// The unshaded blend of 32 16-bit pixels. With D and C a field's values,
/// ((d & M) * (255 - w) + (c & M) * w) >> 8 & M is ((D * (255 - w) + C * w)
/// >> 8) in the field; with both fields as a byte pair, one unsigned-by-signed
/// byte multiply-add gives that sum, at most 255 * 63, so it never saturates.
template <std::uint32_t R, std::uint32_t G, std::uint32_t B>
QEL_LANES512 inline __m512i blendFields16(__m512i d, __m512i c, __m512i weights) {
    const __m512i r = fieldOfSum16<R>(_mm512_maddubs_epi16(weights, fieldPair16<R>(c, d)));
    const __m512i g = fieldOfSum16<G>(_mm512_maddubs_epi16(weights, fieldPair16<G>(c, d)));
    const __m512i b = fieldOfSum16<B>(_mm512_maddubs_epi16(weights, fieldPair16<B>(c, d)));
    return _mm512_or_si512(_mm512_or_si512(r, g), b);
}

/// The unshaded blend of sixteen 32-bit pixels: every channel is a byte, so
/// the even and the odd bytes each blend in 16-bit lanes; the fourth byte becomes 0.
QEL_LANES512 inline __m512i blendBytes32(__m512i d, __m512i c, __m512i w) {
    const __m512i w16 = _mm512_or_si512(w, _mm512_slli_epi32(w, 16));
    const __m512i inverse = _mm512_sub_epi16(_mm512_set1_epi16(255), w16);
    const __m512i low = _mm512_set1_epi16(0xFF);
    const __m512i even = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(d, low), inverse),
                                          _mm512_mullo_epi16(_mm512_and_si512(c, low), w16));
    const __m512i odd = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_srli_epi16(d, 8), inverse),
                                         _mm512_mullo_epi16(_mm512_srli_epi16(c, 8), w16));
    const __m512i bytes = _mm512_or_si512(_mm512_srli_epi16(even, 8), _mm512_andnot_si512(low, odd));
    return _mm512_and_si512(bytes, _mm512_set1_epi32(0x00FFFFFF));
}

/// A shaded opaque channel in 16-bit lanes: (((c & M) * s) >> 16) & M, and
/// for M in bits 16-23 its byte * s masked; the factor s never exceeds 65280
/// (it lies between two corner values * 256), so both are the high half of a
/// 16-bit product.
template <std::uint32_t M>
QEL_LANES512 inline __m512i shadeField16(__m512i c, __m512i s) {
    const __m512i field = _mm512_set1_epi16(static_cast<short>(M));
    return _mm512_and_si512(_mm512_mulhi_epu16(_mm512_and_si512(c, field), s), field);
}

/// The factors of the channels in bits 0-7 (low words) and 16-23 (high
/// words) of sixteen 32-bit pixels, and of the one in bits 8-15.
template <std::uint32_t R, std::uint32_t B>
QEL_LANES512 inline __m512i lowHighFactors(__m512i sR, __m512i sB) {
    const __m512i low = R == 0xFFu ? sR : sB;
    const __m512i high = R == 0xFFu ? sB : sR;
    return _mm512_or_si512(low, _mm512_slli_epi32(high, 16));
}

/// A shaded opaque 32-bit pixel: the channels in bits 0-7 and 16-23 take the
/// high halves of their bytes' 16-bit products, the one in bits 8-15 too.
QEL_LANES512 inline __m512i shadeBytes32(__m512i c, __m512i lowHigh, __m512i middle) {
    const __m512i outer = _mm512_mulhi_epu16(_mm512_and_si512(c, _mm512_set1_epi32(0x00FF00FF)), lowHigh);
    const __m512i inner = _mm512_mulhi_epu16(_mm512_and_si512(c, _mm512_set1_epi32(0x0000FF00)), middle);
    return _mm512_or_si512(outer, _mm512_and_si512(inner, _mm512_set1_epi32(0x0000FF00)));
}

/// A shaded channel's value in 16-bit lanes, not masked: ((c & M) * s) >> 16
/// is the high half of the 16-bit product (s fits 16 bits, see shadeField16).
template <std::uint32_t M>
QEL_LANES512 inline __m512i shadedValue16(__m512i c, __m512i s) {
    return _mm512_mulhi_epu16(_mm512_and_si512(c, _mm512_set1_epi16(static_cast<short>(M))), s);
}

/// The blend of a shaded channel value v (below M, not masked) in 16-bit
/// lanes. With D the field of d and v = V * 2^k + low (k the field's shift),
/// ((d & M) * (255 - w) + v * w) >> 8 & M is ((D * (255 - w) + V * w +
/// ((low * w) >> k)) >> 8) in the field: the low bits only add their carry,
/// which is the high half of (low << (16 - k)) * w. The sum stays below 65536.
template <std::uint32_t M>
QEL_LANES512 inline __m512i blendShadedField16(__m512i d, __m512i v, __m512i w, __m512i inverse) {
    constexpr int kShift = std::countr_zero(M);
    const __m512i field = _mm512_set1_epi16(static_cast<short>(M >> kShift));
    const __m512i dv = _mm512_and_si512(_mm512_srli_epi16(d, kShift), field);
    __m512i sum =
        _mm512_add_epi16(_mm512_mullo_epi16(dv, inverse), _mm512_mullo_epi16(_mm512_srli_epi16(v, kShift), w));
    if constexpr (kShift > 0) {
        const __m512i low = _mm512_and_si512(v, _mm512_set1_epi16(static_cast<short>((1u << kShift) - 1)));
        sum = _mm512_add_epi16(sum, _mm512_mulhi_epu16(_mm512_slli_epi16(low, 16 - kShift), w));
    }
    return _mm512_and_si512(_mm512_slli_epi16(_mm512_srli_epi16(sum, 8), kShift),
                            _mm512_set1_epi16(static_cast<short>(M)));
}

/// The 16-bit table entries of 32 indices (zero-extended to words) by word
/// permutes: a register pair holds 64 entries, bits 6 and 7 choose the pair.
struct WordTable16 {
    __m512i t0, t1, t2, t3, t4, t5, t6, t7;

    QEL_LANES512 explicit WordTable16(const std::uint8_t* table)
        : t0(_mm512_loadu_si512(table)),
          t1(_mm512_loadu_si512(table + 64)),
          t2(_mm512_loadu_si512(table + 128)),
          t3(_mm512_loadu_si512(table + 192)),
          t4(_mm512_loadu_si512(table + 256)),
          t5(_mm512_loadu_si512(table + 320)),
          t6(_mm512_loadu_si512(table + 384)),
          t7(_mm512_loadu_si512(table + 448)) {}

    QEL_LANES512 __m512i lookup(__m512i e) const {
        const __m512i r0 = _mm512_permutex2var_epi16(t0, e, t1);
        const __m512i r1 = _mm512_permutex2var_epi16(t2, e, t3);
        const __m512i r2 = _mm512_permutex2var_epi16(t4, e, t5);
        const __m512i r3 = _mm512_permutex2var_epi16(t6, e, t7);
        return choose(e, r0, r1, r2, r3);
    }

    /// The entry of each index from the four pairs' results, by its bits 6 and 7.
    QEL_LANES512 static __m512i choose(__m512i e, __m512i r0, __m512i r1, __m512i r2, __m512i r3) {
        const __mmask32 m6 = _mm512_test_epi16_mask(e, _mm512_set1_epi16(0x40));
        const __mmask32 m7 = _mm512_test_epi16_mask(e, _mm512_set1_epi16(0x80));
        return _mm512_mask_blend_epi16(m7, _mm512_mask_blend_epi16(m6, r0, r1), _mm512_mask_blend_epi16(m6, r2, r3));
    }
};

/// The same table by byte permutes (VBMI), in the same registers: a permute
/// uses the low 7 bits of each byte, so word k of the offsets holds 2m and
/// 2m + 1 for m = e mod 64 (no carry between the bytes).
struct ByteTable16 {
    WordTable16 words;

    QEL_LANES512_VBMI explicit ByteTable16(const std::uint8_t* table) : words(table) {}

    QEL_LANES512_VBMI __m512i lookup(__m512i e) const {
        const __m512i m = _mm512_and_si512(e, _mm512_set1_epi16(0x3F));
        const __m512i offsets = _mm512_add_epi16(_mm512_mullo_epi16(m, _mm512_set1_epi16(514)), _mm512_set1_epi16(256));
        const __m512i r0 = _mm512_permutex2var_epi8(words.t0, offsets, words.t1);
        const __m512i r1 = _mm512_permutex2var_epi8(words.t2, offsets, words.t3);
        const __m512i r2 = _mm512_permutex2var_epi8(words.t4, offsets, words.t5);
        const __m512i r3 = _mm512_permutex2var_epi8(words.t6, offsets, words.t7);
        return WordTable16::choose(e, r0, r1, r2, r3);
    }
};

/// Gathers the indices of a row's successive opaque runs into spans of at
/// most Span pixels and hands each to drawSpan(count, dst, at), at counting
/// pixels from the cursor's start; the cursor is left at the first run that
/// is not opaque, or at the row's end. indices holds Span + 64 bytes.
template <std::int32_t Span, std::size_t PixelBytes, class Cursor, class DrawSpan>
QEL_LANES512 inline void drawOpaqueSpans(Cursor& cursor, std::uint8_t* indices, const DrawSpan& drawSpan) {
    const std::uint8_t* p = cursor.p;
    std::uint8_t* dst = cursor.dst;
    std::int32_t n = cursor.n;
    std::int32_t left = cursor.left;
    std::uint8_t kind = cursor.kind;
    std::uint32_t at = 0;
    for (bool full = true; full;) {
        full = false;
        std::int32_t count = 0;
        for (;;) {
            const std::int32_t take = std::min(n, left);
            if (count + take > Span) {
                full = true;
                break;
            }
            // A run holds at most 63 pixels (six bits of its control byte),
            // so one masked load takes it; masked-off bytes are not read.
            _mm512_storeu_si512(indices + count, _mm512_maskz_loadu_epi8((__mmask64{1} << take) - 1, p));
            count += take;
            p += take;
            left -= take;
            if (left == 0) break;
            const std::uint8_t control = *p++;
            kind = control & 3;
            n = control >> 2;
            if (kind != static_cast<std::uint8_t>(ZarRunKind::Opaque)) break;
        }
        drawSpan(count, dst, at);
        dst += PixelBytes * static_cast<std::size_t>(count);
        at += static_cast<std::uint32_t>(count);
    }
    cursor = {p, dst, n, left, kind};
}

}  // namespace zarlanes512
