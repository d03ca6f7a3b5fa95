// The ImageZAR runs compiled for AVX-512 F, BW and VL without the byte
// permutes: the VBMI path's runs and 16-bit opaque rows (ZarVectorRun512.h),
// whose byte permutes are the 16-bit lookups; here a word permute reaches 64
// entries of a register pair, so four of them and a choice by bits 6 and 7
// of the index give each entry, and unshaded blends look up whole entries
// where the VBMI path looks up each field.

#include "engine/image/ZarVectorAvx512Bw.h"

// GCC 12 reports the intrinsics' deliberately undefined pass-through
// operands as maybe uninitialized once they are inlined at -O2.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "engine/image/ImageZAR.h"
#include "engine/image/VectorLaneMasks.h"
#include "engine/image/ZarVectorAvx2.h"
#include "engine/image/ZarVectorCopy.h"
#include "engine/image/ZarVectorLanes512.h"

// Named: the module is compiled in unity batches beside the VBMI runs.
namespace zaravx512bw {

using namespace zarlanes512;

/// The 16-bit lookup of the runs: word permutes.
using Table16 = WordTable16;

/// The unshaded blend of 32 16-bit pixels, the entries looked up whole. On
/// this path the fields are the AVX2 padded table (see
/// zarVectorFieldTables), whose first 512 bytes are the table.
template <std::uint32_t R, std::uint32_t G, std::uint32_t B>
struct FieldBlend16 {
    Table16 table;

    QEL_LANES512 explicit FieldBlend16(const std::uint8_t* fields) : table(fields) {}

    QEL_LANES512 __m512i blend(__m512i indices, __m512i d, __m512i weights) const {
        return blendFields16<R, G, B>(d, table.lookup(indices), weights);
    }
};

#define QEL_RUN512 QEL_LANES512
#include "engine/image/ZarVectorRun512.h"
#undef QEL_RUN512

/// The 32-bit table in sixteen registers: a dword permute reaches 32
/// entries of a register pair, and bits 5, 6 and 7 of the index choose the pair.
struct Table32Permute {
    // Named registers: an array of them tends to live in memory.
    __m512i t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13, t14, t15;

    QEL_LANES512 explicit Table32Permute(const std::uint8_t* table)
        : t0(_mm512_loadu_si512(table)),
          t1(_mm512_loadu_si512(table + 64)),
          t2(_mm512_loadu_si512(table + 128)),
          t3(_mm512_loadu_si512(table + 192)),
          t4(_mm512_loadu_si512(table + 256)),
          t5(_mm512_loadu_si512(table + 320)),
          t6(_mm512_loadu_si512(table + 384)),
          t7(_mm512_loadu_si512(table + 448)),
          t8(_mm512_loadu_si512(table + 512)),
          t9(_mm512_loadu_si512(table + 576)),
          t10(_mm512_loadu_si512(table + 640)),
          t11(_mm512_loadu_si512(table + 704)),
          t12(_mm512_loadu_si512(table + 768)),
          t13(_mm512_loadu_si512(table + 832)),
          t14(_mm512_loadu_si512(table + 896)),
          t15(_mm512_loadu_si512(table + 960)) {}

