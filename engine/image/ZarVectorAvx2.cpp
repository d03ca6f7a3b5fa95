// The AVX2 path of the ImageZAR loops. Every vector step computes the
// scalar loop's expressions lane by lane (the unshaded 16-bit blend in byte
// pairs, as the AVX-512 one does), and the pixels a whole step does not
// cover take the scalar expressions here, so both paths write the same
// bytes. Only these functions are compiled for AVX2.

#include "engine/image/ZarVectorAvx2.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/image/ImageZAR.h"
#include "engine/image/ZarVectorCopy.h"

#define QEL_AVX2 __attribute__((target("avx2")))

// Named: the module is compiled in unity batches beside the other pixel loops.
namespace zaravx2 {

constexpr std::uint8_t kOpaque = static_cast<std::uint8_t>(ZarRunKind::Opaque);

inline std::uint32_t load32(const std::uint8_t* at) {
    std::uint32_t w;
    std::memcpy(&w, at, 4);
    return w;
}

inline std::uint16_t load16(const std::uint8_t* at) {
    std::uint16_t w;
    std::memcpy(&w, at, 2);
    return w;
}

inline void store32(std::uint8_t* at, std::uint32_t v) { std::memcpy(at, &v, 4); }

inline void store16(std::uint8_t* at, std::uint32_t v) {
    const auto w = static_cast<std::uint16_t>(v);
    std::memcpy(at, &w, 2);
}

// The scalar loop's unshaded blends, for the pixels after the last whole step.
inline std::uint32_t blendChannel(std::uint32_t d, std::uint32_t c, std::uint32_t w, std::uint32_t m) {
    return (((d & m) * (255 - w) + (c & m) * w) >> 8) & m;
}

template <std::uint32_t R, std::uint32_t G, std::uint32_t B>
inline std::uint32_t blendPixel16(std::uint32_t d, std::uint32_t c, std::uint32_t w) {
    return blendChannel(d, c, w, R) | blendChannel(d, c, w, G) | blendChannel(d, c, w, B);
}

inline std::uint32_t blendPixel32(std::uint32_t d, std::uint32_t c, std::uint32_t w) {
    return blendChannel(d, c, w, 0xFF00FFu) | blendChannel(d, c, w, 0xFF00u);
}

// --- lookups -----------------------------------------------------------------

/// The 16-bit entries of eight indices (32-bit lanes) from a padded table, zero-extended.
QEL_AVX2 inline __m256i entries16x8(const std::uint8_t* padded, __m256i indices) {
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(padded), indices, 2);
    return _mm256_and_si256(words, _mm256_set1_epi32(0xFFFF));
}

/// Two groups of eight zero-extended entries as sixteen words in order.
QEL_AVX2 inline __m256i packWords(__m256i first, __m256i second) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8);
}

/// The 16-bit entries of sixteen index bytes.
QEL_AVX2 inline __m256i entries16OfBytes(const std::uint8_t* padded, __m128i bytes) {
    return packWords(entries16x8(padded, _mm256_cvtepu8_epi32(bytes)),
                     entries16x8(padded, _mm256_cvtepu8_epi32(_mm_srli_si128(bytes, 8))));
}

/// The 16-bit entries of sixteen indices held in words.
QEL_AVX2 inline __m256i entries16OfWords(const std::uint8_t* padded, __m256i indices) {
    return packWords(entries16x8(padded, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(indices))),
                     entries16x8(padded, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(indices, 1))));
}

QEL_AVX2 inline __m256i entries32(const std::uint8_t* table, __m256i indices) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), indices, 4);
}

// --- blends ------------------------------------------------------------------

/// w in the low byte of each word, 255 - w in the high one (w at most 255).
QEL_AVX2 inline __m256i blendWeights16(__m256i w) {
    return _mm256_or_si256(w, _mm256_slli_epi16(_mm256_sub_epi16(_mm256_set1_epi16(255), w), 8));
}

