// Blended and shaded ImageZAR runs with AVX-512: 32 payload bytes per step,
// colours looked up by byte permutes (16-bit tables, and 32-bit ones split
// into byte planes for opaque rows) or gathers (other 32-bit runs).
// Shaded pixels compute exactly the scalar loop's unsigned 32-bit
// expressions in 32-bit lanes; unshaded ones blend each channel field in
// 16-bit lanes, which gives the same values (see blendFields16), so both
// paths write the same bytes. The runs themselves are in ZarVectorRun512.h,
// which the AVX-512 path without byte permutes compiles too. Only these
// functions are compiled for those instructions; the rest of the program
// keeps the SSE2 baseline. The path switch for every blended run is here.

#include "engine/image/ZarVectorBlend.h"

// GCC 12 reports the intrinsics' deliberately undefined pass-through
// operands as maybe uninitialized once they are inlined at -O2.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "engine/image/CpuVectorSupport.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/VectorLaneMasks.h"
#include "engine/image/ZarVectorAvx2.h"
#include "engine/image/ZarVectorAvx512Bw.h"
#include "engine/image/ZarVectorCopy.h"
#include "engine/image/ZarVectorLanes512.h"

namespace {

#define QEL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))
#define QEL_VBMI __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

using namespace zarlanes512;

/// The 16-bit lookup of the runs: byte permutes.
using Table16 = ByteTable16;

/// The three field tables of a 16-bit table: entry i's red, green and blue
/// field values (shifted down) at bytes i, 256 + i and 512 + i.
template <std::uint32_t R, std::uint32_t G, std::uint32_t B>
QEL_AVX512 void fieldTables16(const std::uint8_t* table, std::uint8_t* out) {
    const auto fieldBytes = [&](__m512i e, std::uint32_t m) QEL_AVX512 {
        const int shift = std::countr_zero(m);
        return _mm512_maskz_cvtepi16_epi8(~__mmask32{0},
                                          _mm512_and_si512(_mm512_srl_epi16(e, _mm_cvtsi32_si128(shift)),
                                                           _mm512_set1_epi16(static_cast<short>(m >> shift))));
    };
    for (int i = 0; i < 8; ++i) {
        const __m512i e = _mm512_loadu_si512(table + 64 * i);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * i), fieldBytes(e, R));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 256 + 32 * i), fieldBytes(e, G));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 512 + 32 * i), fieldBytes(e, B));
    }
}

/// One 256-byte table in four registers (16-bit field tables or 32-bit
/// colour planes).
struct ByteTable {
    __m512i t0, t1, t2, t3;

    QEL_VBMI explicit ByteTable(const std::uint8_t* bytes)
        : t0(_mm512_loadu_si512(bytes)),
          t1(_mm512_loadu_si512(bytes + 64)),
          t2(_mm512_loadu_si512(bytes + 128)),
          t3(_mm512_loadu_si512(bytes + 192)) {}

    /// high: the bytes whose index has bit 7 set.
    QEL_VBMI __m512i lookupBytes(__m512i indices, __mmask64 high) const {
        return _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(t0, indices, t1),
                                      _mm512_permutex2var_epi8(t2, indices, t3));
    }
};

/// The unshaded blend of 32 16-bit pixels as blendFields16, the colour's
/// fields looked up from the field tables instead of taken out of the entry.
template <std::uint32_t R, std::uint32_t G, std::uint32_t B>
struct FieldBlend16 {
    ByteTable red, green, blue;

    QEL_VBMI explicit FieldBlend16(const std::uint8_t* fields) : red(fields), green(fields + 256), blue(fields + 512) {}

    template <std::uint32_t M>
    QEL_VBMI static __m512i field(const ByteTable& table, __m512i indices, __mmask64 lowHalf, __mmask64 highHalf,
                                  __m512i d, __m512i weights) {
        constexpr int kShift = std::countr_zero(M);
        constexpr std::uint32_t kField = M >> kShift;
        __m512i dHigh = d;
        if constexpr (kShift < 8) dHigh = _mm512_slli_epi16(d, 8 - kShift);
        if constexpr (kShift > 8) dHigh = _mm512_srli_epi16(d, kShift - 8);
        // The index in the low byte, the destination's field in the high
        // one. Each permute puts the colour's field in place of the indices
        // of its half of the table and leaves every other byte as it is, so
        // the second reads the indices the first left: no blend of the halves.
        const __m512i indexPair =
            _mm512_ternarylogic_epi32(indices, dHigh, _mm512_set1_epi16(static_cast<short>(kField << 8)), 0xF8);
        const __m512i lowDone = _mm512_mask2_permutex2var_epi8(table.t0, indexPair, lowHalf, table.t1);
        const __m512i pair = _mm512_mask2_permutex2var_epi8(table.t2, lowDone, highHalf, table.t3);
        return fieldOfSum16<M>(_mm512_maddubs_epi16(weights, pair));
    }

