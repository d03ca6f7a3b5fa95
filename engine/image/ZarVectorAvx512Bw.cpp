// The ImageZAR runs compiled for AVX-512 F, BW and VL without the byte
// permutes: the VBMI path's runs (ZarVectorRun512.h), whose only byte
// permutes are the 16-bit table lookups; here a word permute reaches 64
// entries of a register pair, so four of them and a choice by bits 6 and 7
// of the index give each entry.

#include "engine/image/ZarVectorAvx512Bw.h"

// GCC 12 reports the intrinsics' deliberately undefined pass-through
// operands as maybe uninitialized once they are inlined at -O2.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "engine/image/VectorLaneMasks.h"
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

#define QEL_RUN512 QEL_LANES512
#include "engine/image/ZarVectorRun512.h"
#undef QEL_RUN512

}  // namespace zaravx512bw

ZarVectorRunFunction zarAvx512BwRunFunction(ZarVectorFormat format, ZarVectorKind kind, bool shaded) {
    return zaravx512bw::runFunctionOf(format, kind, shaded);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
