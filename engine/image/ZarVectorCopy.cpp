// Opaque 16-bit run copy with AVX-512 VBMI byte permutes. The 512-byte table
// sits in eight registers; a two-register byte permute reaches 64 entries,
// so each pixel's two bytes come from four permutes and a choice by the top
// two bits of its index. Only this function is compiled for those
// instructions; the rest of the program keeps the SSE2 baseline.

#include "engine/image/ZarVectorCopy.h"

#include <immintrin.h>

#include <algorithm>

#include "engine/image/CpuVectorSupport.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/VectorLaneMasks.h"

namespace {

const bool kByteShuffleSupported = cpuHasAvx512Vbmi();
bool byteShuffleEnabled = kByteShuffleSupported;

constexpr std::uint8_t kOpaque = static_cast<std::uint8_t>(ZarRunKind::Opaque);

#define QEL_VBMI __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

}  // namespace

bool zarByteShuffleSupported() { return kByteShuffleSupported; }

bool zarByteShuffleEnabled() { return byteShuffleEnabled; }

void setZarByteShuffle(bool on) { byteShuffleEnabled = on && kByteShuffleSupported; }

QEL_VBMI void copyOpaqueRuns16Vbmi(const std::uint8_t* table, ZarRowCursor& cursor) {
    // Named registers: an array of them tends to live in memory.
    const __m512i t0 = _mm512_loadu_si512(table);
    const __m512i t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128);
    const __m512i t3 = _mm512_loadu_si512(table + 192);
    const __m512i t4 = _mm512_loadu_si512(table + 256);
    const __m512i t5 = _mm512_loadu_si512(table + 320);
    const __m512i t6 = _mm512_loadu_si512(table + 384);
    const __m512i t7 = _mm512_loadu_si512(table + 448);
    const __m512i scale = _mm512_set1_epi16(514);
    const __m512i secondByte = _mm512_set1_epi16(256);
    const __m512i low6 = _mm512_set1_epi16(0x3F);
    const __m512i bit6 = _mm512_set1_epi16(0x40);
    const __m512i bit7 = _mm512_set1_epi16(0x80);
    // The entries of 32 indices (zero-extended to words) as 32 pixels. A
    // permute uses the low 7 bits of each byte, so a register pair holds 64
    // entries: word k of the offsets holds 2m and 2m + 1 for m = e mod 64
    // (no carry between the bytes), and bits 6 and 7 of e choose the pair.
    const auto lookup = [&](__m512i e) QEL_VBMI {
        const __m512i m = _mm512_and_si512(e, low6);
        const __m512i offsets = _mm512_add_epi16(_mm512_mullo_epi16(m, scale), secondByte);
        const __m512i r0 = _mm512_permutex2var_epi8(t0, offsets, t1);
        const __m512i r1 = _mm512_permutex2var_epi8(t2, offsets, t3);
        const __m512i r2 = _mm512_permutex2var_epi8(t4, offsets, t5);
        const __m512i r3 = _mm512_permutex2var_epi8(t6, offsets, t7);
        const __mmask32 m6 = _mm512_test_epi16_mask(e, bit6);
        const __mmask32 m7 = _mm512_test_epi16_mask(e, bit7);
        return _mm512_mask_blend_epi16(m7, _mm512_mask_blend_epi16(m6, r0, r1), _mm512_mask_blend_epi16(m6, r2, r3));
    };

    const std::uint8_t* p = cursor.p;
    std::uint8_t* dst = cursor.dst;
    std::int32_t n = cursor.n;
    std::int32_t left = cursor.left;
    std::uint8_t kind = cursor.kind;
    for (;;) {
        std::int32_t take = std::min(n, left);
        left -= take;
        while (take > 0) {
            const std::int32_t count = std::min<std::int32_t>(take, 64);
            // Masked-off bytes are neither read nor faulted on.
            const __mmask32 firstMask = vectorlanes::firstLanes32(count);
            const __m512i first = lookup(_mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(firstMask, p)));
            _mm512_mask_storeu_epi16(dst, firstMask, first);
            if (count > 32) {
                const __mmask32 secondMask = vectorlanes::firstLanes32(count - 32);
                const __m512i second = lookup(_mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(secondMask, p + 32)));
                _mm512_mask_storeu_epi16(dst + 64, secondMask, second);
            }
            p += count;
            dst += 2 * static_cast<std::size_t>(count);
            take -= count;
        }
        if (left == 0) break;
        const std::uint8_t control = *p++;
        kind = control & 3;
        n = control >> 2;
        if (kind != kOpaque) break;
    }
    cursor = {p, dst, n, left, kind};
}

#undef QEL_VBMI