/// Field M of c and of d as the low and high byte of each word.
template <std::uint32_t M>
QEL_AVX2 inline __m256i fieldPair16(__m256i c, __m256i d) {
    constexpr int kShift = std::countr_zero(M);
    constexpr std::uint32_t kField = M >> kShift;
    __m256i low = c;
    if constexpr (kShift > 0) low = _mm256_srli_epi16(c, kShift);
    __m256i high = d;
    if constexpr (kShift < 8) high = _mm256_slli_epi16(d, 8 - kShift);
    if constexpr (kShift > 8) high = _mm256_srli_epi16(d, kShift - 8);
    const __m256i pair = _mm256_blendv_epi8(low, high, _mm256_set1_epi16(static_cast<short>(0xFF00)));
    return _mm256_and_si256(pair, _mm256_set1_epi16(static_cast<short>(kField | kField << 8)));
}

/// (sum >> 8) back in field M.
template <std::uint32_t M>
QEL_AVX2 inline __m256i fieldOfSum16(__m256i sum) {
    constexpr int kShift = std::countr_zero(M);
    __m256i v = sum;
    if constexpr (kShift < 8) v = _mm256_srli_epi16(sum, 8 - kShift);
    if constexpr (kShift > 8) v = _mm256_slli_epi16(sum, kShift - 8);
    return _mm256_and_si256(v, _mm256_set1_epi16(static_cast<short>(M)));
}

/// Sixteen 16-bit pixels blended: per field (D * (255 - w) + C * w) >> 8,
/// one unsigned-by-signed byte multiply-add (fields are at most 63, the sum
/// at most 255 * 63, so it never saturates).
template <std::uint32_t R, std::uint32_t G, std::uint32_t B>
QEL_AVX2 inline __m256i blendFields16(__m256i d, __m256i c, __m256i weights) {
    const __m256i r = fieldOfSum16<R>(_mm256_maddubs_epi16(weights, fieldPair16<R>(c, d)));
    const __m256i g = fieldOfSum16<G>(_mm256_maddubs_epi16(weights, fieldPair16<G>(c, d)));
    const __m256i b = fieldOfSum16<B>(_mm256_maddubs_epi16(weights, fieldPair16<B>(c, d)));
    return _mm256_or_si256(_mm256_or_si256(r, g), b);
}

/// Eight 32-bit pixels blended (w in each 32-bit lane): the even and the odd
/// bytes each blend in words; the fourth byte becomes 0.
QEL_AVX2 inline __m256i blendBytes32(__m256i d, __m256i c, __m256i w) {
    const __m256i w16 = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(255), w16);
    const __m256i low = _mm256_set1_epi16(0xFF);
    const __m256i even = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, low), inverse),
                                          _mm256_mullo_epi16(_mm256_and_si256(c, low), w16));
    const __m256i odd = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(d, 8), inverse),
                                         _mm256_mullo_epi16(_mm256_srli_epi16(c, 8), w16));
    const __m256i bytes = _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_andnot_si256(low, odd));
    return _mm256_and_si256(bytes, _mm256_set1_epi32(0x00FFFFFF));
}

QEL_AVX2 inline __m256i load256(const std::uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

QEL_AVX2 inline __m256i loadWords(const std::uint16_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

QEL_AVX2 inline void store256(std::uint8_t* at, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v); }

// --- opaque copies -----------------------------------------------------------

/// Walks the opaque runs from the cursor's on, as copyOpaqueRuns16Vbmi: each
/// run's pixels to draw(p, dst, count), then the next control byte.
template <std::size_t kBytes, class Draw>
inline void eachOpaqueRun(ZarRowCursor& cursor, Draw&& draw) {
    const std::uint8_t* p = cursor.p;
    std::uint8_t* dst = cursor.dst;
    std::int32_t n = cursor.n;
    std::int32_t left = cursor.left;
    std::uint8_t kind = cursor.kind;
    for (;;) {
        const std::int32_t take = std::min(n, left);
        left -= take;
        draw(p, dst, take);
        p += take;
        dst += kBytes * static_cast<std::size_t>(take);
        if (left == 0) break;
        const std::uint8_t control = *p++;
        kind = control & 3;
        n = control >> 2;
        if (kind != kOpaque) break;
    }
    cursor = {p, dst, n, left, kind};
}

QEL_AVX2 void copyRun16(const std::uint8_t* padded, const std::uint8_t* p, std::uint8_t* dst, std::int32_t n) {
    std::int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        store256(dst + 2 * static_cast<std::size_t>(i), entries16OfBytes(padded, bytes));
    }
    for (; i < n; ++i) std::memcpy(dst + 2 * static_cast<std::size_t>(i), padded + 2 * std::size_t{p[i]}, 2);
}

