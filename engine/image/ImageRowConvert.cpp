// The 32-bit row conversions. The AVX-512 loops take 16 pixels per step: the
// 16-bit ones shift and mask each channel into place and narrow the words
// (no byte permutes, so both AVX-512 paths take them), the 24-bit one drops
// every fourth byte with one byte permute (without those, the AVX2 loop).
// The AVX2 ones do the same 16 or 8 pixels at a time, the 24-bit one with a byte
// shuffle in each half and a word permute across them; the pixels after the
// last whole step take the plain loop.

#include "engine/image/ImageRowConvert.h"

// GCC 12 reports the intrinsics' deliberately undefined pass-through
// operands as maybe uninitialized once they are inlined at -O2.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "engine/image/CpuVectorSupport.h"
#include "engine/image/VectorLaneMasks.h"

namespace {

#define QEL_VBMI __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))
#define QEL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))
#define QEL_AVX2 __attribute__((target("avx2")))

/// The channel bytes of a 32-bit word (blue low) cut to the fields of a 16-bit pixel.
template <int RedShift, std::uint32_t RedMask, int GreenShift, std::uint32_t GreenMask>
inline std::uint16_t pack16(std::uint32_t w) {
    return static_cast<std::uint16_t>(((w >> RedShift) & RedMask) | ((w >> GreenShift) & GreenMask) |
                                      ((w >> 3) & 0x1Fu));
}

template <int RedShift, std::uint32_t RedMask, int GreenShift, std::uint32_t GreenMask>
void plainRow16(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t w;
        std::memcpy(&w, source + static_cast<std::size_t>(i) * 4, 4);
        const std::uint16_t pixel = pack16<RedShift, RedMask, GreenShift, GreenMask>(w);
        std::memcpy(destination + static_cast<std::size_t>(i) * 2, &pixel, 2);
    }
}

void plainRow24(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        std::memcpy(destination + static_cast<std::size_t>(i) * 3, source + i * 4, 3);
}

template <int RedShift, std::uint32_t RedMask, int GreenShift, std::uint32_t GreenMask>
QEL_AVX512 void vectorRow16(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count) {
    const __m512i red = _mm512_set1_epi32(static_cast<int>(RedMask));
    const __m512i green = _mm512_set1_epi32(static_cast<int>(GreenMask));
    const __m512i blue = _mm512_set1_epi32(0x1F);
    for (std::int32_t i = 0; i < count; i += 16) {
        const __mmask16 mask = vectorlanes::firstLanes16(count - i);
        const __m512i w = _mm512_maskz_loadu_epi32(mask, source + static_cast<std::size_t>(i) * 4);
        const __m512i pixel =
            _mm512_or_si512(_mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(w, RedShift), red),
                                            _mm512_and_si512(_mm512_srli_epi32(w, GreenShift), green)),
                            _mm512_and_si512(_mm512_srli_epi32(w, 3), blue));
        _mm256_mask_storeu_epi16(destination + static_cast<std::size_t>(i) * 2, mask, _mm512_cvtepi32_epi16(pixel));
    }
}

/// Byte k of 16 packed 24-bit pixels is byte k % 3 of 32-bit pixel k / 3.
struct Order24 {
    alignas(64) std::uint8_t bytes[64];
};
constexpr Order24 makeOrder24() {
    Order24 order{};
    for (int k = 0; k < 48; ++k) order.bytes[k] = static_cast<std::uint8_t>(k / 3 * 4 + k % 3);
    return order;
}
constexpr Order24 kOrder24 = makeOrder24();

QEL_VBMI void vectorRow24(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count) {
    const __m512i bytes = _mm512_load_si512(kOrder24.bytes);
    for (std::int32_t i = 0; i < count; i += 16) {
        const std::int32_t n = std::min<std::int32_t>(16, count - i);
        const __m512i w =
            _mm512_maskz_loadu_epi32(vectorlanes::firstLanes16(n), source + static_cast<std::size_t>(i) * 4);
        const __mmask64 out = (std::uint64_t{1} << (3 * n)) - 1;
        _mm512_mask_storeu_epi8(destination + static_cast<std::size_t>(i) * 3, out, _mm512_permutexvar_epi8(bytes, w));
    }
}

template <int RedShift, std::uint32_t RedMask, int GreenShift, std::uint32_t GreenMask>
QEL_AVX2 void avx2Row16(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count) {
    const __m256i red = _mm256_set1_epi32(static_cast<int>(RedMask));
    const __m256i green = _mm256_set1_epi32(static_cast<int>(GreenMask));
    const __m256i blue = _mm256_set1_epi32(0x1F);
    const auto pixels = [&](const std::uint8_t* at) QEL_AVX2 {
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(w, RedShift), red),
                                               _mm256_and_si256(_mm256_srli_epi32(w, GreenShift), green)),
                               _mm256_and_si256(_mm256_srli_epi32(w, 3), blue));
    };
    std::int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const std::uint8_t* at = source + static_cast<std::size_t>(i) * 4;
        // The values fit 16 bits, so the saturating pack keeps them; it packs within halves.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(pixels(at), pixels(at + 32)), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + static_cast<std::size_t>(i) * 2), words);
    }
    plainRow16<RedShift, RedMask, GreenShift, GreenMask>(source + static_cast<std::size_t>(i) * 4,
                                                         destination + static_cast<std::size_t>(i) * 2, count - i);
}

QEL_AVX2 void avx2Row24(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count) {
    // Each half's four pixels to its first twelve bytes, then the halves' three words side by side.
    const __m256i bytes = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                           9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i words = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i w =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + static_cast<std::size_t>(i) * 4));
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(w, bytes), words);
        std::uint8_t* out = destination + static_cast<std::size_t>(i) * 3;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
    }
    plainRow24(source + static_cast<std::size_t>(i) * 4, destination + static_cast<std::size_t>(i) * 3, count - i);
}

}  // namespace

void convertRow32To565(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count) {
    switch (cpuVectorPath()) {
        case CpuVectorPath::Avx512Vbmi:
        case CpuVectorPath::Avx512Bw:
            return vectorRow16<8, 0xF800, 5, 0x07E0>(source, destination, count);
        case CpuVectorPath::Avx2:
            return avx2Row16<8, 0xF800, 5, 0x07E0>(source, destination, count);
        case CpuVectorPath::Plain:
            break;
    }
    plainRow16<8, 0xF800, 5, 0x07E0>(source, destination, count);
}

void convertRow32To555(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count) {
    switch (cpuVectorPath()) {
        case CpuVectorPath::Avx512Vbmi:
        case CpuVectorPath::Avx512Bw:
            return vectorRow16<9, 0x7C00, 6, 0x03E0>(source, destination, count);
        case CpuVectorPath::Avx2:
            return avx2Row16<9, 0x7C00, 6, 0x03E0>(source, destination, count);
        case CpuVectorPath::Plain:
            break;
    }
    plainRow16<9, 0x7C00, 6, 0x03E0>(source, destination, count);
}

void convertRow32To24(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count) {
    switch (cpuVectorPath()) {
        case CpuVectorPath::Avx512Vbmi:
            return vectorRow24(source, destination, count);
        case CpuVectorPath::Avx512Bw:
            // A byte shuffle and a dword permute per 16 pixels ran 4 to 18% slower than the AVX2 loop.
        case CpuVectorPath::Avx2:
            return avx2Row24(source, destination, count);
        case CpuVectorPath::Plain:
            break;
    }
    plainRow24(source, destination, count);
}

#undef QEL_VBMI
#undef QEL_AVX512
#undef QEL_AVX2

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
