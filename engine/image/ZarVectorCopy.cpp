// Opaque 16-bit and 32-bit run copies with AVX-512 VBMI byte permutes. The
// 512-byte 16-bit table sits in eight registers; a two-register byte permute
// reaches 64 entries, so each pixel's two bytes come from four permutes and a
// choice by the top two bits of its index. The 32-bit table is split into
// four byte planes of 256 bytes, each looked up 64 pixels at a time by two
// permutes and a choice by bit 7. Without VBMI (AVX-512 BW) the 16-bit
// table is looked up by word permutes instead, four and a choice as well;
// the 32-bit copy keeps the scalar loop there, as on the AVX2 path. Only
// these functions are compiled for those instructions; the rest of the
// program keeps the SSE2 baseline.

#include "engine/image/ZarVectorCopy.h"

// GCC 12 reports the intrinsics' deliberately undefined pass-through
// operands as uninitialized once they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <array>

#include "engine/image/CpuVectorSupport.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/VectorLaneMasks.h"
#include "engine/image/ZarVectorLanes512.h"

namespace {

constexpr std::uint8_t kOpaque = static_cast<std::uint8_t>(ZarRunKind::Opaque);

#define QEL_VBMI __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))
#define QEL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

/// Shorter 32-bit runs drew no faster with the byte planes, whose set-up
/// loads four of them: sprites whose rows hold one opaque run of 16 to 40 pixels.
constexpr std::int32_t kShortestVbmiRun32 = 40;

}  // namespace

ZarCopyPath zarCopyPath(bool wide) {
    switch (cpuVectorPath()) {
        case CpuVectorPath::Plain:
            break;
        case CpuVectorPath::Avx2:
            // Gathers copied whole opaque screens at half the scalar copy's
            // speed on an AMD EPYC (family 26): a copy has no arithmetic to share them with.
            break;
        case CpuVectorPath::Avx512Bw:
            if (wide) break;
            return {nullptr, copyOpaqueRuns16Bw, 0};
        case CpuVectorPath::Avx512Vbmi:
            if (wide) return {zarCopyPlanes32, copyOpaqueRuns32Vbmi, kShortestVbmiRun32};
            return {nullptr, copyOpaqueRuns16Vbmi, 0};
    }
    return {};
}