QEL_AVX2 void copyRun32(const std::uint8_t* table, const std::uint8_t* p, std::uint8_t* dst, std::int32_t n) {
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i indices = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i)));
        store256(dst + 4 * static_cast<std::size_t>(i), entries32(table, indices));
    }
    for (; i < n; ++i) std::memcpy(dst + 4 * static_cast<std::size_t>(i), table + 4 * std::size_t{p[i]}, 4);
}

// --- blended runs ------------------------------------------------------------

/// Unshaded runs of one format: the opaque blend a row at a time, translucent
/// and shadow runs one at a time. Steps of sixteen pixels in 16 bits, eight in 32.
template <std::uint32_t R, std::uint32_t G, std::uint32_t B, bool Wide>
struct Blends {
    static constexpr std::int32_t kStep = Wide ? 8 : 16;
    static constexpr std::size_t kBytes = Wide ? 4 : 2;

    static std::uint32_t scalar(std::uint32_t d, std::uint32_t c, std::uint32_t w) {
        if constexpr (Wide) {
            return blendPixel32(d, c, w);
        } else {
            return blendPixel16<R, G, B>(d, c, w);
        }
    }
    static std::uint32_t loadPixel(const std::uint8_t* at) { return Wide ? load32(at) : load16(at); }
    static void storePixel(std::uint8_t* at, std::uint32_t v) {
        if constexpr (Wide) {
            store32(at, v);
        } else {
            store16(at, v);
        }
    }
    static std::uint32_t entry(const ZarVectorRun& run, std::uint8_t index) {
        return Wide ? load32(run.table + 4 * std::size_t{index}) : load16(run.fields + 2 * std::size_t{index});
    }

    /// One step: the colours c and the weights w (words in 16 bits, 32-bit lanes in 32).
    QEL_AVX2 static __m256i step(__m256i d, __m256i c, __m256i w) {
        if constexpr (Wide) {
            return blendBytes32(d, c, w);
        } else {
            return blendFields16<R, G, B>(d, c, blendWeights16(w));
        }
    }