    /// The entries of sixteen indices (zero-extended to dwords).
    QEL_LANES512 __m512i lookup(__m512i e) const {
        const __mmask16 m5 = _mm512_test_epi32_mask(e, _mm512_set1_epi32(0x20));
        const __mmask16 m6 = _mm512_test_epi32_mask(e, _mm512_set1_epi32(0x40));
        const __mmask16 m7 = _mm512_test_epi32_mask(e, _mm512_set1_epi32(0x80));
        const __m512i q0 =
            _mm512_mask_blend_epi32(m5, _mm512_permutex2var_epi32(t0, e, t1), _mm512_permutex2var_epi32(t2, e, t3));
        const __m512i q1 =
            _mm512_mask_blend_epi32(m5, _mm512_permutex2var_epi32(t4, e, t5), _mm512_permutex2var_epi32(t6, e, t7));
        const __m512i q2 =
            _mm512_mask_blend_epi32(m5, _mm512_permutex2var_epi32(t8, e, t9), _mm512_permutex2var_epi32(t10, e, t11));
        const __m512i q3 =
            _mm512_mask_blend_epi32(m5, _mm512_permutex2var_epi32(t12, e, t13), _mm512_permutex2var_epi32(t14, e, t15));
        return _mm512_mask_blend_epi32(m7, _mm512_mask_blend_epi32(m6, q0, q1), _mm512_mask_blend_epi32(m6, q2, q3));
    }
};

/// Shorter spans gather their colours (blends: in the AVX2 steps): loading the table costs more.
constexpr std::int32_t kShortestPermuteSpan = 48;

/// Opaque 32-bit runs a row at a time, as the VBMI path's rows: the
/// neighbouring runs' indices packed into one span, its pixels in whole
/// unmasked 16-pixel steps, the last one overlapping the step before it
/// (its destination read before that step writes). Colours come from dword
/// permutes: the gathers of the AVX2 rows cost several times more.
template <std::uint32_t R, std::uint32_t B, bool Shaded>
QEL_LANES512 void opaqueRow32(const ZarVectorRun& run, ZarRowCursor& cursor) {
    const std::uint8_t* const colours = run.table;
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i w = _mm512_set1_epi32(static_cast<int>(run.opacity));
    // Factors as 16-bit words (see shadeBytes32): the channels in bits 0-7
    // and 16-23 paired in one vector, the one in bits 8-15 in the other.
    constexpr int kLow = R == 0xFFu ? 0 : 2;
    constexpr int kHigh = 2 - kLow;
    const auto packed = [&](std::uint32_t low, std::uint32_t high)
                            QEL_LANES512 { return _mm512_set1_epi32(static_cast<int>((low & 0xFFFFu) | high << 16)); };
    // Copied out: the stores to the destination might otherwise alias them.
    const std::uint32_t shades[3] = {static_cast<std::uint32_t>(run.shade[0]), static_cast<std::uint32_t>(run.shade[1]),
                                     static_cast<std::uint32_t>(run.shade[2])};
    const std::uint32_t steps[3] = {static_cast<std::uint32_t>(run.step[0]), static_cast<std::uint32_t>(run.step[1]),
                                    static_cast<std::uint32_t>(run.step[2])};
    const __m512i lanePairs = _mm512_or_si512(lanes, _mm512_slli_epi32(lanes, 16));
    const __m512i outerSteps = _mm512_mullo_epi16(packed(steps[kLow], steps[kHigh]), lanePairs);
    const __m512i middleSteps = _mm512_mullo_epi16(packed(steps[1], steps[1]), lanePairs);
    // The factor at a pixel is shade + step * at, wrapped to 16 bits as in the 16-bit rows.
    const auto start = [&](int k, std::uint32_t at) { return shades[k] + steps[k] * at; };
    struct Factors {
        __m512i outer, middle;
    };
    const auto factorsAt = [&](std::uint32_t at) QEL_LANES512 {
        return Factors{_mm512_add_epi16(packed(start(kLow, at), start(kHigh, at)), outerSteps),
                       _mm512_add_epi16(packed(start(1, at), start(1, at)), middleSteps)};
    };
    const __m512i outerSixteen = packed(16 * steps[kLow], 16 * steps[kHigh]);
    const __m512i middleSixteen = packed(16 * steps[1], 16 * steps[1]);
    const auto sixteenOn = [&](const Factors& f) QEL_LANES512 {
        return Factors{_mm512_add_epi16(f.outer, outerSixteen), _mm512_add_epi16(f.middle, middleSixteen)};
    };
    // lookup takes sixteen indices (zero-extended to dwords) to their colours.
    const auto pixels = [&](const auto& lookup, const std::uint8_t* indices, __m512i d, const Factors& f) QEL_LANES512 {
        const __m512i c = lookup(_mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices))));
        if constexpr (Shaded) {
            (void)d;
            return shadeBytes32(c, f.outer, f.middle);
        } else {
            (void)f;
            return blendBytes32(d, c, w);
        }
    };
    const auto destinationAt = [&](const std::uint8_t* dst)
                                   QEL_LANES512 { return Shaded ? _mm512_setzero_si512() : _mm512_loadu_si512(dst); };

    constexpr std::int32_t kSpan = 512;
    // 64 bytes past the span for the lookups that reach beyond its end.
    alignas(64) std::uint8_t indices[kSpan + 64];
    const auto drawSpanWith = [&](const auto& lookup, std::int32_t count, std::uint8_t* dst,
                                  std::uint32_t at) QEL_LANES512 {
        if (count < 16) {
            const __mmask16 mask = vectorlanes::firstLanes16(count);
            const __m512i d = Shaded ? _mm512_setzero_si512() : _mm512_maskz_loadu_epi32(mask, dst);
            _mm512_mask_storeu_epi32(dst, mask, pixels(lookup, indices, d, factorsAt(at)));
            return;
        }
        const std::int32_t last = count - 16;
        const bool overlaps = count % 16 != 0;
        __m512i lastOut = _mm512_setzero_si512();
        if (overlaps) {
            lastOut = pixels(lookup, indices + last, destinationAt(dst + 4 * last),
                             factorsAt(at + static_cast<std::uint32_t>(last)));
        }
        Factors f = factorsAt(at);
        for (std::int32_t x = 0; x + 16 <= count; x += 16) {
            _mm512_storeu_si512(dst + 4 * x, pixels(lookup, indices + x, destinationAt(dst + 4 * x), f));
            f = sixteenOn(f);
        }
        if (overlaps) _mm512_storeu_si512(dst + 4 * last, lastOut);
    };
    const auto drawSpan = [&](std::int32_t count, std::uint8_t* dst, std::uint32_t at) QEL_LANES512 {
        if (count == 0) return;
        // Lanes past the span are looked up and dropped; they read zeros.
        _mm512_storeu_si512(indices + count, _mm512_setzero_si512());
        if (count < kShortestPermuteSpan) {
            // Eight-pixel steps overlap less of a short span, and the gathers cost per pixel.
            if constexpr (!Shaded) return zarAvx2BlendOpaqueSpan32(run, indices, dst, count);
            drawSpanWith([&](__m512i e) QEL_LANES512 { return _mm512_i32gather_epi32(e, colours, 4); }, count, dst, at);
            return;
        }
        const Table32Permute table(colours);
        drawSpanWith([&](__m512i e) QEL_LANES512 { return table.lookup(e); }, count, dst, at);
    };

    zarlanes512::drawOpaqueSpans<kSpan, 4>(cursor, indices, drawSpan);
}

}  // namespace zaravx512bw