    QEL_VBMI __m512i blend(__m512i indices, __m512i d, __m512i weights) const {
        // Indices are zero-extended words: only their low bytes can have bit 7.
        const __mmask64 highHalf = _mm512_movepi8_mask(indices);
        const __mmask64 lowHalf = static_cast<__mmask64>(0x5555555555555555ull) & ~highHalf;
        return _mm512_or_si512(_mm512_or_si512(field<R>(red, indices, lowHalf, highHalf, d, weights),
                                               field<G>(green, indices, lowHalf, highHalf, d, weights)),
                               field<B>(blue, indices, lowHalf, highHalf, d, weights));
    }
};

#define QEL_RUN512 QEL_VBMI
#include "engine/image/ZarVectorRun512.h"
#undef QEL_RUN512

/// The three colour bytes of a 32-bit table as planes: byte j of entry i at
/// 256 * j + i. The fourth byte is left out: blends and shades clear it.
QEL_AVX512 void bytePlanes32(const std::uint8_t* table, std::uint8_t* out) {
    for (int i = 0; i < 16; ++i) {
        const __m512i e = _mm512_loadu_si512(table + 64 * i);
        const __mmask16 all = 0xFFFF;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), _mm512_maskz_cvtepi32_epi8(all, e));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 256 + 16 * i),
                         _mm512_maskz_cvtepi32_epi8(all, _mm512_maskz_srli_epi32(all, e, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 512 + 16 * i),
                         _mm512_maskz_cvtepi32_epi8(all, _mm512_maskz_srli_epi32(all, e, 16)));
    }
}

/// The colours of 64 pixels as three byte planes.
struct Planes64 {
    __m512i b0, b1, b2;
};