    QEL_AVX2 static void opaqueRun(const ZarVectorRun& run, const std::uint8_t* p, std::uint8_t* dst, std::int32_t n) {
        const __m256i w = Wide ? _mm256_set1_epi32(static_cast<int>(run.opacity))
                               : _mm256_set1_epi16(static_cast<short>(run.opacity));
        std::int32_t i = 0;
        for (; i + kStep <= n; i += kStep) {
            std::uint8_t* at = dst + kBytes * static_cast<std::size_t>(i);
            __m256i c;
            if constexpr (Wide) {
                c = entries32(run.table,
                              _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i))));
            } else {
                c = entries16OfBytes(run.fields, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
            }
            store256(at, step(load256(at), c, w));
        }
        for (; i < n; ++i) {
            std::uint8_t* at = dst + kBytes * static_cast<std::size_t>(i);
            storePixel(at, scalar(loadPixel(at), entry(run, p[i]), run.opacity));
        }
    }

    QEL_AVX2 static void opaqueRow(const ZarVectorRun& run, ZarRowCursor& cursor) {
        eachOpaqueRun<kBytes>(cursor, [&](const std::uint8_t* p, std::uint8_t* dst, std::int32_t n)
                                          QEL_AVX2 { opaqueRun(run, p, dst, n); });
    }

    QEL_AVX2 static void translucent(const ZarVectorRun& run) {
        const std::uint8_t* p = run.p;
        std::uint8_t* dst = run.dst;
        const std::int32_t n = run.n;
        std::int32_t i = 0;
        for (; i + kStep <= n; i += kStep) {
            std::uint8_t* at = dst + kBytes * static_cast<std::size_t>(i);
            __m256i c;
            __m256i alpha;
            if constexpr (Wide) {
                const __m256i pairs =
                    _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i)));
                c = entries32(run.table, _mm256_and_si256(pairs, _mm256_set1_epi32(0xFF)));
                alpha = _mm256_srli_epi32(pairs, 8);
            } else {
                const __m256i pairs = load256(p + 2 * i);
                c = entries16OfWords(run.fields, _mm256_and_si256(pairs, _mm256_set1_epi16(0xFF)));
                alpha = _mm256_srli_epi16(pairs, 8);
            }
            store256(at, step(load256(at), c, weights(run, alpha)));
        }
        for (; i < n; ++i) {
            std::uint8_t* at = dst + kBytes * static_cast<std::size_t>(i);
            const std::uint32_t a = p[2 * i + 1];
            storePixel(at, scalar(loadPixel(at), entry(run, p[2 * i]), weight(run, a)));
        }
    }

    QEL_AVX2 static void shadow(const ZarVectorRun& run) {
        const std::uint8_t* p = run.p;
        std::uint8_t* dst = run.dst;
        const std::int32_t n = run.n;
        const std::uint32_t colour = run.channels[0] | run.channels[1] | run.channels[2];
        const __m256i c =
            Wide ? _mm256_set1_epi32(static_cast<int>(colour)) : _mm256_set1_epi16(static_cast<short>(colour));
        std::int32_t i = 0;
        for (; i + kStep <= n; i += kStep) {
            std::uint8_t* at = dst + kBytes * static_cast<std::size_t>(i);
            __m256i alpha;
            if constexpr (Wide) {
                alpha = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i)));
            } else {
                alpha = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
            }
            store256(at, step(load256(at), c, weights(run, alpha)));
        }
        for (; i < n; ++i) {
            std::uint8_t* at = dst + kBytes * static_cast<std::size_t>(i);
            storePixel(at, scalar(loadPixel(at), colour, weight(run, p[i])));
        }
    }

    static std::uint32_t weight(const ZarVectorRun& run, std::uint32_t alpha) {
        return run.scaleAlpha ? (alpha * run.opacity) >> 8 : alpha;
    }
    /// The weights of a step's alphas: (alpha * opacity) >> 8 fits 16 bits.
    QEL_AVX2 static __m256i weights(const ZarVectorRun& run, __m256i alpha) {
        if (!run.scaleAlpha) return alpha;
        if constexpr (Wide) {
            return _mm256_srli_epi32(_mm256_mullo_epi32(alpha, _mm256_set1_epi32(static_cast<int>(run.opacity))), 8);
        } else {
            return _mm256_srli_epi16(_mm256_mullo_epi16(alpha, _mm256_set1_epi16(static_cast<short>(run.opacity))), 8);
        }
    }
};

/// Field M of sixteen 16-bit pixels, shifted down to bit 0.
template <std::uint32_t M>
QEL_AVX2 inline __m256i fieldOf16(__m256i d) {
    constexpr int kShift = std::countr_zero(M);
    constexpr std::uint32_t kField = M >> kShift;
    __m256i v = d;
    if constexpr (kShift > 0) v = _mm256_srli_epi16(d, kShift);
    // A field that ends at bit 15 needs no mask after the shift.
    if constexpr (kShift + std::popcount(kField) < 16) {
        v = _mm256_and_si256(v, _mm256_set1_epi16(static_cast<short>(kField)));
    }
    return v;
}

/// Opaque 16-bit pixels whose colours are ready products (ZarReadyPixels):
/// per field (D * (255 - w) + C * w) >> 8, with C * w read, not computed;
/// the sum is at most 255 * 63, so 16-bit lanes hold it. The same values as
/// the scalar blend (see blendFields16).
template <std::uint32_t R, std::uint32_t G, std::uint32_t B>
struct ReadyBlend16 {
    template <std::uint32_t M>
    static std::uint32_t scalarField(std::uint32_t d, std::uint32_t product, std::uint32_t inverse) {
        constexpr int kShift = std::countr_zero(M);
        return (((((d & M) >> kShift) * inverse + product) >> 8) << kShift) & M;
    }

