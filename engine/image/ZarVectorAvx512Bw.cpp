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

/// The 16-bit table entries of 32 indices (zero-extended to words).
struct Table16 {
    __m512i t0, t1, t2, t3, t4, t5, t6, t7;

    QEL_LANES512 explicit Table16(const std::uint8_t* table)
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
        const __mmask32 m6 = _mm512_test_epi16_mask(e, _mm512_set1_epi16(0x40));
        const __mmask32 m7 = _mm512_test_epi16_mask(e, _mm512_set1_epi16(0x80));
        return _mm512_mask_blend_epi16(m7, _mm512_mask_blend_epi16(m6, r0, r1), _mm512_mask_blend_epi16(m6, r2, r3));
    }
};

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

}  // namespace zaravx512bw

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
        case ZarVectorFormat::Bgr32:
            return zarAvx2OpaqueRowFunction(format, kind, shaded);
    }
    return nullptr;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
