// The 32-bit row conversions. The vector loops take 16 pixels per step: the
// 16-bit ones shift and mask each channel into place and narrow the words,
// the 24-bit one drops every fourth byte with one byte permute.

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

const bool kRowVectorSupported = cpuHasAvx512Vbmi();
bool rowVectorEnabled = kRowVectorSupported;

#define QEL_VBMI __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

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
QEL_VBMI void vectorRow16(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count) {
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

}  // namespace

bool rowConvertVectorSupported() { return kRowVectorSupported; }

bool rowConvertVectorEnabled() { return rowVectorEnabled; }

void setRowConvertVector(bool on) { rowVectorEnabled = on && kRowVectorSupported; }

void convertRow32To565(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count) {
    if (rowVectorEnabled) return vectorRow16<8, 0xF800, 5, 0x07E0>(source, destination, count);
    plainRow16<8, 0xF800, 5, 0x07E0>(source, destination, count);
}

void convertRow32To555(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count) {
    if (rowVectorEnabled) return vectorRow16<9, 0x7C00, 6, 0x03E0>(source, destination, count);
    plainRow16<9, 0x7C00, 6, 0x03E0>(source, destination, count);
}

void convertRow32To24(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count) {
    if (rowVectorEnabled) return vectorRow24(source, destination, count);
    plainRow24(source, destination, count);
}

#undef QEL_VBMI

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