    QEL_AVX2 static __m256i sixteen(__m256i d, __m256i red, __m256i green, __m256i blue, __m256i inverse) {
        const __m256i r = _mm256_add_epi16(_mm256_mullo_epi16(fieldOf16<R>(d), inverse), red);
        const __m256i g = _mm256_add_epi16(_mm256_mullo_epi16(fieldOf16<G>(d), inverse), green);
        const __m256i b = _mm256_add_epi16(_mm256_mullo_epi16(fieldOf16<B>(d), inverse), blue);
        return _mm256_or_si256(_mm256_or_si256(fieldOfSum16<R>(r), fieldOfSum16<G>(g)), fieldOfSum16<B>(b));
    }

    /// A stretch of 16 pixels or more goes in whole steps, the last one
    /// overlapping the step before it (its destination read before that
    /// step writes); a shorter one pixel by pixel.
    QEL_AVX2 static void blend(std::uint8_t* dst, const std::uint16_t* red, const std::uint16_t* green,
                               const std::uint16_t* blue, std::int32_t count, std::uint32_t opacity) {
        const std::uint32_t inverse = 255 - opacity;
        if (count < 16) {
            for (std::int32_t x = 0; x < count; ++x) {
                std::uint8_t* at = dst + 2 * static_cast<std::size_t>(x);
                const std::uint32_t d = load16(at);
                store16(at, scalarField<R>(d, red[x], inverse) | scalarField<G>(d, green[x], inverse) |
                                scalarField<B>(d, blue[x], inverse));
            }
            return;
        }
        const __m256i inverseWords = _mm256_set1_epi16(static_cast<short>(inverse));
        const auto stepAt = [&](std::int32_t x) QEL_AVX2 {
            return sixteen(load256(dst + 2 * static_cast<std::size_t>(x)), loadWords(red + x), loadWords(green + x),
                           loadWords(blue + x), inverseWords);
        };
        const std::int32_t last = count - 16;
        const bool overlaps = count % 16 != 0;
        __m256i lastOut = _mm256_setzero_si256();
        if (overlaps) lastOut = stepAt(last);
        for (std::int32_t x = 0; x + 16 <= count; x += 16) store256(dst + 2 * static_cast<std::size_t>(x), stepAt(x));
        if (overlaps) store256(dst + 2 * static_cast<std::size_t>(last), lastOut);
    }
};

using Blends565 = Blends<0xF800, 0x07E0, 0x001F, false>;
using Blends555 = Blends<0x7C00, 0x03E0, 0x001F, false>;
// Every byte blends alike, so one set serves both byte orders.
using Blends32 = Blends<0xFF0000, 0x00FF00, 0x0000FF, true>;

}  // namespace zaravx2

using zaravx2::Blends32;
using zaravx2::Blends555;
using zaravx2::Blends565;

void zarAvx2PadTable16(const std::uint8_t* table, std::uint8_t* padded) {
    std::memcpy(padded, table, 512);
    std::memset(padded + 512, 0, kZarAvx2PaddedTable16Bytes - 512);
}

QEL_AVX2 void copyOpaqueRuns16Avx2(const std::uint8_t* padded, ZarRowCursor& cursor) {
    zaravx2::eachOpaqueRun<2>(cursor, [&](const std::uint8_t* p, std::uint8_t* dst, std::int32_t n)
                                          QEL_AVX2 { zaravx2::copyRun16(padded, p, dst, n); });
}

QEL_AVX2 void copyOpaqueRuns32Avx2(const std::uint8_t* table, ZarRowCursor& cursor) {
    zaravx2::eachOpaqueRun<4>(cursor, [&](const std::uint8_t* p, std::uint8_t* dst, std::int32_t n)
                                          QEL_AVX2 { zaravx2::copyRun32(table, p, dst, n); });
}