namespace {

/// Unshaded blends and unblended shades; a shaded blend keeps the run function.
template <std::uint32_t R, std::uint32_t B>
ZarVectorRowFunction rows32(ZarVectorKind kind, bool shaded) {
    if (kind == ZarVectorKind::OpaqueBlend && !shaded) return zaravx512bw::opaqueRow32<R, B, false>;
    if (kind == ZarVectorKind::OpaqueShade && shaded) return zaravx512bw::opaqueRow32<R, B, true>;
    return nullptr;
}

}  // namespace

ZarVectorRunFunction zarAvx512BwRunFunction(ZarVectorFormat format, ZarVectorKind kind, bool shaded) {
    return zaravx512bw::runFunctionOf(format, kind, shaded);
}

ZarVectorRowFunction zarAvx512BwOpaqueRowFunction(ZarVectorFormat format, ZarVectorKind kind, bool shaded) {
    switch (format) {
        case ZarVectorFormat::Rgb565:
            return zaravx512bw::opaqueRowOf<0xF800, 0x07E0, 0x001F>(kind, shaded);
        case ZarVectorFormat::Rgb555:
            return zaravx512bw::opaqueRowOf<0x7C00, 0x03E0, 0x001F>(kind, shaded);
        case ZarVectorFormat::Rgb32:
            return rows32<0xFF0000, 0x0000FF>(kind, shaded);
        case ZarVectorFormat::Bgr32:
            return rows32<0x0000FF, 0xFF0000>(kind, shaded);
    }
    return nullptr;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