/// Opaque 32-bit runs a row at a time. The neighbouring runs' indices are
/// first packed into one span (only a control byte lies between them), so
/// the span's destination pixels go in whole unmasked 16-pixel steps, the
/// last one overlapping the step before it as in opaqueRow16. Colours come
/// from byte-plane permutes, 64 at a time: cheaper here than gathers.
template <std::uint32_t R, std::uint32_t B, bool Shaded>
QEL_VBMI void opaqueRow32(const ZarVectorRun& run, ZarRowCursor& cursor) {
    const ByteTable plane0(run.fields), plane1(run.fields + 256), plane2(run.fields + 512);
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // Pixel i of quarter k takes byte 16k + i of each plane (of the second
    // at 64 + 16k + i of the pair it permutes with the first); its fourth byte is 0.
    const __m512i spread0 =
        _mm512_add_epi32(_mm512_mullo_epi32(lanes, _mm512_set1_epi32(0x010101)), _mm512_set1_epi32(0x4000));
    const __m512i spread[4] = {spread0, _mm512_add_epi32(spread0, _mm512_set1_epi32(0x101010)),
                               _mm512_add_epi32(spread0, _mm512_set1_epi32(0x202020)),
                               _mm512_add_epi32(spread0, _mm512_set1_epi32(0x303030))};
    const auto lookup = [&](const std::uint8_t* indices) QEL_VBMI {
        const __m512i e = _mm512_loadu_si512(indices);
        const __mmask64 high = _mm512_movepi8_mask(e);
        return Planes64{plane0.lookupBytes(e, high), plane1.lookupBytes(e, high), plane2.lookupBytes(e, high)};
    };
    // Unshaded blends take bytes 0 and 2 straight into the low bytes of the
    // words (byte 2 from the second plane of the pair, at 64 + 16k + i) and
    // byte 1 into the low byte of the low word, the 16-bit lanes the blend
    // multiplies: no masking or shifting of the colour per pixel.
    const __m512i evenSpread0 =
        _mm512_add_epi32(_mm512_mullo_epi32(lanes, _mm512_set1_epi32(0x010001)), _mm512_set1_epi32(0x400000));
    const __m512i evenSpread[4] = {evenSpread0, _mm512_add_epi32(evenSpread0, _mm512_set1_epi32(0x100010)),
                                   _mm512_add_epi32(evenSpread0, _mm512_set1_epi32(0x200020)),
                                   _mm512_add_epi32(evenSpread0, _mm512_set1_epi32(0x300030))};
    // Shaded: the colour of sixteen pixels in a, its fourth byte 0. Unshaded:
    // bytes 0 and 2 in a, byte 1 in b, as above.
    struct Quarter {
        __m512i a, b;
    };
    const auto quarter = [&](const Planes64& planes, int k) QEL_VBMI {
        if constexpr (Shaded) {
            const __m512i pair = _mm512_maskz_permutex2var_epi8(static_cast<__mmask64>(0x3333333333333333ull),
                                                                planes.b0, spread[k], planes.b1);
            return Quarter{
                _mm512_mask_permutexvar_epi8(pair, static_cast<__mmask64>(0x4444444444444444ull), spread[k], planes.b2),
                _mm512_setzero_si512()};
        } else {
            return Quarter{
                _mm512_maskz_permutex2var_epi8(static_cast<__mmask64>(0x5555555555555555ull), planes.b0, evenSpread[k],
                                               planes.b2),
                _mm512_maskz_permutexvar_epi8(static_cast<__mmask64>(0x1111111111111111ull), spread[k], planes.b1)};
        }
    };

    const __m512i w = _mm512_set1_epi16(static_cast<short>(run.opacity));
    const __m512i inverse = _mm512_set1_epi16(static_cast<short>(255 - run.opacity));
    // Factors as 16-bit words (see shadeBytes32): the channels in bits 0-7
    // and 16-23 paired in one vector, the one in bits 8-15 in the other.
    constexpr int kLow = R == 0xFFu ? 0 : 2;
    constexpr int kHigh = 2 - kLow;
    const auto packed = [&](std::uint32_t low, std::uint32_t high)
                            QEL_VBMI { return _mm512_set1_epi32(static_cast<int>((low & 0xFFFFu) | high << 16)); };
    // Copied out: the stores to the destination might otherwise alias them.
    const std::uint32_t shades[3] = {static_cast<std::uint32_t>(run.shade[0]), static_cast<std::uint32_t>(run.shade[1]),
                                     static_cast<std::uint32_t>(run.shade[2])};
    const std::uint32_t steps[3] = {static_cast<std::uint32_t>(run.step[0]), static_cast<std::uint32_t>(run.step[1]),
                                    static_cast<std::uint32_t>(run.step[2])};
    const auto step = [&](int k) { return steps[k]; };
    const __m512i lanePairs = _mm512_or_si512(lanes, _mm512_slli_epi32(lanes, 16));
    const __m512i outerSteps = _mm512_mullo_epi16(packed(step(kLow), step(kHigh)), lanePairs);
    const __m512i middleSteps = _mm512_mullo_epi16(packed(step(1), step(1)), lanePairs);
    // The factor at a pixel is shade + step * at, wrapped to 16 bits as in opaqueRow16.
    const auto start = [&](int k, std::uint32_t at) { return shades[k] + steps[k] * at; };
    struct Factors {
        __m512i outer, middle;
    };
    const auto factorsAt = [&](std::uint32_t at) QEL_VBMI {
        return Factors{_mm512_add_epi16(packed(start(kLow, at), start(kHigh, at)), outerSteps),
                       _mm512_add_epi16(packed(start(1, at), start(1, at)), middleSteps)};
    };
    // Sixteen pixels on: a vector add in place of the multiplies in factorsAt.
    const __m512i outerSixteen = packed(16 * step(kLow), 16 * step(kHigh));
    const __m512i middleSixteen = packed(16 * step(1), 16 * step(1));
    const auto sixteenOn = [&](const Factors& f) QEL_VBMI {
        return Factors{_mm512_add_epi16(f.outer, outerSixteen), _mm512_add_epi16(f.middle, middleSixteen)};
    };
    const auto pixels = [&](const Quarter& c, __m512i d, const Factors& f) QEL_VBMI {
        if constexpr (Shaded) {
            (void)d;
            return shadeBytes32(c.a, f.outer, f.middle);
        } else {
            (void)f;
            // Bytes 0 and 2 blend in the low bytes of the words, 1 and 3 in
            // the high ones, as blendBytes32; byte 3 becomes 0.
            const __m512i low = _mm512_set1_epi16(0xFF);
            const __m512i even =
                _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(d, low), inverse), _mm512_mullo_epi16(c.a, w));
            const __m512i odd =
                _mm512_add_epi16(_mm512_mullo_epi16(_mm512_srli_epi16(d, 8), inverse), _mm512_mullo_epi16(c.b, w));
            // even >> 8 | (odd & 0x0000FF00)
            return _mm512_ternarylogic_epi32(_mm512_srli_epi16(even, 8), odd, _mm512_set1_epi32(0x0000FF00), 0xF8);
        }
    };
    const auto destinationAt = [&](const std::uint8_t* dst)
                                   QEL_VBMI { return Shaded ? _mm512_setzero_si512() : _mm512_loadu_si512(dst); };

    constexpr std::int32_t kSpan = 512;
    // 64 bytes past the span for the lookups that reach beyond its end.
    alignas(64) std::uint8_t indices[kSpan + 64];
    const auto drawSpan = [&](std::int32_t count, std::uint8_t* dst, std::uint32_t at) QEL_VBMI {
        if (count == 0) return;
        // Lanes past the span are looked up and dropped; they read zeros.
        _mm512_storeu_si512(indices + count, _mm512_setzero_si512());
        if (count < 16) {
            const __mmask16 mask = vectorlanes::firstLanes16(count);
            const __m512i d = Shaded ? _mm512_setzero_si512() : _mm512_maskz_loadu_epi32(mask, dst);
            _mm512_mask_storeu_epi32(dst, mask, pixels(quarter(lookup(indices), 0), d, factorsAt(at)));
            return;
        }
        const std::int32_t last = count - 16;
        const bool overlaps = count % 16 != 0;
        __m512i lastOut = _mm512_setzero_si512();
        if (overlaps) {
            lastOut = pixels(quarter(lookup(indices + last), 0), destinationAt(dst + 4 * last),
                             factorsAt(at + static_cast<std::uint32_t>(last)));
        }
        Factors f = factorsAt(at);
        for (std::int32_t i = 0; i + 16 <= count; i += 64) {
            const Planes64 planes = lookup(indices + i);
            for (int k = 0; k < 4 && i + 16 * k + 16 <= count; ++k) {
                const std::int32_t x = i + 16 * k;
                _mm512_storeu_si512(dst + 4 * x, pixels(quarter(planes, k), destinationAt(dst + 4 * x), f));
                f = sixteenOn(f);
            }
        }
        if (overlaps) _mm512_storeu_si512(dst + 4 * last, lastOut);
    };

    zarlanes512::drawOpaqueSpans<kSpan, 4>(cursor, indices, drawSpan);
}