ZarVectorRunFunction zarAvx2RunFunction(ZarVectorFormat format, ZarVectorKind kind, bool shaded) {
    if (shaded || (kind != ZarVectorKind::Translucent && kind != ZarVectorKind::Shadow)) return nullptr;
    const bool translucent = kind == ZarVectorKind::Translucent;
    switch (format) {
        case ZarVectorFormat::Rgb32:
        case ZarVectorFormat::Bgr32:
            return translucent ? Blends32::translucent : Blends32::shadow;
        case ZarVectorFormat::Rgb565:
            return translucent ? Blends565::translucent : Blends565::shadow;
        case ZarVectorFormat::Rgb555:
            return translucent ? Blends555::translucent : Blends555::shadow;
    }
    return nullptr;
}

ZarVectorRowFunction zarAvx2OpaqueRowFunction(ZarVectorFormat format, ZarVectorKind kind, bool shaded) {
    if (shaded || kind != ZarVectorKind::OpaqueBlend) return nullptr;
    switch (format) {
        case ZarVectorFormat::Rgb32:
        case ZarVectorFormat::Bgr32:
            return Blends32::opaqueRow;
        case ZarVectorFormat::Rgb565:
            return Blends565::opaqueRow;
        case ZarVectorFormat::Rgb555:
            return Blends555::opaqueRow;
    }
    return nullptr;
}

ZarReadyBlend16Function zarAvx2ReadyBlend16Function(ZarVectorFormat format) {
    if (format == ZarVectorFormat::Rgb565) return zaravx2::ReadyBlend16<0xF800, 0x07E0, 0x001F>::blend;
    if (format == ZarVectorFormat::Rgb555) return zaravx2::ReadyBlend16<0x7C00, 0x03E0, 0x001F>::blend;
    return nullptr;
}

void zarAvx2FieldTables(ZarVectorFormat format, const std::uint8_t* table, std::uint8_t* out) {
    if (format == ZarVectorFormat::Rgb565 || format == ZarVectorFormat::Rgb555) zarAvx2PadTable16(table, out);
}

QEL_AVX2 void zarAvx2ReadyBlend(std::uint8_t* dst, const std::uint32_t* outer, const std::uint16_t* middle,
                                std::int32_t count, std::uint32_t opacity) {
    const std::uint32_t inverseScalar = 255 - opacity;
    const __m256i inverse = _mm256_set1_epi16(static_cast<short>(inverseScalar));
    const __m256i evenBytes = _mm256_set1_epi16(0xFF);
    const __m256i middleByte = _mm256_set1_epi32(0x0000FF00);
    // Bytes 0 and 2 blend in the low bytes of the words, byte 1 in the high
    // byte of the low word; byte 3 becomes 0.
    std::int32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        std::uint8_t* at = dst + 4 * static_cast<std::size_t>(x);
        const __m256i d = zaravx2::load256(at);
        const __m256i products = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(outer + x));
        const __m256i middleProducts =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(middle + x)));
        const __m256i even = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, evenBytes), inverse), products);
        const __m256i odd = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(d, 8), inverse), middleProducts);
        const __m256i out =
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(even, 8), evenBytes), _mm256_and_si256(odd, middleByte));
        zaravx2::store256(at, out);
    }
    for (; x < count; ++x) {
        std::uint8_t* at = dst + 4 * static_cast<std::size_t>(x);
        const std::uint32_t d = zaravx2::load32(at);
        const std::uint32_t o = outer[x];
        const std::uint32_t b0 = (((d & 0xFFu) * inverseScalar + (o & 0xFFFFu)) & 0xFFFFu) >> 8;
        const std::uint32_t b2 = ((((d >> 16) & 0xFFu) * inverseScalar + (o >> 16)) & 0xFFFFu) >> 8;
        const std::uint32_t b1 = ((((d >> 8) & 0xFFu) * inverseScalar + middle[x]) & 0xFFFFu) >> 8;
        zaravx2::store32(at, b0 | b1 << 8 | b2 << 16);
    }
}

#undef QEL_AVX2