QEL_VBMI void copyOpaqueRuns16Vbmi(const std::uint8_t* table, ZarRowCursor& cursor) {
    const zarlanes512::ByteTable16 bytes(table);
    const auto lookup = [&](__m512i e) QEL_VBMI { return bytes.lookup(e); };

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

QEL_AVX512 void copyOpaqueRuns16Bw(const std::uint8_t* table, ZarRowCursor& cursor) {
    const zarlanes512::WordTable16 words(table);
    const auto lookup = [&](__m512i e) QEL_AVX512 { return words.lookup(e); };

    const std::uint8_t* p = cursor.p;
    std::uint8_t* dst = cursor.dst;
    std::int32_t n = cursor.n;
    std::int32_t left = cursor.left;
    std::uint8_t kind = cursor.kind;
    for (;;) {
        std::int32_t take = std::min(n, left);
        left -= take;
        while (take > 0) {
            const std::int32_t count = std::min<std::int32_t>(take, 32);
            // Masked-off bytes are neither read nor faulted on.
            const __mmask32 mask = vectorlanes::firstLanes32(count);
            _mm512_mask_storeu_epi16(dst, mask, lookup(_mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(mask, p))));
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

namespace {

/// One byte plane of a 32-bit table in four registers.
struct CopyPlane32 {
    __m512i t0, t1, t2, t3;

    QEL_VBMI explicit CopyPlane32(const std::uint8_t* bytes)
        : t0(_mm512_loadu_si512(bytes)),
          t1(_mm512_loadu_si512(bytes + 64)),
          t2(_mm512_loadu_si512(bytes + 128)),
          t3(_mm512_loadu_si512(bytes + 192)) {}

    /// high: the bytes whose index has bit 7 set (a permute uses the low 7 bits).
    QEL_VBMI __m512i lookup(__m512i indices, __mmask64 high) const {
        return _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(t0, indices, t1),
                                      _mm512_permutex2var_epi8(t2, indices, t3));
    }
};

/// The unpacks of copyOpaqueRuns32Vbmi work within 128-bit lanes: the
/// looked-up byte at 16 * lane + 4 * q + j lands in pixel 16 * q + 4 * lane
/// + j. Putting the indices in that order first leaves the pixels in order.
alignas(64) constexpr std::array<std::uint8_t, 64> kCopyPixelOrder32 = [] {
    std::array<std::uint8_t, 64> order{};
    for (int lane = 0; lane < 4; ++lane)
        for (int q = 0; q < 4; ++q)
            for (int j = 0; j < 4; ++j) order[16 * lane + 4 * q + j] = static_cast<std::uint8_t>(16 * q + 4 * lane + j);
    return order;
}();

/// Sixteen 32-bit entries sorted by byte: byte k of entry j to 16 * k + j.
alignas(64) constexpr std::array<std::uint8_t, 64> kCopyByteSort32 = [] {
    std::array<std::uint8_t, 64> sort{};
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 16; ++j) sort[16 * k + j] = static_cast<std::uint8_t>(4 * j + k);
    return sort;
}();

}  // namespace

QEL_VBMI void zarCopyPlanes32(const std::uint8_t* table, std::uint8_t* planes) {
    // Each group of sixteen entries is sorted by byte, then four groups' 128-bit lanes are transposed.
    const __m512i sort = _mm512_load_si512(kCopyByteSort32.data());
    for (int chunk = 0; chunk < 4; ++chunk) {
        const std::uint8_t* in = table + 256 * chunk;
        const __m512i g0 = _mm512_permutexvar_epi8(sort, _mm512_loadu_si512(in));
        const __m512i g1 = _mm512_permutexvar_epi8(sort, _mm512_loadu_si512(in + 64));
        const __m512i g2 = _mm512_permutexvar_epi8(sort, _mm512_loadu_si512(in + 128));
        const __m512i g3 = _mm512_permutexvar_epi8(sort, _mm512_loadu_si512(in + 192));
        const __m512i lowPairs01 = _mm512_shuffle_i64x2(g0, g1, 0x44);
        const __m512i lowPairs23 = _mm512_shuffle_i64x2(g2, g3, 0x44);
        const __m512i highPairs01 = _mm512_shuffle_i64x2(g0, g1, 0xEE);
        const __m512i highPairs23 = _mm512_shuffle_i64x2(g2, g3, 0xEE);
        std::uint8_t* out = planes + 64 * chunk;
        _mm512_storeu_si512(out, _mm512_shuffle_i64x2(lowPairs01, lowPairs23, 0x88));
        _mm512_storeu_si512(out + 256, _mm512_shuffle_i64x2(lowPairs01, lowPairs23, 0xDD));
        _mm512_storeu_si512(out + 512, _mm512_shuffle_i64x2(highPairs01, highPairs23, 0x88));
        _mm512_storeu_si512(out + 768, _mm512_shuffle_i64x2(highPairs01, highPairs23, 0xDD));
    }
}

QEL_VBMI void copyOpaqueRuns32Vbmi(const std::uint8_t* planes, ZarRowCursor& cursor) {
    const CopyPlane32 plane0(planes), plane1(planes + 256), plane2(planes + 512), plane3(planes + 768);
    const __m512i order = _mm512_load_si512(kCopyPixelOrder32.data());

    // count pixels (at least 1) from 64 indices; lanes past count are looked up and dropped.
    const auto draw64 = [&](__m512i indices, std::uint8_t* dst, std::int32_t count) QEL_VBMI {
        const __m512i e = _mm512_permutexvar_epi8(order, indices);
        const __mmask64 high = _mm512_movepi8_mask(e);
        const __m512i b0 = plane0.lookup(e, high);
        const __m512i b1 = plane1.lookup(e, high);
        const __m512i b2 = plane2.lookup(e, high);
        const __m512i b3 = plane3.lookup(e, high);
        const __m512i low01 = _mm512_unpacklo_epi8(b0, b1);
        const __m512i high01 = _mm512_unpackhi_epi8(b0, b1);
        const __m512i low23 = _mm512_unpacklo_epi8(b2, b3);
        const __m512i high23 = _mm512_unpackhi_epi8(b2, b3);
        const __m512i quarters[4] = {_mm512_unpacklo_epi16(low01, low23), _mm512_unpackhi_epi16(low01, low23),
                                     _mm512_unpacklo_epi16(high01, high23), _mm512_unpackhi_epi16(high01, high23)};
        const std::int32_t whole = count / 16;
        for (std::int32_t q = 0; q < whole; ++q) _mm512_storeu_si512(dst + 64 * q, quarters[q]);
        const std::int32_t rest = count % 16;
        if (rest == 0) return;
        // No masked stores: the next run's blend reads the pixels after
        // these, and a load that meets a masked store's bytes waits for it.
        // The last sixteen pixels go in one store over the ones before.
        const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        if (whole > 0) {
            const __m512i last = _mm512_permutex2var_epi32(
                quarters[whole - 1], _mm512_add_epi32(lanes, _mm512_set1_epi32(rest)), quarters[whole]);
            _mm512_storeu_si512(dst + 4 * (count - 16), last);
            return;
        }
        // Fewer than sixteen: two stores of the largest width that fits, the
        // second ending at the last pixel.
        const __m512i first = quarters[0];
        const auto endingAt = [&](std::int32_t width) QEL_VBMI {
            return _mm512_permutexvar_epi32(_mm512_add_epi32(lanes, _mm512_set1_epi32(rest - width)), first);
        };
        if (rest >= 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm512_castsi512_si256(first));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * (rest - 8)), _mm512_castsi512_si256(endingAt(8)));
        } else if (rest >= 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm512_castsi512_si128(first));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * (rest - 4)), _mm512_castsi512_si128(endingAt(4)));
        } else if (rest >= 2) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm512_castsi512_si128(first));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 4 * (rest - 2)), _mm512_castsi512_si128(endingAt(2)));
        } else {
            _mm_storeu_si32(dst, _mm512_castsi512_si128(first));
        }
    };

    const std::uint8_t* p = cursor.p;
    std::uint8_t* dst = cursor.dst;
    std::int32_t n = cursor.n;
    std::int32_t left = cursor.left;
    std::uint8_t kind = cursor.kind;
    // The indices of neighbouring runs are packed into one register (a run
    // may straddle two), so short runs share the lookups of 64 pixels. Kept
    // in a register: reloading them from a buffer just stored, run by run,
    // waited for those stores.
    __m512i indices = _mm512_setzero_si512();
    std::int32_t count = 0;
    for (;;) {
        std::int32_t take = std::min(n, left);
        left -= take;
        while (take > 0) {
            const std::int32_t fill = std::min(take, 64 - count);
            // Lanes count to count + fill - 1 from p; masked-off bytes are not read.
            const __mmask64 lanes = ((__mmask64{1} << fill) - 1) << count;
            indices = _mm512_mask_loadu_epi8(indices, lanes, p - count);
            count += fill;
            p += fill;
            take -= fill;
            if (count == 64) {
                draw64(indices, dst, 64);
                dst += 256;
                count = 0;
            }
        }
        if (left == 0) break;
        const std::uint8_t control = *p++;
        kind = control & 3;
        n = control >> 2;
        if (kind != kOpaque) break;
    }
    if (count > 0) draw64(indices, dst, count);
    dst += 4 * static_cast<std::size_t>(count);
    cursor = {p, dst, n, left, kind};
}

#undef QEL_VBMI
#undef QEL_AVX512

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