/// Opaque 32-bit pixels whose colours are ready products: only the
/// destination is multiplied. A stretch of 16 pixels or more goes in whole
/// unmasked steps, the last one overlapping the step before it (its
/// destination read before that step writes) as in opaqueRow32.
QEL_AVX512 void readyBlend32(std::uint8_t* dst, const std::uint32_t* outer, const std::uint16_t* middle,
                             std::int32_t count, std::uint32_t opacity) {
    const __m512i inverse = _mm512_set1_epi16(static_cast<short>(255 - opacity));
    const __m512i evenBytes = _mm512_set1_epi16(0xFF);
    const __m512i middleByte = _mm512_set1_epi32(0x0000FF00);
    // Sixteen pixels: bytes 0 and 2 blend in the low bytes of the words, byte
    // 1 in the high byte of the low word, as blendBytes32; byte 3 becomes 0.
    const auto pixels = [&](__m512i d, __m512i products, __m512i middleProducts) QEL_AVX512 {
        const __m512i even = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(d, evenBytes), inverse), products);
        const __m512i odd = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_srli_epi16(d, 8), inverse), middleProducts);
        // even >> 8 | (odd & 0x0000FF00)
        return _mm512_ternarylogic_epi32(_mm512_srli_epi16(even, 8), odd, middleByte, 0xF8);
    };
    const auto stepAt = [&](std::int32_t x) QEL_AVX512 {
        return pixels(_mm512_loadu_si512(dst + 4 * static_cast<std::size_t>(x)), _mm512_loadu_si512(outer + x),
                      _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(middle + x))));
    };
    if (count >= 16) {
        const std::int32_t last = count - 16;
        const bool overlaps = count % 16 != 0;
        __m512i lastOut = _mm512_setzero_si512();
        if (overlaps) lastOut = stepAt(last);
        for (std::int32_t x = 0; x + 16 <= count; x += 16) {
            _mm512_storeu_si512(dst + 4 * static_cast<std::size_t>(x), stepAt(x));
        }
        if (overlaps) _mm512_storeu_si512(dst + 4 * static_cast<std::size_t>(last), lastOut);
    } else if (count > 0) {
        // Masked-off lanes are neither read nor faulted on.
        const __mmask16 mask = vectorlanes::firstLanes16(count);
        const __m512i out = pixels(_mm512_maskz_loadu_epi32(mask, dst), _mm512_maskz_loadu_epi32(mask, outer),
                                   _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(mask, middle)));
        _mm512_mask_storeu_epi32(dst, mask, out);
    }
}

