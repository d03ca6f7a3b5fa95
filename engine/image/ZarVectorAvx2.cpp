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

// --- opaque rows -------------------------------------------------------------

/// Walks the opaque runs from the cursor's on, as copyOpaqueRuns16Vbmi, up
/// to the row's end or a run of another kind, and hands draw(indices, dst,
/// count) spans of neighbouring runs' indices gathered in one buffer: a
/// stored run holds at most 63 pixels, and drawing each alone left up to a
/// step less one pixel of it to the scalar expressions.
template <std::size_t kBytes, class Draw>
inline void eachOpaqueSpan(ZarRowCursor& cursor, Draw&& draw) {
    constexpr std::int32_t kSpan = 512;
    std::uint8_t indices[kSpan];
    const std::uint8_t* p = cursor.p;
    std::uint8_t* dst = cursor.dst;
    std::int32_t n = cursor.n;
    std::int32_t left = cursor.left;
    std::uint8_t kind = cursor.kind;
    for (bool full = true; full;) {
        full = false;
        std::int32_t count = 0;
        for (;;) {
            const std::int32_t take = std::min(n, left);
            if (count + take > kSpan) {
                full = true;
                break;
            }
            std::memcpy(indices + count, p, static_cast<std::size_t>(take));
            count += take;
            p += take;
            left -= take;
            if (left == 0) break;
            const std::uint8_t control = *p++;
            kind = control & 3;
            n = control >> 2;
            if (kind != kOpaque) break;
        }
        draw(static_cast<const std::uint8_t*>(indices), dst, count);
        dst += kBytes * static_cast<std::size_t>(count);
    }
    cursor = {p, dst, n, left, kind};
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

    /// count pixels from their indices: whole steps, the last one
    /// overlapping the step before it (its destination read before that step
    /// writes), so no pixel of a span of a step or more takes the scalar
    /// blend; a shorter span pixel by pixel.
    QEL_AVX2 static void opaqueSpan(const ZarVectorRun& run, const std::uint8_t* p, std::uint8_t* dst,
                                    std::int32_t count) {
        if (count < kStep) {
            for (std::int32_t i = 0; i < count; ++i) {
                std::uint8_t* at = dst + kBytes * static_cast<std::size_t>(i);
                storePixel(at, scalar(loadPixel(at), entry(run, p[i]), run.opacity));
            }
            return;
        }
        const __m256i w = Wide ? _mm256_set1_epi32(static_cast<int>(run.opacity))
                               : _mm256_set1_epi16(static_cast<short>(run.opacity));
        const auto stepAt = [&](std::int32_t i) QEL_AVX2 {
            __m256i c;
            if constexpr (Wide) {
                c = entries32(run.table,
                              _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i))));
            } else {
                c = entries16OfBytes(run.fields, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
            }
            return step(load256(dst + kBytes * static_cast<std::size_t>(i)), c, w);
        };
        const std::int32_t last = count - kStep;
        const bool overlaps = count % kStep != 0;
        __m256i lastOut = _mm256_setzero_si256();
        if (overlaps) lastOut = stepAt(last);
        for (std::int32_t i = 0; i + kStep <= count; i += kStep) {
            store256(dst + kBytes * static_cast<std::size_t>(i), stepAt(i));
        }
        if (overlaps) store256(dst + kBytes * static_cast<std::size_t>(last), lastOut);
    }

    QEL_AVX2 static void opaqueRow(const ZarVectorRun& run, ZarRowCursor& cursor) {
        eachOpaqueSpan<kBytes>(cursor, [&](const std::uint8_t* p, std::uint8_t* dst, std::int32_t count)
                                           QEL_AVX2 { opaqueSpan(run, p, dst, count); });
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

/// Opaque runs shaded, not blended, a row at a time: each channel times its
/// factor as the scalar loop has it. The factors lie between 0 and 65280,
/// so each product's part that lands in the channel is the high half of a
/// 16-bit product (see shadeField16 in ZarVectorBlend.cpp), and the factors
/// are kept in 16-bit lanes. Steps of sixteen pixels in 16 bits, eight in 32.
template <std::uint32_t R, std::uint32_t G, std::uint32_t B, bool Wide>
struct Shades {
    static constexpr std::int32_t kStep = Wide ? 8 : 16;
    static constexpr std::size_t kBytes = Wide ? 4 : 2;
    /// 32 bits: the channels of bytes 0 and 2 (red low or high).
    static constexpr int kLow = R == 0xFFu ? 0 : 2;
    static constexpr int kHigh = 2 - kLow;

    /// The scalar loop's shaded channel, masked.
    template <std::uint32_t M>
    static std::uint32_t channel(std::uint32_t c, std::uint32_t s) {
        if constexpr (M == 0xFF0000u) {
            return (((c >> 16) & 0xFFu) * s) & M;
        } else {
            return (((c & M) * s) >> 16) & M;
        }
    }

    /// The factor of channel k at pixel at of the row function's pixels.
    static std::uint32_t factor(const ZarVectorRun& run, int k, std::uint32_t at) {
        return static_cast<std::uint32_t>(run.shade[k]) + static_cast<std::uint32_t>(run.step[k]) * at;
    }

    /// low in the low word of every 32-bit lane, high in the high one.
    QEL_AVX2 static __m256i pair(std::uint32_t low, std::uint32_t high) {
        return _mm256_set1_epi32(static_cast<int>((low & 0xFFFFu) | high << 16));
    }

    /// A step's factors from pixel at on: in 16 bits one vector per channel;
    /// in 32 bits those of bytes 0 and 2 as the low and high word, then byte 1's.
    struct Factors {
        __m256i f0, f1, f2;
    };
    QEL_AVX2 static Factors factorsAt(const ZarVectorRun& run, std::uint32_t at) {
        if constexpr (Wide) {
            const __m256i lanes = _mm256_setr_epi32(0, 0x10001, 0x20002, 0x30003, 0x40004, 0x50005, 0x60006, 0x70007);
            const auto steps = [&](int low, int high) QEL_AVX2 {
                return _mm256_mullo_epi16(
                    pair(static_cast<std::uint32_t>(run.step[low]), static_cast<std::uint32_t>(run.step[high])), lanes);
            };
            return Factors{_mm256_add_epi16(pair(factor(run, kLow, at), factor(run, kHigh, at)), steps(kLow, kHigh)),
                           _mm256_add_epi16(pair(factor(run, 1, at), factor(run, 1, at)), steps(1, 1)),
                           _mm256_setzero_si256()};
        } else {
            const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
            const auto lane = [&](int k) QEL_AVX2 {
                return _mm256_add_epi16(_mm256_set1_epi16(static_cast<short>(factor(run, k, at))),
                                        _mm256_mullo_epi16(_mm256_set1_epi16(static_cast<short>(run.step[k])), lanes));
            };
            return Factors{lane(0), lane(1), lane(2)};
        }
    }

    template <std::uint32_t M>
    QEL_AVX2 static __m256i field16(__m256i c, __m256i s) {
        const __m256i mask = _mm256_set1_epi16(static_cast<short>(M));
        return _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(c, mask), s), mask);
    }

    /// One step of pixels from their indices at p.
    QEL_AVX2 static __m256i stepOf(const ZarVectorRun& run, const std::uint8_t* p, const Factors& f) {
        if constexpr (Wide) {
            const __m256i c =
                entries32(run.table, _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
            const __m256i outer = _mm256_mulhi_epu16(_mm256_and_si256(c, _mm256_set1_epi32(0x00FF00FF)), f.f0);
            const __m256i inner = _mm256_mulhi_epu16(_mm256_and_si256(c, _mm256_set1_epi32(0x0000FF00)), f.f1);
            return _mm256_or_si256(outer, _mm256_and_si256(inner, _mm256_set1_epi32(0x0000FF00)));
        } else {
            const __m256i c = entries16OfBytes(run.fields, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
            return _mm256_or_si256(_mm256_or_si256(field16<R>(c, f.f0), field16<G>(c, f.f1)), field16<B>(c, f.f2));
        }
    }

    QEL_AVX2 static void opaqueSpan(const ZarVectorRun& run, const std::uint8_t* p, std::uint8_t* dst,
                                    std::int32_t count, std::uint32_t at) {
        if (count < kStep) {
            for (std::int32_t i = 0; i < count; ++i) {
                const auto x = at + static_cast<std::uint32_t>(i);
                const std::uint32_t c =
                    Wide ? load32(run.table + 4 * std::size_t{p[i]}) : load16(run.fields + 2 * std::size_t{p[i]});
                const std::uint32_t out = channel<R>(c, factor(run, 0, x)) | channel<G>(c, factor(run, 1, x)) |
                                          channel<B>(c, factor(run, 2, x));
                std::uint8_t* to = dst + kBytes * static_cast<std::size_t>(i);
                if constexpr (Wide) {
                    store32(to, out);
                } else {
                    store16(to, out);
                }
            }
            return;
        }
        // Nothing is read from the destination, so the last step may simply overlap.
        const std::int32_t last = count - kStep;
        store256(dst + kBytes * static_cast<std::size_t>(last),
                 stepOf(run, p + last, factorsAt(run, at + static_cast<std::uint32_t>(last))));
        Factors f = factorsAt(run, at);
        const Factors on = stepOn(run);
        for (std::int32_t i = 0; i + kStep <= count; i += kStep) {
            store256(dst + kBytes * static_cast<std::size_t>(i), stepOf(run, p + i, f));
            f = Factors{_mm256_add_epi16(f.f0, on.f0), _mm256_add_epi16(f.f1, on.f1), _mm256_add_epi16(f.f2, on.f2)};
        }
    }

    /// What the factors grow by in one step.
    QEL_AVX2 static Factors stepOn(const ZarVectorRun& run) {
        const auto grown = [&](int k) { return static_cast<std::uint32_t>(run.step[k]) * kStep; };
        if constexpr (Wide) {
            return Factors{_mm256_set1_epi32(static_cast<int>((grown(kLow) & 0xFFFFu) | grown(kHigh) << 16)),
                           _mm256_set1_epi32(static_cast<int>((grown(1) & 0xFFFFu) | grown(1) << 16)),
                           _mm256_setzero_si256()};
        } else {
            return Factors{_mm256_set1_epi16(static_cast<short>(grown(0))),
                           _mm256_set1_epi16(static_cast<short>(grown(1))),
                           _mm256_set1_epi16(static_cast<short>(grown(2)))};
        }
    }

    QEL_AVX2 static void opaqueRow(const ZarVectorRun& run, ZarRowCursor& cursor) {
        std::uint32_t at = 0;
        eachOpaqueSpan<kBytes>(cursor, [&](const std::uint8_t* p, std::uint8_t* dst, std::int32_t count) QEL_AVX2 {
            opaqueSpan(run, p, dst, count, at);
            at += static_cast<std::uint32_t>(count);
        });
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
    if (shaded && kind == ZarVectorKind::OpaqueShade) {
        switch (format) {
            case ZarVectorFormat::Rgb32:
                return zaravx2::Shades<0xFF0000, 0x00FF00, 0x0000FF, true>::opaqueRow;
            case ZarVectorFormat::Bgr32:
                return zaravx2::Shades<0x0000FF, 0x00FF00, 0xFF0000, true>::opaqueRow;
            case ZarVectorFormat::Rgb565:
                return zaravx2::Shades<0xF800, 0x07E0, 0x001F, false>::opaqueRow;
            case ZarVectorFormat::Rgb555:
                return zaravx2::Shades<0x7C00, 0x03E0, 0x001F, false>::opaqueRow;
        }
        return nullptr;
    }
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

void zarAvx2BlendOpaqueSpan32(const ZarVectorRun& run, const std::uint8_t* indices, std::uint8_t* dst,
                              std::int32_t count) {
    Blends32::opaqueSpan(run, indices, dst, count);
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