/// Unshaded blends and unblended shades; a shaded blend keeps the run function.
template <std::uint32_t R, std::uint32_t B>
ZarVectorRowFunction opaqueRow32Of(ZarVectorKind kind, bool shaded) {
    if (kind == ZarVectorKind::OpaqueBlend && !shaded) return opaqueRow32<R, B, false>;
    if (kind == ZarVectorKind::OpaqueShade && shaded) return opaqueRow32<R, B, true>;
    return nullptr;
}

}  // namespace

ZarVectorRunFunction zarVectorRunFunction(ZarVectorFormat format, ZarVectorKind kind, bool shaded) {
    switch (cpuVectorPath()) {
        case CpuVectorPath::Plain:
            return nullptr;
        case CpuVectorPath::Avx2:
            return zarAvx2RunFunction(format, kind, shaded);
        case CpuVectorPath::Avx512Bw:
            return zarAvx512BwRunFunction(format, kind, shaded);
        case CpuVectorPath::Avx512Vbmi:
            return runFunctionOf(format, kind, shaded);
    }
    return nullptr;
}

ZarVectorRowFunction zarVectorOpaqueRowFunction(ZarVectorFormat format, ZarVectorKind kind, bool shaded) {
    // The VBMI rows are built on byte permutes (field tables, byte planes).
    const CpuVectorPath path = cpuVectorPath();
    if (path == CpuVectorPath::Avx2) return zarAvx2OpaqueRowFunction(format, kind, shaded);
    if (path == CpuVectorPath::Avx512Bw) return zarAvx512BwOpaqueRowFunction(format, kind, shaded);
    if (cpuVectorPath() != CpuVectorPath::Avx512Vbmi) return nullptr;
    switch (format) {
        case ZarVectorFormat::Rgb565:
            return opaqueRowOf<0xF800, 0x07E0, 0x001F>(kind, shaded);
        case ZarVectorFormat::Rgb555:
            return opaqueRowOf<0x7C00, 0x03E0, 0x001F>(kind, shaded);
        case ZarVectorFormat::Rgb32:
            return opaqueRow32Of<0xFF0000, 0x0000FF>(kind, shaded);
        case ZarVectorFormat::Bgr32:
            return opaqueRow32Of<0x0000FF, 0xFF0000>(kind, shaded);
    }
    return nullptr;
}

ZarReadyBlendFunction zarVectorReadyBlendFunction() {
    switch (cpuVectorPath()) {
        case CpuVectorPath::Plain:
            return nullptr;
        case CpuVectorPath::Avx2:
            return zarAvx2ReadyBlend;
        case CpuVectorPath::Avx512Bw:
        case CpuVectorPath::Avx512Vbmi:
            return readyBlend32;
    }
    return nullptr;
}

ZarReadyBlend16Function zarVectorReadyBlend16Function(ZarVectorFormat format) {
    // The AVX-512 path has the AVX2 instructions too, and with ready products
    // a step is loads, multiplies and adds: the byte permutes buy nothing there.
    return cpuVectorPath() == CpuVectorPath::Plain ? nullptr : zarAvx2ReadyBlend16Function(format);
}

void zarVectorFieldTables(ZarVectorFormat format, const std::uint8_t* table, std::uint8_t* out) {
    // The AVX-512 BW path takes the AVX2 rows and translucent runs' tables; its own runs read the table.
    const CpuVectorPath path = cpuVectorPath();
    if (path == CpuVectorPath::Avx2 || path == CpuVectorPath::Avx512Bw) return zarAvx2FieldTables(format, table, out);
    if (cpuVectorPath() != CpuVectorPath::Avx512Vbmi) return;
    if (format == ZarVectorFormat::Rgb565) fieldTables16<0xF800, 0x07E0, 0x001F>(table, out);
    if (format == ZarVectorFormat::Rgb555) fieldTables16<0x7C00, 0x03E0, 0x001F>(table, out);
    if (format == ZarVectorFormat::Rgb32 || format == ZarVectorFormat::Bgr32) bytePlanes32(table, out);
}

#undef QEL_AVX512
#undef QEL_VBMI

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
